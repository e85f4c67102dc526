// The input script interface called from C# over a prepared input manager: keys, mouse buttons and
// axes with their refusals, the pointer, the text settings, the devices a desktop lacks, the cursor
// through a recording screen manager, and the reset, joysticks and custom cursor through a
// recording window layer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Input/ExtraJoysticks.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
constexpr ClassID kInputManagerClassID = 13;
constexpr ClassID kTexture2DClassID = 28;

// The screen manager's cursor state as the platform's would keep it.
class RecordingScreenManager : public ScreenManager
{
public:
    bool GetShowCursor() const override { return m_Shown; }
    void SetShowCursor(bool show) override { m_Shown = show; }
    int GetLockCursor() const override { return m_Lock; }
    void SetLockCursor(int mode) override { m_Lock = mode; }
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }

    bool m_Shown = true;
    int m_Lock = kCursorUnlocked;
};

// The window layer's side as a test sets and records it.
struct RecordedCursor
{
    Texture2D* texture;
    Vector2f hotspot;
    int mode;
};
std::vector<std::string> s_Controllers;
std::vector<RecordedCursor> s_Cursors;
int s_Resets = 0;

void RecordReset()
{
    ++s_Resets;
}

void ControllerNames(dynamic_array<core::string>& out)
{
    for (const std::string& name : s_Controllers)
        out.push_back(core::string(name.c_str()));
}

bool ControllerPreconfigured(const core::string& name)
{
    for (const std::string& controller : s_Controllers)
    {
        if (!controller.empty() && controller == name.c_str())
            return true;
    }
    return false;
}

void RecordCursor(Texture2D* texture, const Vector2f& hotspot, int mode)
{
    s_Cursors.push_back(RecordedCursor{texture, hotspot, mode});
}

const PlatformInputHooks kRecordingWindowLayer = {&RecordReset,  &ControllerNames, &ControllerPreconfigured,
                                                  &RecordCursor, nullptr,          nullptr,
                                                  nullptr};

class InputBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        // The host's object model is up; the factories take effect on the registered classes at once.
        ASSERT_TRUE(GetScriptingTestRuntime().started);
        ASSERT_TRUE(InputManager::RegisterFactory());
        ASSERT_TRUE(RegisterTexture2DFactory());
        InputManager::InitializeClass();
        m_Input = static_cast<InputManager*>(
            ProduceObject(TypeOf<InputManager>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Input, nullptr);
        m_Input->Reset();
        ASSERT_TRUE(SetManagerPtrInContext(kInputManagerIndex, m_Input));
        SetScreenManager(&m_Screen);
        s_Controllers.clear();
        s_Cursors.clear();
        s_Resets = 0;
    }

    void TearDown() override
    {
        SetScreenManager(nullptr);
        SetManagerPtrInContext(kInputManagerIndex, nullptr);
        DeleteObject(m_Input);
        InputManager::CleanupClass();
        AttachCoreClassFactory(kInputManagerClassID, nullptr, 0);
        AttachCoreClassHooks(kInputManagerClassID, nullptr, nullptr, nullptr);
        AttachCoreClassFactory(kTexture2DClassID, nullptr, 0);
        SetPlatformInputHooks(nullptr);
    }

    static std::string Call(const char* method, std::initializer_list<void*> arguments)
    {
        return CallTestsMethod("InputProbe", method, arguments);
    }
    static std::string WithInt(const char* method, int value) { return Call(method, {&value}); }
    static std::string WithName(const char* method, const char* name)
    {
        return Call(method, {mono_string_new_wrapper(name)});
    }

    InputManager* m_Input = nullptr;
    RecordingScreenManager m_Screen;
};

// The probe's text of a float: the decimal value of its bits.
std::string F(float value)
{
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return std::to_string(bits);
}

const std::string kInvalidKeyCode = "System.ArgumentException|Invalid KeyCode enum.|";
const std::string kInvalidButton = "System.ArgumentException|Invalid mouse button index.|";
const std::string kOutOfBounds = "System.ArgumentException|Index out of bounds.|";

TEST_F(InputBindings, KeysByCodeTestTheirBitsAndRefuseCodesOutsideTheTable)
{
    m_Input->SetKeyState(569, true); // joystick 11 button 19
    m_Input->SetKeyState(kKeySpace, true);
    m_Input->ClearFrameState(); // held from an earlier frame
    m_Input->SetKeyState(kKeySpace, false);
    m_Input->SetKeyState(kKeyEscape, true);
    struct Case
    {
        int key;
        std::string expected; // held, down, up
    };
    const Case cases[] = {
        {0, "False,False,False"},        {569, "True,False,False"}, {kKeySpace, "False,False,True"},
        {kKeyEscape, "True,True,False"}, {570, kInvalidKeyCode},    {-1, kInvalidKeyCode},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithInt("KeyByCode", c.key), c.expected) << c.key;
}

TEST_F(InputBindings, KeysByNameTakeTheKeyNamesExactly)
{
    m_Input->SetKeyState(kKeySpace, true);
    m_Input->SetKeyState(StringToKey("joystick 3 button 4"), true);
    struct Case
    {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"space", "True,True,False"},
        {"joystick 3 button 4", "True,True,False"},
        {"a", "False,False,False"},
        {"Space", "System.ArgumentException|Input Key named: Space is unknown|"},
        {"", "System.ArgumentException|Input Key named:  is unknown|"},
        {"ünknown %s", "System.ArgumentException|Input Key named: ünknown %s is unknown|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithName("KeyByName", c.name), c.expected) << c.name;
}

TEST_F(InputBindings, MouseButtonsAreTheirKeyCodesAndOnlySevenExist)
{
    m_Input->SetKeyState(kKeyMouse0 + 6, true);
    m_Input->SetKeyState(kKeyMouse0 + 1, true);
    m_Input->ClearFrameState();
    const struct
    {
        int button;
        std::string expected;
    } cases[] = {
        {0, "False,False,False"}, {1, "True,False,False"}, {6, "True,False,False"},
        {7, kInvalidButton},      {-1, kInvalidButton},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithInt("MouseButton", c.button), c.expected) << c.button;
}

TEST_F(InputBindings, AxesAndButtonsByNameReadTheManagersAxes)
{
    m_Input->SetKeyState(StringToKey("right"), true);
    m_Input->SetKeyState(StringToKey("left ctrl"), true); // Fire1
    m_Input->SetMouseDelta(3.0f, -4.0f, 0.0f, 0.0f);
    m_Input->ProcessInput();
    for (const char* name : {"Horizontal", "Fire1", "Mouse X", "Mouse Y", "No such axis"})
    {
        const std::string result = WithName("Axis", name);
        std::vector<std::string> fields;
        for (size_t start = 0, comma;; start = comma + 1)
        {
            comma = result.find(',', start);
            fields.push_back(result.substr(start, comma - start));
            if (comma == std::string::npos)
                break;
        }
        ASSERT_EQ(fields.size(), 5u) << result;
        const core::string axis(name);
        EXPECT_EQ(fields[0], F(m_Input->GetAxis(axis))) << name;
        EXPECT_EQ(fields[1], F(m_Input->GetAxisRaw(axis))) << name;
        EXPECT_EQ(fields[2], m_Input->GetButton(axis) ? "True" : "False") << name;
        EXPECT_EQ(fields[3], m_Input->GetButtonDown(axis) ? "True" : "False") << name;
        EXPECT_EQ(fields[4], m_Input->GetButtonUp(axis) ? "True" : "False") << name;
    }
    // The manager's answers themselves: mouse motion scaled by its sensitivity, a held button.
    EXPECT_FLOAT_EQ(m_Input->GetAxis(core::string("Mouse X")), 0.3f);
    EXPECT_TRUE(m_Input->GetButtonDown(core::string("Fire1")));
    EXPECT_EQ(WithName("Axis", "No such axis"), F(0.0f) + "," + F(0.0f) + ",False,False,False");
}

TEST_F(InputBindings, ThePointerAndTheTypedTextComeFromTheManager)
{
    m_Input->SetMousePosition(Vector2f(12.5f, 300.0f));
    m_Input->SetMouseDelta(3.0f, -4.0f, 0.0f, 1.5f);
    const char typed[] = "hé!";
    m_Input->AppendInputString(typed, sizeof(typed) - 1);
    m_Input->SetKeyState(kKeyReturn, true);
    EXPECT_EQ(Call("Pointer", {}), "True,True," + F(12.5f) + "," + F(300.0f) + ",0,0," + F(1.5f) + ",True");
    EXPECT_EQ(Call("Text", {}), "hé!|");

    float x = 4.0f;
    float y = -2.5f;
    int mode = 7; // stored without a range check
    bool eat = false;
    bool simulate = false;
    EXPECT_EQ(Call("TextSettings", {&x, &y, &mode, &eat, &simulate}),
              F(4.0f) + "," + F(-2.5f) + ",7,False,False,False");
    EXPECT_EQ(m_Input->GetIMECompositionMode(), 7);
    EXPECT_FALSE(m_Input->GetEatKeyPressOnTextFieldFocus());
    EXPECT_EQ(m_Input->GetCompositionCursorPos(), Vector2f(4.0f, -2.5f));
}

TEST_F(InputBindings, TheDevicesADesktopLacksReadAsAbsent)
{
    EXPECT_EQ(WithInt("GetTouch", 0), kOutOfBounds);
    EXPECT_EQ(WithInt("GetTouch", -1), kOutOfBounds);
    EXPECT_EQ(WithInt("GetAccelerationEvent", 0), kOutOfBounds);
    EXPECT_EQ(Call("MissingDevices", {}), "0,False,False,False,False,0,0,0,0,0,False,False,False"
                                          "|0,0,0,0,0,0,0,0,0,0,0,0,0,0,0," +
                                              F(1.0f) +
                                              ",False,0"
                                              "|0,0,0,0,0,0,0,False"
                                              "|True,0");
}

TEST_F(InputBindings, TheLastLocationIsZeroAndEveryReadSaysTheServiceIsOff)
{
    LogCapture log;
    EXPECT_EQ(Call("LastLocation", {}), "0,0,0,0,0,0");
    EXPECT_EQ(Call("LastLocation", {}), "0,0,0,0,0,0");
    const std::string line = "Location service updates are not enabled. Check LocationService.status before "
                             "querying last location.\n";
    const std::string output = log.Output();
    const size_t first = output.find(line);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_NE(output.find(line, first + line.size()), std::string::npos) << "printed on every read";
}

TEST_F(InputBindings, TheCursorIsTheScreenManagers)
{
    bool visible = false;
    int lock = ScreenManager::kCursorConfined;
    EXPECT_EQ(Call("Cursor", {&visible, &lock}), "False,2");
    EXPECT_FALSE(m_Screen.m_Shown);
    EXPECT_EQ(m_Screen.m_Lock, ScreenManager::kCursorConfined);
    visible = true;
    lock = 9; // passed on unchanged
    EXPECT_EQ(Call("Cursor", {&visible, &lock}), "True,9");
}
TEST_F(InputBindings, ResetInputAxesIsTheWindowLayersResetOrTheManagersWithoutOne)
{
    m_Input->SetKeyState(kKeySpace, true);
    SetPlatformInputHooks(&kRecordingWindowLayer);
    EXPECT_EQ(Call("ResetAxes", {}), "True"); // the window layer's reset is its own
    EXPECT_EQ(s_Resets, 1);
    SetPlatformInputHooks(nullptr);
    EXPECT_EQ(Call("ResetAxes", {}), "False");
    EXPECT_EQ(s_Resets, 1);
    EXPECT_FALSE(m_Input->GetKey(kKeySpace));
}

TEST_F(InputBindings, JoystickNamesAreTheControllersThenTheExtraJoysticks)
{
    EXPECT_EQ(Call("JoystickNames", {}), "0:"); // no window layer, no registry
    SetPlatformInputHooks(&kRecordingWindowLayer);
    s_Controllers = {"Pad A", ""}; // no controller has joystick number 2
    EXPECT_EQ(Call("JoystickNames", {}), "2:Pad A|");
    CreateExtraJoystickRegistry();
    EXPECT_EQ(AddExtraJoystick("VR Left"), 2);
    EXPECT_EQ(AddExtraJoystick("VR Right"), 3);
    SetExtraJoystickConnected("VR Right", false);
    EXPECT_EQ(Call("JoystickNames", {}), "4:Pad A||VR Left|");
    DestroyExtraJoystickRegistry();

    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {{"Pad A", "True"}, {"pad a", "False"}, {"Pad", "False"}, {"", "False"}};
    for (const auto& c : cases)
        EXPECT_EQ(WithName("Preconfigured", c.name), c.expected) << c.name;
    SetPlatformInputHooks(nullptr);
    EXPECT_EQ(WithName("Preconfigured", "Pad A"), "False");
}

TEST_F(InputBindings, SetCursorHandsTheWindowLayerTheNativeTextureOrNull)
{
    Texture2D* texture =
        static_cast<Texture2D*>(ProduceObject(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(texture, nullptr);
    MonoClass* textureClass =
        mono_class_from_name(GetScriptingTestRuntime().engineImage, "MoxelEngine", "Texture2D");
    ASSERT_NE(textureClass, nullptr);
    MonoClassField* nativePointer = mono_class_get_field_from_name(textureClass, "m_CachedPtr");
    ASSERT_NE(nativePointer, nullptr);
    auto wrapperOf = [&](void* native)
    {
        MonoObject* wrapper = mono_object_new(GetScriptingTestRuntime().domain, textureClass);
        mono_field_set_value(wrapper, nativePointer, &native);
        return wrapper;
    };
    SetPlatformInputHooks(&kRecordingWindowLayer);
    const struct
    {
        MonoObject* wrapper;
        Texture2D* expected;
        float x, y;
        int mode;
    } cases[] = {
        {wrapperOf(texture), texture, 3.9f, 7.2f, 1},  {nullptr, nullptr, 0.0f, 0.0f, 0},
        {wrapperOf(nullptr), nullptr, 1.0f, 1.0f, 0},  // its texture is gone
        {wrapperOf(m_Input), nullptr, 2.0f, 2.0f, 0},  // not a texture
        {wrapperOf(texture), texture, -4.0f, 0.5f, 5}, // the mode passes unchanged
    };
    for (const auto& c : cases)
    {
        s_Cursors.clear();
        float x = c.x;
        float y = c.y;
        int mode = c.mode;
        EXPECT_EQ(Call("SetCustomCursor", {c.wrapper, &x, &y, &mode}), "set");
        ASSERT_EQ(s_Cursors.size(), 1u);
        EXPECT_EQ(s_Cursors[0].texture, c.expected);
        EXPECT_EQ(s_Cursors[0].hotspot, Vector2f(c.x, c.y));
        EXPECT_EQ(s_Cursors[0].mode, c.mode);
    }
    SetPlatformInputHooks(nullptr);
    s_Cursors.clear();
    float x = 1.0f;
    int mode = 0;
    EXPECT_EQ(Call("SetCustomCursor", {wrapperOf(texture), &x, &x, &mode}), "set"); // nothing to show it
    EXPECT_TRUE(s_Cursors.empty());
    DeleteObject(texture);
}
} // namespace
