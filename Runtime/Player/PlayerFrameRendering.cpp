#include "Runtime/Player/PlayerFrameRendering.h"

#include <algorithm>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Input/SoftwareCursor.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VR/VRModuleInterface.h"

namespace
{
// The back buffers SetStereoTarget selects.
constexpr int kStereoscopicLeftEye = 0;
constexpr int kStereoscopicRightEye = 1;
// No lower-resolution blit pass stands between the back buffer and the window.
constexpr int kNoBlitPass = -1;

// The device's present override: frames drawn in one iteration are presented early in the next
// (0) or at the end of their own (1); with any other value the device presents by itself.
enum PresentOverride : int
{
    kPresentInNextIteration = 0,
    kPresentInSameIteration = 1,
};

bool IsDrawing()
{
    return IsPlayerRenderingEnabled() && !IsBatchmode();
}

// The back buffer as the target, with the whole screen as viewport; a multisampled texture the
// frame drew into last is resolved on the way.
void SetBackBufferAsRenderTarget()
{
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}

// A lost device gets one chance to restore itself per frame: a device that claims to have
// handled its state but stays invalid must not hold the frame loop.
bool IsDeviceReadyToDraw(GfxDevice& device)
{
    if (device.IsValidState())
        return true;
    return device.HandleInvalidState() && device.IsValidState();
}

// The immediate-mode interface, and the software cursor over it, draw into the display without
// sRGB conversion.
void RepaintInterface(GfxDevice& device, int display)
{
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    InvokeGUIRepaintHook(display);
    DrawSoftwareCursor(display);
    device.SetSRGBWrite(sRGBWrite);
}

// Stereoscopic output gets the interface in both eyes' back buffers; the left one stays the target.
void RepaintInterfaceForEachEye(GfxDevice& device, int display, bool stereoscopic)
{
    RepaintInterface(device, display);
    if (!stereoscopic)
        return;
    device.SetStereoTarget(kStereoscopicRightEye);
    RepaintInterface(device, display);
    device.SetStereoTarget(kStereoscopicLeftEye);
}

// Display 0 is always drawn; without a screen manager it is the only one.
void RenderActiveDisplays(GfxDevice& device, ScreenManager* screen)
{
    const int displayCount = screen != nullptr ? std::max(1, screen->GetDisplayCount()) : 1;
    const bool stereoscopic = screen != nullptr && screen->IsStereoscopic();
    for (int display = 0; display < displayCount; ++display)
    {
        if (display != 0 && !screen->IsDisplayActive(display))
            continue;
        if (screen != nullptr)
            screen->PrepareDisplay(display);
        device.ActivateDisplay(display);
        if (RenderManager* cameras = GetRenderManager())
            cameras->RenderCameras(display);
        // Screen-space overlays, then the immediate-mode interface of the display and the cursor.
        InvokeDisplayOverlayHook(display);
        RepaintInterfaceForEachEye(device, display, stereoscopic);
    }
}

void PresentPendingFrameStep()
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (IsBatchmode() || device == nullptr)
        return;
    if (device->GetPresentOverride() == kPresentInNextIteration && IsFramePendingPresent())
        PlayerPresentFrame();
}

void ResetFrameStatsEarlyStep()
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (device != nullptr && device->GetPresentOverride() == kPresentInNextIteration)
        device->ResetFrameStats();
}

// The end of the device frame, and its present when the device presents in the same iteration or
// a screen change asked for it.
void PresentFrameStep()
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (!IsDrawing() || device == nullptr)
        return;
    const int presentOverride = device->GetPresentOverride();
    if (device->IsInsideFrame())
        device->EndFrame();
    if (presentOverride == kPresentInSameIteration ||
        (presentOverride == kPresentInNextIteration && ShouldPresentImmediately()))
        PlayerPresentFrame();
    SetPresentImmediately(false);
}

void ResetFrameStatsLateStep()
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (device != nullptr && device->GetPresentOverride() == kPresentInSameIteration)
        device->ResetFrameStats();
}

// Batch mode draws nothing, but what scripts queued for each camera still lasts one frame only.
void BatchModeCameraUpdateStep()
{
    if (!IsPlayerRenderingEnabled() || !IsBatchmode())
        return;
    if (RenderManager* manager = GetRenderManager())
        manager->ClearCameraIntermediateRenderers();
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
    // Cameras with a target texture first: the display's cameras may show what they drew.
    if (RenderManager* cameras = GetRenderManager())
        cameras->RenderOffscreenCameras();
    SetBackBufferAsRenderTarget();
    if (!device->IsInsideFrame())
        device->BeginFrame();
    ScreenManager* screen = GetScreenManagerPtr();
    RenderActiveDisplays(*device, screen);
    PlayerEndFrameRendering();
    if (screen != nullptr)
        screen->PrepareDisplay(0);
}

void PlayerEndFrameRendering()
{
    if (GfxDevice* device = GetCurrentGfxDevice())
    {
        device->EndAllGeometryJobs();
        // Otherwise the player loop's asynchronous-graphics step finishes the frame's jobs.
        if (device->ShouldFinishFrameOnMainThread())
        {
            if (device->IsNativeGraphicsJobs())
                device->SyncAsyncExecuteJobs();
            device->AdvanceDynamicGeometryBufferFrame(AdvanceMainThreadGeometryFrame());
        }
        SetBackBufferAsRenderTarget();
    }
    SetFramePendingPresent(true);
}

void PlayerPresentFrame()
{
    // A VR device that shows the frames itself keeps the frame waiting as it is.
    if (const VRModuleInterface* vr = GetVRModuleInterface(); vr != nullptr && vr->PresentsFrames())
        return;
    if (GfxDevice* device = GetCurrentGfxDevice())
    {
        device->SetInvertProjectionMatrix(false);
        device->PresentFrameForDisplay(kNoBlitPass);
    }
    SetFramePendingPresent(false);
}

void RegisterFrameRenderingSteps(PlayerLoopCallbacks& steps)
{
    steps.PresentPendingFrame = &PresentPendingFrameStep;
    steps.ResetFrameStatsEarly = &ResetFrameStatsEarlyStep;
    steps.RenderFrame = &PlayerRenderFrame;
    steps.BatchModeCameraUpdate = &BatchModeCameraUpdateStep;
    steps.PresentFrame = &PresentFrameStep;
    steps.ResetFrameStatsLate = &ResetFrameStatsLateStep;
}
