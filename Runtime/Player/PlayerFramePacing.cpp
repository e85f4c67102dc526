#include "Runtime/Player/PlayerFramePacing.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Time/TimeManager.h"
#include "Runtime/Time/TimePlayerLoop.h"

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
    return inputs;
}
} // namespace

float ChoosePlayerFramePacingRate(const PlayerFramePacingInputs& inputs)
{
    if (inputs.vSyncCount == 0)
        return ChooseFramePacingRate(inputs.targetFrameRate);
    if (inputs.deviceMaxVSyncCount >= inputs.vSyncCount)
        return 0.0f;
    if (inputs.vSyncCount < 0)
        return ChooseFramePacingRate(inputs.targetFrameRate);
    const int refresh = inputs.refreshRate > 0 ? inputs.refreshRate : kDefaultRefreshRate;
    return ChooseFramePacingRate(refresh / inputs.vSyncCount);
}

void PlayerUpdateTime()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    time->WaitForTargetFrameRate(ChoosePlayerFramePacingRate(ReadPacingInputs()));
    time->Update();
}
