#include "Runtime/Player/PlayerLoopHooks.h"

#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"

namespace
{
void Call(PlayerLoopFunction hook)
{
    if (hook != nullptr)
        hook();
}

void Call(PlayerLoopDisplayFunction hook, int display)
{
    if (hook != nullptr)
        hook(display);
}

void BeforeRenderHooks()
{
    const PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
    Call(hooks.VRBeforeRenderHook);
    Call(hooks.UnusedBeforeRenderHook);
    Call(hooks.InvokeOnBeforeRenderHook);
}

void VRAfterPresent()
{
    if (IsPlayerRenderingEnabled())
        Call(GetPlayerLoopCallbacks().VRAfterPresentHook);
}
} // namespace

void InvokeCanvasPreRenderHooks()
{
    const PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
    Call(hooks.CanvasCameraSpaceHook);
    Call(hooks.CanvasWillRenderHook);
}

void InvokeCanvasOverlayHooks()
{
    const PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
    Call(hooks.CanvasOverlayPrepareHookB);
    Call(hooks.CanvasOverlayPrepareHookA);
}

void InvokeDisplayOverlayHook(int display)
{
    Call(GetPlayerLoopCallbacks().RenderDisplayOverlayHook, display);
}

void InvokeGUIRepaintHook(int display)
{
    Call(GetPlayerLoopCallbacks().GUIRepaintHook, display);
}

void InvokeVREndOfFrameHook()
{
    Call(GetPlayerLoopCallbacks().VREndOfFrameHook);
}

void RegisterPlayerLoopHookSteps(PlayerLoopCallbacks& steps)
{
    steps.BeforeRenderHooks = &BeforeRenderHooks;
    steps.CanvasPreRenderStep = &InvokeCanvasPreRenderHooks;
    steps.CanvasOverlayHooks = &InvokeCanvasOverlayHooks;
    steps.VRAfterPresent = &VRAfterPresent;
}
