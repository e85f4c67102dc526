#include "Runtime/Input/InputEvent.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
char* CopyName(const char* name, std::size_t length)
{
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    return copy;
}

bool IsMouseEventType(std::uint64_t type)
{
    return type <= kMouseDrag || type == kMouseEnterWindow || type == kMouseLeaveWindow;
}

bool IsKeyEventType(std::uint64_t type)
{
    return type == kKeyDown || type == kKeyUp || type == kScrollWheel;
}

struct ModifierWord
{
    std::uint32_t bit;
    const char* word;
};
constexpr ModifierWord kModifierWords[] = {
    {kShift, "shift "}, {kControl, "ctrl "},      {kAlt, "alt "},         {kCommand, "cmd "},
    {kNum, "num "},     {kCapsLock, "capslock "}, {kFunctionKey, "fkey "}};
} // namespace

InputEvent::InputEvent(const core::string& name, bool execute)
    : type(execute ? kExecuteCommand : kValidateCommand)
{
    commandName = CopyName(name.c_str(), name.size());
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount),
      character(other.character), keyCode(other.keyCode), displayIndex(other.displayIndex),
      keyRepeat(other.keyRepeat)
{
    if (other.commandName != nullptr)
        commandName = CopyName(other.commandName, std::strlen(other.commandName));
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    char* name =
        other.commandName != nullptr ? CopyName(other.commandName, std::strlen(other.commandName)) : nullptr;
    delete[] commandName;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    commandName = name;
    keyRepeat = other.keyRepeat;
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::NormalizeKeyEvent()
{
    if ((modifiers & kControl) != 0)
        character = 0;
    if (keyCode >= 256 && keyCode <= 272)
        modifiers &= ~static_cast<std::uint32_t>(kFunctionKey);
    const bool functionKey = (keyCode >= 273 && keyCode <= 276) || (keyCode >= 278 && keyCode <= 296) ||
                             keyCode == 8 || keyCode == 127;
    if (functionKey)
    {
        modifiers |= kFunctionKey;
        character = 0;
    }
    else if (character == 13)
    {
        character = 10;
    }
}

const char* GetInputEventTypeName(std::uint64_t type)
{
    static const char* const kNames[] = {"kMouseDown", "kMouseUp",         "kMouseMove",     "kMouseDrag",
                                         "kKeyDown",   "kKeyUp",           "kScrollWheel",   "kRepaint",
                                         "kLayout",    "kDragUpdated",     "kDragPerform",   "kIgnore",
                                         "kUsed",      "kValidateCommand", "kExecuteCommand"};
    if (type < sizeof(kNames) / sizeof(kNames[0]))
        return kNames[type];
    switch (type)
    {
    case kContextClick:
        return "kContextClick";
    case kMouseEnterWindow:
        return "kMouseEnterWindow";
    case kMouseLeaveWindow:
        return "kMouseLeaveWindow";
    default:
        return "<unknown>";
    }
}

core::string InputEvent::DumpText() const
{
    core::string text = FormatString("Event: %s for display %d\n", GetInputEventTypeName(type), displayIndex);
    if (IsMouseEventType(type))
    {
        text += FormatString("  Pos (%f, %f) \t   Delta: (%f, %f)\n", mousePosition.x, mousePosition.y,
                             delta.x, delta.y);
        text += FormatString("  Button: %d", button);
        text += FormatString("  Click count: %d", clickCount);
    }
    else if (IsKeyEventType(type))
    {
        if (character >= 32 && character <= 127)
            text += FormatString("  character: '%c'\n", static_cast<char>(character));
        else
            text += FormatString("  character: code %d\n", character);
        text += FormatString("  keycode: '%d'\n", keyCode);
        text += FormatString("  keyRepeat: %s\n", keyRepeat ? "true" : "false");
    }
    text += "  Mod: ";
    if (modifiers == 0)
        text += "none ";
    for (const ModifierWord& word : kModifierWords)
    {
        if ((modifiers & word.bit) != 0)
            text += word.word;
    }
    text += "\n";
    return text;
}

void InputEvent::Dump() const
{
    LogPrintf("%s", DumpText().c_str());
}
