#pragma once
// The builders of the input events the window event pump queues. Each starts from an empty event
// and sets only what its kind carries; the mouse and wheel builders move the pointer state's last
// event position (the base of the next mouse event's delta), and the mouse builder keeps the
// double-click clocks. Main thread only.

#include <cstdint>

#include "Runtime/Input/InputEvent.h"
#include "Runtime/Math/Vector2.h"

// Mouse down, up, move, drag and the drag-and-drop kinds; any other type becomes kIgnore. A press
// or release of button 0 within 250 ms of the previous one counts two clicks (the first press
// after start-up never does); every other press and release counts one.
InputEvent MakeMouseEvent(std::uint64_t type, const Vector2f& position, int button, std::uint32_t modifiers,
                          std::uint32_t timestamp);
// The modifier keys add their own modifier; keys of the function range (backspace, delete, the
// arrows to compose) carry kFunctionKey and no character; a character 13 becomes 10.
InputEvent MakeKeyEvent(std::uint64_t type, int keyCode, int character, std::uint32_t modifiers,
                        const Vector2f& position);
InputEvent MakeScrollWheelEvent(const Vector2f& position, const Vector2f& delta, std::uint32_t modifiers);
