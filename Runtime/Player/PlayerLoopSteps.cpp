#include "Runtime/Player/PlayerLoopSteps.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/EngineManagedCalls.h"
#include "Runtime/Player/PlayerFramePacing.h"
#include "Runtime/Player/PlayerFrameRendering.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/QualitySettings.h"

namespace
{
void EmptyStep() {}

// The data may ship without delayed calls: their manager is then absent, which is no error.
void RunDelayedCalls(std::int32_t mode)
{
    if (auto* calls = GetManagerOfTypeFromContext<DelayedCallManager>(kDelayedCallManagerIndex))
        calls->Update(mode);
}

// Queued texture and mesh uploads get the active quality level's time slice and buffer.
void AsyncUploadTimeSlice()
{
    GfxDevice* device = GetCurrentGfxDevice();
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (device == nullptr || quality == nullptr)
        return;
    const QualitySetting& level = quality->GetCurrent();
    device->AsyncResourceUpload(level.asyncUploadTimeSlice, level.asyncUploadBufferSize, 0);
}

void ExecuteMainThreadJobs()
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ExecuteMainThreadJobs();
}

void ExecuteStartupDelayedCalls()
{
    RunDelayedCalls(DelayedCallManager::kRunAtStartup);
}

void RunBehaviours(BehaviourManager* manager)
{
    if (manager != nullptr)
        manager->Update();
}

void FixedUpdateBehaviours()
{
    if (IsWorldPlayingThisFrame())
        RunBehaviours(GetFixedBehaviourManager());
}

void ExecuteFixedDelayedCalls()
{
    if (IsWorldPlayingThisFrame())
        RunDelayedCalls(DelayedCallManager::kRunInFixedStep);
}

// Continuations that managed tasks posted to the main thread's synchronization context.
void ExecuteSynchronizationContextTasks()
{
    CallEngineHelper(&CommonScriptingClasses::synchronizationContextExecuteTasks);
}

// Games whose scripts have no mouse callbacks skip the managed raycasts.
void SendMouseEvents()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (IsWorldPlayingThisFrame() && build != nullptr && build->usesOnMouseEvents)
        InvokeSendMouseEvents();
}

void UpdateBehaviours()
{
    RunBehaviours(GetBehaviourManager());
}

void ExecuteDynamicDelayedCalls()
{
    RunDelayedCalls(DelayedCallManager::kRunInFrame);
}

// The legacy networking managers, where the game's data has them.
void NetworkUpdate(int managerIndex)
{
    if (!IsWorldPlayingThisFrame())
        return;
    if (GameManager* manager = GetManagerOfTypeFromContext<GameManager>(managerIndex))
        manager->NetworkUpdate();
}

void NetworkManagerUpdate()
{
    NetworkUpdate(kNetworkManagerIndex);
}

void MasterServerUpdate()
{
    NetworkUpdate(kMasterServerInterfaceIndex);
}

void LateUpdateBehaviours()
{
    RunBehaviours(GetLateBehaviourManager());
}

void ExecuteEndOfFrameDelayedCalls()
{
    if (!IsPlayerRenderingEnabled())
        return;
    RunDelayedCalls(DelayedCallManager::kRunAtEndOfFrame);
    InvokeVREndOfFrameHook();
}

void MemoryFrameMaintenance()
{
    GetMemoryManager().FrameMaintenance(false);
}

// Application.onBeforeRender's listeners, once the frame's updates are done.
void InvokeOnBeforeRender()
{
    CallEngineHelper(&CommonScriptingClasses::applicationInvokeOnBeforeRender);
}
} // namespace

void InvokeSendMouseEvents()
{
    // 1: cameras that draw into render textures take no mouse events.
    CallEngineHelper(&CommonScriptingClasses::sendMouseEventsDoSendMouseEvents, 1);
}

void RegisterPlayerLoopCallbacks()
{
    PlayerLoopCallbacks& steps = GetPlayerLoopCallbacks();
    steps.UpdateTime = &PlayerUpdateTime;
    steps.AsyncUploadTimeSlice = &AsyncUploadTimeSlice;
    steps.EmptyStep7 = &EmptyStep;
    steps.ExecuteMainThreadJobs = &ExecuteMainThreadJobs;
    steps.EmptyStep15 = &EmptyStep;
    steps.ExecuteStartupDelayedCalls = &ExecuteStartupDelayedCalls;
    steps.EmptyFixedStep = &EmptyStep;
    steps.FixedUpdateBehaviours = &FixedUpdateBehaviours;
    steps.ExecuteFixedDelayedCalls = &ExecuteFixedDelayedCalls;
    steps.ExecuteSynchronizationContextTasks = &ExecuteSynchronizationContextTasks;
    steps.SendMouseEvents = &SendMouseEvents;
    steps.UpdateBehaviours = &UpdateBehaviours;
    steps.ExecuteDynamicDelayedCalls = &ExecuteDynamicDelayedCalls;
    steps.NetworkManagerUpdate = &NetworkManagerUpdate;
    steps.MasterServerUpdate = &MasterServerUpdate;
    steps.LateUpdateBehaviours = &LateUpdateBehaviours;
    steps.ExecuteDynamicDelayedCallsLate = &ExecuteDynamicDelayedCalls;
    steps.ExecuteEndOfFrameDelayedCalls = &ExecuteEndOfFrameDelayedCalls;
    steps.MemoryFrameMaintenance = &MemoryFrameMaintenance;
    steps.InvokeOnBeforeRenderHook = &InvokeOnBeforeRender;
    RegisterFrameRenderingSteps(steps);
    RegisterPlayerLoopHookSteps(steps);
}
