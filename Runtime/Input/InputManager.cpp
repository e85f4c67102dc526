#include "Runtime/Input/InputManager.h"

#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Input/InputPlayerLoop.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
constexpr ClassID kInputManagerClassID = 13;

void RegisterInputManagerEntry(void*)
{
    InputManager::RegisterFactory();
}

void RemoveInputManagerEntry(void*)
{
    AttachCoreClassFactory(kInputManagerClassID, nullptr, 0);
    AttachCoreClassHooks(kInputManagerClassID, nullptr, nullptr, nullptr);
}

RegisterRuntimeInitializeAndCleanup s_InputManagerEntry(&RegisterInputManagerEntry, &RemoveInputManagerEntry);

bool IsKeyInTable(int keyCode)
{
    return keyCode > 0 && keyCode < kKeyCount;
}

bool IsJoystickSlot(int joystick, int axis)
{
    return joystick >= 0 && joystick < kMaxJoysticks && axis >= 0 && axis < kMaxJoystickAxes;
}

struct DefaultAxis
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
    int axis;
};

constexpr DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0},
    {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0},
    {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2},
    {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0},
    {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0},
};

constexpr DefaultAxis kSubmitCancelAxes[] = {
    {"Submit", 0, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0},
    {"Submit", 0, "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0},
};

InputAxis MakeAxis(const DefaultAxis& d)
{
    InputAxis axis{core::string(d.name)};
    axis.type = d.type;
    axis.positiveButton = StringToKey(d.positive);
    axis.negativeButton = StringToKey(d.negative);
    axis.altPositiveButton = StringToKey(d.altPositive);
    axis.altNegativeButton = StringToKey(d.altNegative);
    axis.gravity = d.gravity;
    axis.dead = d.dead;
    axis.sensitivity = d.sensitivity;
    axis.snap = d.snap;
    axis.invert = d.invert;
    axis.axis = d.axis;
    return axis;
}

// The larger magnitude wins; equal magnitudes keep the earlier value.
float TakeLarger(float result, float value)
{
    return std::fabs(value) > std::fabs(result) ? value : result;
}
} // namespace

InputManager::InputManager(MemLabelIdentifier label)
    : GlobalGameManager(label), m_Axes(label), m_AxisNames(label)
{
    MakeDefault();
}

bool InputManager::RegisterFactory()
{
    return AttachCoreClassFactory(kInputManagerClassID, &ProduceClassObject<InputManager>,
                                  static_cast<std::int32_t>(sizeof(InputManager))) &&
           AttachCoreClassHooks(kInputManagerClassID, &InputManager::InitializeClass, nullptr,
                                &InputManager::CleanupClass);
}

void InputManager::InitializeClass()
{
    BuildKeyNameMap();
    InstallInputPlayerLoopSteps();
}

void InputManager::CleanupClass()
{
    RemoveInputPlayerLoopSteps();
    DestroyKeyNameMap();
}

void InputManager::SetKeyState(int keyCode, bool down)
{
    // Code 0 is no key: "none" buttons of the axes must never read as held.
    if (!IsKeyInTable(keyCode))
        return;
    if (down)
    {
        if (!m_CurrentKeyState.test(keyCode))
            m_ThisFrameKeyDown.set(keyCode);
        m_CurrentKeyState.set(keyCode);
    }
    else
    {
        if (m_CurrentKeyState.test(keyCode))
            m_ThisFrameKeyUp.set(keyCode);
        m_CurrentKeyState.reset(keyCode);
    }
}

bool InputManager::GetKey(int keyCode) const
{
    return IsKeyInTable(keyCode) && (m_CurrentKeyState.test(keyCode) || m_ThisFrameKeyDown.test(keyCode));
}

bool InputManager::GetKeyDown(int keyCode) const
{
    return IsKeyInTable(keyCode) && m_ThisFrameKeyDown.test(keyCode);
}

bool InputManager::GetKeyUp(int keyCode) const
{
    return IsKeyInTable(keyCode) && m_ThisFrameKeyUp.test(keyCode);
}

bool InputManager::GetAnyKey() const
{
    return m_CurrentKeyState.any() || m_ThisFrameKeyDown.any();
}

bool InputManager::GetAnyKeyDown() const
{
    return m_ThisFrameKeyDown.any();
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    if (IsJoystickSlot(joystick, axis))
        m_JoystickPos[joystick][axis] = value;
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    return IsJoystickSlot(joystick, axis) ? m_JoystickPos[joystick][axis] : 0.0f;
}

void InputManager::SetMouseDelta(float moveX, float moveY, float scrollX, float scrollY)
{
    m_MouseDelta[0] = moveX;
    m_MouseDelta[1] = moveY;
    m_MouseDelta[2] = scrollX;
    m_MouseDelta[3] = scrollY;
}

void InputManager::AppendInputString(const char* utf8, std::size_t length)
{
    m_InputString.append(utf8, length);
}

bool InputManager::IsIMEEnabled() const
{
    if (m_IMECompositionMode == 1)
        return true;
    if (m_IMECompositionMode == 2)
        return false;
    return m_TextFieldInput;
}

float InputManager::GetAxis(const core::string& name) const
{
    float result = 0.0f;
    m_AxisNames.ForEachNamed(
        m_Axes, name, [&result](const InputAxis& axis) { result = TakeLarger(result, axis.GetValue()); });
    return result;
}

float InputManager::GetAxisRaw(const core::string& name) const
{
    float result = 0.0f;
    m_AxisNames.ForEachNamed(
        m_Axes, name, [&result](const InputAxis& axis) { result = TakeLarger(result, axis.GetRawValue()); });
    return result;
}

template <class Test>
bool InputManager::AnyButton(const core::string& name, bool keyAxesOnly, Test test) const
{
    bool any = false;
    m_AxisNames.ForEachNamed(m_Axes, name,
                             [&](const InputAxis& axis)
                             {
                                 if (keyAxesOnly && axis.type != kAxisKeyOrMouseButton)
                                     return;
                                 any = any || test(axis.positiveButton) || test(axis.negativeButton) ||
                                       test(axis.altPositiveButton) || test(axis.altNegativeButton);
                             });
    return any;
}

bool InputManager::GetButton(const core::string& name) const
{
    return AnyButton(name, false, [this](int code) { return GetKey(code); });
}

bool InputManager::GetButtonDown(const core::string& name) const
{
    return AnyButton(name, true, [this](int code) { return GetKeyDown(code); });
}

bool InputManager::GetButtonUp(const core::string& name) const
{
    return AnyButton(name, true, [this](int code) { return GetKeyUp(code); });
}

bool InputManager::HasAxis(const core::string& name) const
{
    bool found = false;
    m_AxisNames.ForEachNamed(m_Axes, name, [&found](const InputAxis&) { found = true; });
    return found;
}

void InputManager::ProcessInput()
{
    // Row 0 holds, per axis, the value of largest magnitude of every joystick; ties keep the
    // lowest-numbered joystick with its sign.
    for (float& value : m_JoystickPos[0])
        value = 0.0f;
    for (int row = 1; row < kMaxJoysticks; ++row)
    {
        for (int i = 0; i < kMaxJoystickAxes; ++i)
            m_JoystickPos[0][i] = TakeLarger(m_JoystickPos[0][i], m_JoystickPos[row][i]);
    }
    const TimeManager* time = GetTimeManagerPtr();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    for (auto& row : m_JoystickPos)
    {
        for (float& value : row)
            value = 0.0f;
    }
    SetMouseDelta(0.0f, 0.0f, 0.0f, 0.0f);
}

void InputManager::ClearFrameState()
{
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    SetMouseDelta(0.0f, 0.0f, 0.0f, 0.0f);
    // The typed text's storage is given back, not only emptied.
    m_InputString = core::string(m_InputString.get_memory_label());
}

void InputManager::MakeDefault()
{
    m_AxisNames.Invalidate();
    for (const DefaultAxis& axis : kDefaultAxes)
        m_Axes.push_back(MakeAxis(axis));
    AddSubmitCancelAxes();
}

void InputManager::AddSubmitCancelAxes()
{
    m_AxisNames.Invalidate();
    for (const DefaultAxis& axis : kSubmitCancelAxes)
        m_Axes.push_back(MakeAxis(axis));
}

void InputManager::Reset()
{
    Super::Reset();
    m_AxisNames.Invalidate();
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefault();
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    ResetInputAxes();
}

InputManager& GetInputManager()
{
    return *static_cast<InputManager*>(GetManagerFromContext(kInputManagerIndex));
}

InputManager* GetInputManagerPtr()
{
    return GetManagerOfTypeFromContext<InputManager>(kInputManagerIndex);
}
