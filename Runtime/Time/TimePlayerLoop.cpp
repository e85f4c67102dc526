#include "Runtime/Time/TimePlayerLoop.h"

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Input/ClusterRendererModuleInterface.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Time/TimeManager.h"

namespace
{
// Without a target the loop is still held to this many frames per second.
constexpr int kMaximumFrameRate = 1000;

GameClockReadings ReadTimeManagerClocks()
{
    GameClockReadings clocks;
    if (const TimeManager* time = GetTimeManagerPtr())
    {
        clocks.fixedTime = time->GetFixedTime();
        clocks.frameTime = time->GetFrameTime();
        clocks.curTime = time->GetCurTime();
        clocks.frameCount = time->GetFrameCount();
    }
    return clocks;
}
} // namespace

float ChooseFramePacingRate(int targetFrameRate)
{
    if (targetFrameRate <= 0 || targetFrameRate > kMaximumFrameRate)
        return static_cast<float>(kMaximumFrameRate);
    return static_cast<float>(targetFrameRate);
}

bool IsFollowingClusterMaster()
{
    ClusterRendererModuleInterface* cluster = GetClusterRendererModuleInterface();
    return cluster != nullptr && !cluster->IsMasterOfCluster() && !cluster->IsDisconnected();
}

void UpdateTimeStep()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr || IsFollowingClusterMaster())
        return;
    time->WaitForTargetFrameRate(ChooseFramePacingRate(GetTargetFrameRate()));
    time->Update();
}

bool StepFixedTimeQuery()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr && time->StepFixedTime();
}

void InstallTimePlayerLoopSteps()
{
    GetPlayerLoopCallbacks().UpdateTime = &UpdateTimeStep;
    SetPlayerLoopFixedStepQuery(&StepFixedTimeQuery);
    SetGameClockReader(&ReadTimeManagerClocks);
}

void RemoveTimePlayerLoopSteps()
{
    SetGameClockReader(nullptr);
    SetPlayerLoopFixedStepQuery(nullptr);
    GetPlayerLoopCallbacks().UpdateTime = nullptr;
}
