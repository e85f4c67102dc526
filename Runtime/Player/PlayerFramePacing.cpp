#include "Runtime/Player/PlayerFramePacing.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Renderers/RendererUpdateManager.h"
#include "Runtime/Time/TimeManager.h"
#include "Runtime/Time/TimePlayerLoop.h"
#include "Runtime/VR/VRModuleInterface.h"

namespace
{
// What a screen that reports no refresh rate is taken to run at.
constexpr int kDefaultRefreshRate = 60;

PlayerFramePacingInputs ReadPacingInputs()
{
    PlayerFramePacingInputs inputs;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        inputs.vSyncCount = quality->GetCurrent().vSyncCount;
    if (const GraphicsCaps* caps = GetGraphicsCaps())
        inputs.deviceMaxVSyncCount = caps->maxVSyncCount;
    if (ScreenManager* screen = GetScreenManagerPtr())
        inputs.refreshRate = screen->GetDisplayResolution().refreshRate;
    inputs.targetFrameRate = GetTargetFrameRate();
    if (const VRModuleInterface* vr = GetVRModuleInterface())
    {
        inputs.vrDevicePresent = true;
        inputs.vrPacesFrames = vr->PacesFrames();
    }
    return inputs;
}
} // namespace

float ChoosePlayerFramePacingRate(const PlayerFramePacingInputs& inputs)
{
    const int refresh = inputs.refreshRate > 0 ? inputs.refreshRate : kDefaultRefreshRate;
    if (inputs.vrDevicePresent)
    {
        // The headset's compositor, not the window, shows the frames: no device vSync to lean on,
        // and no rate floor without a target.
        if (inputs.vrPacesFrames)
            return 0.0f;
        const int rate = inputs.vSyncCount > 0 ? refresh / inputs.vSyncCount : inputs.targetFrameRate;
        return rate <= 0 ? 0.0f : ChooseFramePacingRate(rate);
    }
    if (inputs.vSyncCount == 0)
        return ChooseFramePacingRate(inputs.targetFrameRate);
    if (inputs.deviceMaxVSyncCount >= inputs.vSyncCount)
        return 0.0f;
    if (inputs.vSyncCount < 0)
        return ChooseFramePacingRate(inputs.targetFrameRate);
    return ChooseFramePacingRate(refresh / inputs.vSyncCount);
}

void PlayerUpdateTime()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr || IsFollowingClusterMaster())
        return;
    time->WaitForTargetFrameRate(ChoosePlayerFramePacingRate(ReadPacingInputs()));
    // Before the clock moves on: what the cameras rendered with becomes the previous frame's.
    RenderManager* cameras = GetRenderManager();
    if (cameras != nullptr && cameras->AnyCameraUsesMotionVectors())
    {
        GetRendererUpdateManager().IncrementMotionVectorFrame();
        cameras->StorePreviousViewProjections();
    }
    time->Update();
}
