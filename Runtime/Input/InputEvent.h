#pragma once
// InputEvent: one discrete happening of the user interface (a button went down, the mouse moved, a
// key went up, the wheel turned) or one request of the immediate-mode GUI (repaint, layout, a
// command), as a small fixed record. The platform builds them and appends them to the event queue
// (InputEventQueue.h), which the GUI drains once per frame. The event type numbers are shared with
// the GUI module and the script Event class and never change. The command name is the only owned
// member: every copy owns a copy of it.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector2.h"

enum InputEventType : std::uint64_t
{
    kMouseDown = 0,
    kMouseUp = 1,
    kMouseMove = 2,
    kMouseDrag = 3,
    kKeyDown = 4,
    kKeyUp = 5,
    kScrollWheel = 6,
    kRepaint = 7,
    kLayout = 8,
    kDragUpdated = 9,
    kDragPerform = 10,
    kIgnore = 11,
    kUsed = 12,
    kValidateCommand = 13,
    kExecuteCommand = 14,
    kDragEnd = 15,
    kContextClick = 16,
    kMouseEnterWindow = 20,
    kMouseLeaveWindow = 21,
};

enum InputEventModifiers : std::uint32_t
{
    kShift = 1,
    kControl = 2,
    kAlt = 4,
    kCommand = 8,
    kNum = 16,
    kCapsLock = 32,
    kFunctionKey = 64,
};

struct InputEvent
{
    std::uint64_t type = kIgnore;
    Vector2f mousePosition = Vector2f(0.0f, 0.0f);
    Vector2f delta = Vector2f(0.0f, 0.0f);
    std::int32_t button = 0;
    std::uint32_t modifiers = 0;
    float pressure = 0.0f;
    std::int32_t clickCount = 0;
    std::uint16_t character = 0;
    std::uint16_t keyCode = 0;
    std::int32_t displayIndex = 0;
    char* commandName = nullptr;
    bool keyRepeat = false;

    // An ignored event of the display.
    explicit InputEvent(std::int32_t display = 0) : displayIndex(display) {}
    // A validate or execute command event carrying a copy of the name.
    InputEvent(const core::string& name, bool execute);
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // The general rule for key events: control drops the character, keypad keys are no function
    // keys, the arrows, navigation and function keys, backspace and delete are, with no character;
    // otherwise a carriage return becomes a line feed.
    void NormalizeKeyEvent();
    // Writes the event's diagnostic description to the log output.
    void Dump() const;
    // The text Dump writes.
    core::string DumpText() const;
};

// The enumerator name of a type ("kMouseDown"), "<unknown>" for values without one and for 15.
const char* GetInputEventTypeName(std::uint64_t type);
