#include "Platform/Linux/Input/PointerState.h"

#include "Runtime/Input/InputManager.h"

PointerState& GetPointerState()
{
    static PointerState s_Pointer;
    return s_Pointer;
}

void ResetInputAxes()
{
    PointerState& pointer = GetPointerState();
    pointer.motion[0] = pointer.motion[1] = 0.0f;
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

void ResetMouseState()
{
    PointerState& pointer = GetPointerState();
    pointer.position = Vector2f(0.0f, 0.0f);
    pointer.motion[0] = pointer.motion[1] = 0.0f;
    pointer.scroll[0] = pointer.scroll[1] = 0.0f;
}
