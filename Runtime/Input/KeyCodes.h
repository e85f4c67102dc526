#pragma once
// KeyCode: the one numbering of keys and buttons, 0 to 569. 0 is no key; 1 to 322 are keyboard
// keys, 323 to 329 mouse buttons 0 to 6, 330 to 349 buttons 0 to 19 of any joystick, and 350 to
// 569 buttons 0 to 19 of joysticks 1 to 11. Every code has a fixed name (empty for codes without
// one), matched exactly and case-sensitively; the name-to-code map is built once per process by
// the input manager's class initialisation. Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

constexpr int kKeyCount = 570;
constexpr int kMaxJoysticks = 12; // joystick rows: 0 all joysticks, 1 to 11 one each
constexpr int kMaxJoystickAxes = 28;
constexpr int kMaxJoystickButtons = 20; // per joystick in the key-code space

enum KeyCode : std::int32_t
{
    kKeyNone = 0,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyClear = 12,
    kKeyReturn = 13,
    kKeyPause = 19,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyDelete = 127,
    kKeyKeypad0 = 256,
    kKeyKeypadPeriod = 266,
    kKeyKeypadEquals = 272,
    kKeyUpArrow = 273,
    kKeyInsert = 277,
    kKeyF1 = 282,
    kKeyF15 = 296,
    kKeyNumlock = 300,
    kKeyCapsLock = 301,
    kKeyRightShift = 303,
    kKeyLeftShift = 304,
    kKeyRightControl = 305,
    kKeyLeftControl = 306,
    kKeyRightAlt = 307,
    kKeyLeftAlt = 308,
    kKeyLeftWindows = 311,
    kKeyRightWindows = 312,
    kKeyCompose = 314,
    kKeyMouse0 = 323,
    kKeyJoystickButton0 = 330,
    kKeyJoystick1Button0 = 350,
};

// The name of codes 0 to 569, "" for any other value.
const char* GetKeyName(int keyCode);
// The code of a name; 0 for the empty name and for names that are no key's (case and spaces matter).
int StringToKey(const core::string& name);
int StringToKey(const char* name);
// "joystick button %d" for joystick 0, else "joystick %d button %d".
core::string GetJoystickButtonName(int joystick, int button);
// The code of that name; 0 beyond the table (a joystick above 11 or a button above 19).
int GetJoystickButtonKeyCode(int joystick, int button);

// Builds the name-to-code map (a second call does nothing), and frees it.
void BuildKeyNameMap();
void DestroyKeyNameMap();
