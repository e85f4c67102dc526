#pragma once
// The pointer state that lives between window events, one for the process: the pointer position
// in screen pixels (origin at the bottom left), the motion and scroll gathered since the pump last
// posted them, the modifier keys of the last keyboard event, and the double-click clocks and last
// position of the event builders (InputEventBuilders.h). Main thread only.

#include <cstdint>

#include "Runtime/Math/Vector2.h"

struct PointerState
{
    Vector2f position = Vector2f(0.0f, 0.0f);
    float motion[2] = {0.0f, 0.0f}; // right and up
    float scroll[2] = {0.0f, 0.0f}; // horizontal and vertical
    std::uint32_t modifiers = 0;
    Vector2f lastEventPosition = Vector2f(0.0f, 0.0f);
    // SDL millisecond timestamps of the last left press and release; none before the first.
    std::uint32_t lastLeftDown = 0;
    std::uint32_t lastLeftUp = 0;
    bool hasLeftDown = false;
    bool hasLeftUp = false;
};

PointerState& GetPointerState();

// The mouse's motion gathered so far is dropped (not the scroll), and the input manager's axes and
// device state go back to rest when it exists: the script call of that name, focus loss, scene
// loads and resolution changes.
void ResetInputAxes();
// The pointer position, motion and scroll back to zero (start-up).
void ResetMouseState();
