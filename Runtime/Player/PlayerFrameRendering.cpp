#include "Runtime/Player/PlayerFrameRendering.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// Only the main display is drawn: this platform opens no further displays yet.
constexpr int kActiveDisplayCount = 1;

bool IsDrawing()
{
    return IsPlayerRenderingEnabled() && !IsBatchmode();
}

void SetBackBufferAsRenderTarget(GfxDevice& device)
{
    RenderTargetSetup setup;
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    setup.colorCount = setup.color[0] != nullptr ? 1 : 0;
    device.SetRenderTargets(setup);
}

// A lost device gets one chance to restore itself per frame: a device that claims to have
// handled its state but stays invalid must not hold the frame loop.
bool IsDeviceReadyToDraw(GfxDevice& device)
{
    if (device.IsValidState())
        return true;
    return device.HandleInvalidState() && device.IsValidState();
}

void CallDisplayHook(PlayerLoopDisplayFunction hook, int display)
{
    if (hook != nullptr)
        hook(display);
}

void PresentPendingFrameStep()
{
    if (!IsBatchmode() && IsFramePendingPresent())
        PlayerPresentFrame();
}

void ResetFrameStatsStep()
{
    if (GfxDevice* device = GetCurrentGfxDevice())
        device->ResetFrameStats();
}

// The end of the device frame; only the frame after a screen change is presented here.
void PresentFrameStep()
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (!IsDrawing() || device == nullptr)
        return;
    if (device->IsInsideFrame())
        device->EndFrame();
    if (ShouldPresentImmediately())
        PlayerPresentFrame();
    SetPresentImmediately(false);
}
} // namespace

void PlayerRenderFrame()
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (!IsDrawing() || device == nullptr)
        return;
    if (!IsDeviceReadyToDraw(*device))
    {
        ReportLogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0,
                         __FILE__, __LINE__, kLogModeLog, 0, 0, 0);
        return;
    }
    SetBackBufferAsRenderTarget(*device);
    if (!device->IsInsideFrame())
        device->BeginFrame();
    const PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
    for (int display = 0; display < kActiveDisplayCount; ++display)
    {
        // Screen-space overlays, then the immediate-mode interface of the display.
        CallDisplayHook(hooks.RenderDisplayOverlayHook, display);
        CallDisplayHook(hooks.GUIRepaintHook, display);
    }
    PlayerEndFrameRendering();
}

void PlayerEndFrameRendering()
{
    if (GfxDevice* device = GetCurrentGfxDevice())
        SetBackBufferAsRenderTarget(*device);
    SetFramePendingPresent(true);
}

void PlayerPresentFrame()
{
    if (GfxDevice* device = GetCurrentGfxDevice())
        device->PresentFrame();
    SetFramePendingPresent(false);
}

void RegisterFrameRenderingSteps(PlayerLoopCallbacks& steps)
{
    steps.PresentPendingFrame = &PresentPendingFrameStep;
    steps.ResetFrameStatsEarly = &ResetFrameStatsStep;
    steps.RenderFrame = &PlayerRenderFrame;
    steps.PresentFrame = &PresentFrameStep;
}
