#include "Platform/Linux/Input/InputEventBuilders.h"

#include "Platform/Linux/Input/PointerState.h"
#include "Runtime/Input/KeyCodes.h"

namespace
{
constexpr std::uint32_t kDoubleClickMilliseconds = 250;

// Two clicks when the previous one of the same kind was less than 250 ms before.
int CountClicks(std::uint32_t timestamp, std::uint32_t& last, bool& hasLast)
{
    const bool isDouble = hasLast && timestamp - last < kDoubleClickMilliseconds;
    last = timestamp;
    hasLast = true;
    return isDouble ? 2 : 1;
}
} // namespace

InputEvent MakeMouseEvent(std::uint64_t type, const Vector2f& position, int button, std::uint32_t modifiers,
                          std::uint32_t timestamp)
{
    PointerState& pointer = GetPointerState();
    InputEvent event;
    event.type = type;
    event.modifiers = modifiers;
    event.mousePosition = position;
    switch (type)
    {
    case kMouseDown:
    case kMouseUp:
    case kMouseDrag:
    case kDragUpdated:
    case kDragPerform:
    case kDragEnd:
        event.button = button;
        break;
    case kMouseMove:
        event.button = 0;
        break;
    default:
        event.type = kIgnore;
        break;
    }
    if (type == kMouseDown || type == kMouseUp)
    {
        event.clickCount = 1;
        if (button == 0)
            event.clickCount = type == kMouseDown
                                   ? CountClicks(timestamp, pointer.lastLeftDown, pointer.hasLeftDown)
                                   : CountClicks(timestamp, pointer.lastLeftUp, pointer.hasLeftUp);
    }
    event.delta =
        Vector2f(position.x - pointer.lastEventPosition.x, position.y - pointer.lastEventPosition.y);
    pointer.lastEventPosition = position;
    return event;
}

InputEvent MakeKeyEvent(std::uint64_t type, int keyCode, int character, std::uint32_t modifiers,
                        const Vector2f& position)
{
    InputEvent event;
    event.type = type;
    event.keyCode = static_cast<std::uint16_t>(keyCode);
    event.character = static_cast<std::uint16_t>(character);
    event.modifiers = modifiers;
    event.mousePosition = position;
    if (keyCode == kKeyRightControl || keyCode == kKeyLeftControl)
        event.modifiers |= kControl;
    if (keyCode == kKeyRightShift || keyCode == kKeyLeftShift)
        event.modifiers |= kShift;
    if (keyCode == kKeyCapsLock)
        event.modifiers |= kCapsLock;
    if (keyCode == kKeyRightAlt || keyCode == kKeyLeftAlt)
        event.modifiers |= kAlt;
    if (keyCode == kKeyLeftWindows || keyCode == kKeyRightWindows)
        event.modifiers |= kCommand;
    if (keyCode == kKeyBackspace || keyCode == kKeyDelete ||
        (keyCode >= kKeyUpArrow && keyCode <= kKeyCompose))
    {
        event.modifiers |= kFunctionKey;
        event.character = 0;
    }
    else if (event.character == 13)
    {
        event.character = 10;
    }
    return event;
}

InputEvent MakeScrollWheelEvent(const Vector2f& position, const Vector2f& delta, std::uint32_t modifiers)
{
    InputEvent event;
    event.type = kScrollWheel;
    event.mousePosition = position;
    event.delta = delta;
    event.modifiers = modifiers;
    GetPointerState().lastEventPosition = position;
    return event;
}
