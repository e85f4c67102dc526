#include "Runtime/Mono/InputBindings.h"

#include "Runtime/Input/ExtraJoysticks.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Input/TouchTracker.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
constexpr int kLastKeyCode = kKeyCount - 1;
constexpr int kMouseButtonCount = 7;

// The acceleration event record of the script interface.
struct AccelerationEvent
{
    Vector3f acceleration;
    float deltaTime;
};

// The location record of the script interface: one f64 and five f32.
struct LocationInfo
{
    double timestamp;
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
};

// The compass record: zero at start; its raw vector is set once, from the zero vector, on first use
// and nothing else writes it (the desktop has no compass).
struct CompassRecord
{
    float magneticHeading;
    float trueHeading;
    float headingAccuracy;
    Vector3f rawVector;
    double timestamp;
};

const CompassRecord& GetCompass()
{
    static const CompassRecord compass = {0.0f, 0.0f, 0.0f, Vector3f(0.0f, 0.0f, 0.0f), 0.0};
    return compass;
}

int CheckedKeyCode(int key)
{
    if (key < 0 || key > kLastKeyCode)
        RaiseArgumentException("Invalid KeyCode enum.");
    return key;
}

int KeyCodeOfName(ScriptingStringPtr name)
{
    core::string text;
    ScriptingStringToEngineString(text, name);
    const int key = StringToKey(text);
    if (key == 0)
        RaiseArgumentException("Input Key named: %s is unknown", text.c_str());
    return key;
}

int MouseButtonKeyCode(int button)
{
    if (button < 0 || button >= kMouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
    return kKeyMouse0 + button;
}

core::string EngineString(ScriptingStringPtr string)
{
    core::string text;
    ScriptingStringToEngineString(text, string);
    return text;
}

// Keys by code, by name, and mouse buttons.
bool Input_GetKeyInt(int key)
{
    return GetInputManager().GetKey(CheckedKeyCode(key));
}
bool Input_GetKeyDownInt(int key)
{
    return GetInputManager().GetKeyDown(CheckedKeyCode(key));
}
bool Input_GetKeyUpInt(int key)
{
    return GetInputManager().GetKeyUp(CheckedKeyCode(key));
}
bool Input_GetKeyString(ScriptingStringPtr name)
{
    return GetInputManager().GetKey(KeyCodeOfName(name));
}
bool Input_GetKeyDownString(ScriptingStringPtr name)
{
    return GetInputManager().GetKeyDown(KeyCodeOfName(name));
}
bool Input_GetKeyUpString(ScriptingStringPtr name)
{
    return GetInputManager().GetKeyUp(KeyCodeOfName(name));
}
bool Input_GetMouseButton(int button)
{
    return GetInputManager().GetKey(MouseButtonKeyCode(button));
}
bool Input_GetMouseButtonDown(int button)
{
    return GetInputManager().GetKeyDown(MouseButtonKeyCode(button));
}
bool Input_GetMouseButtonUp(int button)
{
    return GetInputManager().GetKeyUp(MouseButtonKeyCode(button));
}

// Axes and buttons by name; a name no axis has reads 0 and false.
float Input_GetAxis(ScriptingStringPtr name)
{
    return GetInputManager().GetAxis(EngineString(name));
}
float Input_GetAxisRaw(ScriptingStringPtr name)
{
    return GetInputManager().GetAxisRaw(EngineString(name));
}
bool Input_GetButton(ScriptingStringPtr name)
{
    return GetInputManager().GetButton(EngineString(name));
}
bool Input_GetButtonDown(ScriptingStringPtr name)
{
    return GetInputManager().GetButtonDown(EngineString(name));
}
bool Input_GetButtonUp(ScriptingStringPtr name)
{
    return GetInputManager().GetButtonUp(EngineString(name));
}

// The rest of the input state.
bool Input_get_anyKey()
{
    return GetInputManager().GetAnyKey();
}
bool Input_get_anyKeyDown()
{
    return GetInputManager().GetAnyKeyDown();
}
void Input_INTERNAL_get_mousePosition(Vector3f* position)
{
    const Vector2f& mouse = GetInputManager().GetMousePosition();
    *position = Vector3f(mouse.x, mouse.y, 0.0f);
}
void Input_INTERNAL_get_mouseScrollDelta(Vector2f* delta)
{
    const float* mouse = GetInputManager().GetMouseDelta();
    *delta = Vector2f(mouse[2], mouse[3]);
}
bool Input_get_mousePresent()
{
    return true;
}
ScriptingStringPtr Input_get_inputString()
{
    return ScriptingStringFromEngineString(GetInputManager().GetInputString());
}
ScriptingStringPtr Input_get_compositionString()
{
    return ScriptingStringFromEngineString(GetInputManager().GetCompositionString());
}
void Input_INTERNAL_get_compositionCursorPos(Vector2f* position)
{
    *position = GetInputManager().GetCompositionCursorPos();
}
void Input_INTERNAL_set_compositionCursorPos(const Vector2f* position)
{
    GetInputManager().SetCompositionCursorPos(*position);
}
int Input_get_imeCompositionMode()
{
    return GetInputManager().GetIMECompositionMode();
}
void Input_set_imeCompositionMode(int mode)
{
    GetInputManager().SetIMECompositionMode(mode);
}
bool Input_get_imeIsSelected()
{
    return GetInputManager().GetIMEIsSelected();
}
bool Input_get_eatKeyPressOnTextFieldFocus()
{
    return GetInputManager().GetEatKeyPressOnTextFieldFocus();
}
void Input_set_eatKeyPressOnTextFieldFocus(bool eat)
{
    GetInputManager().SetEatKeyPressOnTextFieldFocus(eat);
}
bool Input_get_simulateMouseWithTouches()
{
    return GetInputManager().GetSimulateMouseWithTouches();
}
void Input_set_simulateMouseWithTouches(bool simulate)
{
    GetInputManager().SetSimulateMouseWithTouches(simulate);
}

// The reset and the joysticks go through the window layer, which sits above the scripting host.
void Input_ResetInputAxes()
{
    ResetPlatformInputAxes();
}

// The game controllers, then the extra joysticks, each at the place of its joystick number - 1.
ScriptingArrayPtr Input_GetJoystickNames()
{
    dynamic_array<core::string> names(kMemTempAlloc);
    GetSystemJoystickNames(names);
    dynamic_array<core::string> extra(kMemTempAlloc);
    GetExtraJoystickNames(extra);
    for (const core::string& name : extra)
        names.push_back(name);
    // The core library's string class, the one the scripting host's corlib table holds.
    ScriptingArrayPtr array = NewScriptingArray(mono_get_string_class(), sizeof(ScriptingStringPtr),
                                                static_cast<std::uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        SetScriptingArrayStringElement(array, static_cast<int>(i), ScriptingStringFromEngineString(names[i]));
    return array;
}

bool Input_IsJoystickPreconfigured(ScriptingStringPtr name)
{
    return IsSystemJoystickPreconfigured(EngineString(name));
}

// Touches, motion and devices: a desktop has none of them.
int Input_get_touchCount()
{
    return 0;
}
void Input_INTERNAL_CALL_GetTouch(int index, Touch* touch)
{
    (void)touch;
    if (index < 0 || index >= Input_get_touchCount())
        RaiseArgumentException("Index out of bounds.");
    // With touches in range there would be one to give; the desktop never has any.
    RaiseMoxelException("Internal error.");
}
bool Input_get_touchSupported()
{
    return false;
}
bool Input_get_multiTouchEnabled()
{
    return false;
}
void Input_set_multiTouchEnabled(bool) {}
bool Input_get_stylusTouchSupported()
{
    return false;
}
bool Input_get_touchPressureSupported()
{
    return false;
}
int Input_get_deviceOrientation()
{
    return 0;
}
void Input_INTERNAL_get_acceleration(Vector3f* acceleration)
{
    *acceleration = Vector3f(0.0f, 0.0f, 0.0f);
}
int Input_get_accelerationEventCount()
{
    return 0;
}
void Input_INTERNAL_CALL_GetAccelerationEvent(int index, AccelerationEvent* event)
{
    (void)index;
    (void)event;
    RaiseArgumentException("Index out of bounds.");
}
bool Input_get_backButtonLeavesApp()
{
    return false;
}
void Input_set_backButtonLeavesApp(bool) {}
bool Input_get_compensateSensors()
{
    return false;
}
void Input_set_compensateSensors(bool) {}
bool Input_get_isGyroAvailable()
{
    return false;
}
int Input_mainGyroIndex_Internal()
{
    return 0;
}

// The gyroscope: every index reads as a device at rest that is switched off.
void Gyroscope_ZeroVector(int index, Vector3f* value)
{
    (void)index;
    *value = Vector3f(0.0f, 0.0f, 0.0f);
}
void Gyroscope_INTERNAL_CALL_attitude_Internal(int index, Quaternionf* value)
{
    (void)index;
    *value = Quaternionf::Identity();
}
bool Gyroscope_getEnabled_Internal(int)
{
    return false;
}
void Gyroscope_setEnabled_Internal(int, bool) {}
float Gyroscope_getUpdateInterval_Internal(int)
{
    return 0.0f;
}
void Gyroscope_setUpdateInterval_Internal(int, float) {}

float Compass_get_magneticHeading()
{
    return GetCompass().magneticHeading;
}
float Compass_get_trueHeading()
{
    return GetCompass().trueHeading;
}
float Compass_get_headingAccuracy()
{
    return GetCompass().headingAccuracy;
}
void Compass_INTERNAL_get_rawVector(Vector3f* value)
{
    *value = GetCompass().rawVector;
}
double Compass_get_timestamp()
{
    return GetCompass().timestamp;
}
bool Compass_get_enabled()
{
    return false;
}
void Compass_set_enabled(bool) {}

// The location service never runs on the desktop.
constexpr int kLocationServiceStopped = 0;
constexpr int kLocationServiceRunning = 2;

bool LocationService_get_isEnabledByUser()
{
    return true;
}
int LocationService_get_status()
{
    return kLocationServiceStopped;
}
void LocationService_Start(float, float) {}
void LocationService_Stop() {}
LocationInfo LocationService_get_lastData()
{
    if (LocationService_get_status() != kLocationServiceRunning)
        LogPrintf(
            "Location service updates are not enabled. Check LocationService.status before querying last "
            "location.\n");
    return LocationInfo{0.0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetKeyInt", Input_GetKeyInt),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetKeyDownInt", Input_GetKeyDownInt),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetKeyUpInt", Input_GetKeyUpInt),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetKeyString", Input_GetKeyString),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetKeyDownString", Input_GetKeyDownString),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetKeyUpString", Input_GetKeyUpString),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetMouseButton", Input_GetMouseButton),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetMouseButtonDown", Input_GetMouseButtonDown),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetMouseButtonUp", Input_GetMouseButtonUp),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetAxis", Input_GetAxis),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetAxisRaw", Input_GetAxisRaw),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetButton", Input_GetButton),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetButtonDown", Input_GetButtonDown),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetButtonUp", Input_GetButtonUp),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_anyKey", Input_get_anyKey),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_anyKeyDown", Input_get_anyKeyDown),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::INTERNAL_get_mousePosition",
                            Input_INTERNAL_get_mousePosition),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::INTERNAL_get_mouseScrollDelta",
                            Input_INTERNAL_get_mouseScrollDelta),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_mousePresent", Input_get_mousePresent),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_inputString", Input_get_inputString),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_compositionString", Input_get_compositionString),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::INTERNAL_get_compositionCursorPos",
                            Input_INTERNAL_get_compositionCursorPos),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::INTERNAL_set_compositionCursorPos",
                            Input_INTERNAL_set_compositionCursorPos),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_imeCompositionMode", Input_get_imeCompositionMode),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::set_imeCompositionMode", Input_set_imeCompositionMode),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_imeIsSelected", Input_get_imeIsSelected),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_eatKeyPressOnTextFieldFocus",
                            Input_get_eatKeyPressOnTextFieldFocus),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::set_eatKeyPressOnTextFieldFocus",
                            Input_set_eatKeyPressOnTextFieldFocus),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_simulateMouseWithTouches",
                            Input_get_simulateMouseWithTouches),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::set_simulateMouseWithTouches",
                            Input_set_simulateMouseWithTouches),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::ResetInputAxes", Input_ResetInputAxes),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::GetJoystickNames", Input_GetJoystickNames),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::IsJoystickPreconfigured", Input_IsJoystickPreconfigured),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_touchCount", Input_get_touchCount),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::INTERNAL_CALL_GetTouch", Input_INTERNAL_CALL_GetTouch),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_touchSupported", Input_get_touchSupported),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_multiTouchEnabled", Input_get_multiTouchEnabled),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::set_multiTouchEnabled", Input_set_multiTouchEnabled),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_stylusTouchSupported", Input_get_stylusTouchSupported),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_touchPressureSupported",
                            Input_get_touchPressureSupported),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_deviceOrientation", Input_get_deviceOrientation),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::INTERNAL_get_acceleration", Input_INTERNAL_get_acceleration),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_accelerationEventCount",
                            Input_get_accelerationEventCount),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::INTERNAL_CALL_GetAccelerationEvent",
                            Input_INTERNAL_CALL_GetAccelerationEvent),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_backButtonLeavesApp", Input_get_backButtonLeavesApp),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::set_backButtonLeavesApp", Input_set_backButtonLeavesApp),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_compensateSensors", Input_get_compensateSensors),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::set_compensateSensors", Input_set_compensateSensors),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::get_isGyroAvailable", Input_get_isGyroAvailable),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Input::mainGyroIndex_Internal", Input_mainGyroIndex_Internal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Gyroscope::INTERNAL_CALL_rotationRate_Internal",
                            Gyroscope_ZeroVector),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Gyroscope::INTERNAL_CALL_rotationRateUnbiased_Internal",
                            Gyroscope_ZeroVector),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Gyroscope::INTERNAL_CALL_gravity_Internal", Gyroscope_ZeroVector),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Gyroscope::INTERNAL_CALL_userAcceleration_Internal",
                            Gyroscope_ZeroVector),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Gyroscope::INTERNAL_CALL_attitude_Internal",
                            Gyroscope_INTERNAL_CALL_attitude_Internal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Gyroscope::getEnabled_Internal", Gyroscope_getEnabled_Internal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Gyroscope::setEnabled_Internal", Gyroscope_setEnabled_Internal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Gyroscope::getUpdateInterval_Internal",
                            Gyroscope_getUpdateInterval_Internal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Gyroscope::setUpdateInterval_Internal",
                            Gyroscope_setUpdateInterval_Internal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Compass::get_magneticHeading", Compass_get_magneticHeading),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Compass::get_trueHeading", Compass_get_trueHeading),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Compass::get_headingAccuracy", Compass_get_headingAccuracy),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Compass::INTERNAL_get_rawVector", Compass_INTERNAL_get_rawVector),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Compass::get_timestamp", Compass_get_timestamp),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Compass::get_enabled", Compass_get_enabled),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Compass::set_enabled", Compass_set_enabled),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.LocationService::get_isEnabledByUser",
                            LocationService_get_isEnabledByUser),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.LocationService::get_status", LocationService_get_status),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.LocationService::Start", LocationService_Start),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.LocationService::Stop", LocationService_Stop),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.LocationService::get_lastData", LocationService_get_lastData),
};
} // namespace

void RegisterInputBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
