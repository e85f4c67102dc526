#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The slot is read at the moment of the call, so a step that fills or clears a later slot is seen
// in the same frame.
inline void Call(PlayerLoopFunction step)
{
    if (step != nullptr)
        step();
}

// Steps 0 to 35. The call order differs from the slot order in a few places.
void RunStepsBeforeFixedBlock(const PlayerLoopCallbacks& s)
{
    Call(s.UpdateTime);
    Call(s.AsyncUploadTimeSlice);
    Call(s.UpdateClusterInput);
    Call(s.ClusterRendererSync);
    Call(s.VRBeginFrame);
    Call(s.UnusedSlot5);
    Call(s.UnusedSlot6);
    Call(s.EmptyStep7);
    Call(s.UpdateConnectSession);
    Call(s.UpdateCloudJobs);
    Call(s.UpdateRemoteScreenBridge);
    Call(s.UpdateWebRequests);
    Call(s.ExecuteMainThreadJobs);
    Call(s.UpdateCursorInsideWindow);
    Call(s.UnusedSlot14);
    Call(s.EmptyStep15);
    Call(s.PresentPendingFrame);
    Call(s.ResetFrameStatsEarly);
    Call(s.UpdateWebStreams);
    Call(s.UnusedSlot19);
    Call(s.UpdatePreloading);
    Call(s.UpdateRendererScene);
    Call(s.CollectTemporaryRenderTextures);
    Call(s.UnusedSlot23);
    Call(s.UpdateCanvases);
    Call(s.ProcessInputAxes);
    Call(s.UnusedSlot26);
    Call(s.VRDeviceEarlyUpdate);
    Call(s.ExecuteStartupDelayedCalls);
    Call(s.UnusedSlot29);
    Call(s.UnusedSlot30);
    Call(s.UnusedSlot31);
    Call(s.DirectorEarlyUpdate);
    Call(s.PhysicsTransformWriteback);
    Call(s.UnusedSlot34);
    Call(s.UpdateSpriteAtlasManager);
}

// Steps 36 to 49, once per due fixed step.
void RunFixedSteps(const PlayerLoopCallbacks& s)
{
    Call(s.EmptyFixedStep);
    Call(s.UnusedSlot37);
    Call(s.DirectorFixedTime);
    Call(s.AudioFixedUpdate);
    Call(s.FixedUpdateBehaviours);
    Call(s.DirectorStage0);
    Call(s.LegacyAnimationFixed);
    Call(s.VRDeviceFixedUpdate);
    Call(s.PhysicsFixedUpdate);
    Call(s.Physics2DFixedUpdate);
    Call(s.DirectorStage1);
    Call(s.ExecuteFixedDelayedCalls);
    Call(s.ExecuteSynchronizationContextTasks);
    Call(s.UnusedSlot49);
}

// Steps 50 to 111.
void RunStepsAfterFixedBlock(const PlayerLoopCallbacks& s)
{
    Call(s.PhysicsInterpolation);
    Call(s.Physics2DUpdate);
    Call(s.SaveTextFieldInputFlag);
    Call(s.ProcessGUIEvents);
    Call(s.UnusedSlot54);
    Call(s.SendMouseEvents);
    Call(s.NavMeshUpdate);
    Call(s.WindUpdate);
    Call(s.VideoUpdate);
    Call(s.UpdateBehaviours);
    Call(s.DirectorStage2);
    Call(s.ExecuteDynamicDelayedCalls);
    Call(s.NavMeshCarving);
    Call(s.DirectorStage3);
    Call(s.LegacyAnimationUpdate);
    Call(s.DirectorStage4);
    Call(s.DirectorLateUpdate);
    Call(s.NetworkManagerUpdate);
    Call(s.MasterServerUpdate);
    Call(s.KestUpdate);
    Call(s.FinishAsyncGraphicsWork);
    Call(s.ParticleSystemBeginUpdateAll);
    Call(s.LateUpdateBehaviours);
    Call(s.BeforeRenderHooks);
    Call(s.DirectorStage5);
    Call(s.ExecuteDynamicDelayedCallsLate);
    Call(s.ClothBeginSimulation);
    Call(s.UpdateCanvasesLate);
    Call(s.CanvasPreRenderStep);
    Call(s.AudioUpdate);
    Call(s.LegacyParticlesUpdate);
    Call(s.ParticleSystemEndUpdateAll);
    Call(s.ProceduralMaterialsUpdate);
    Call(s.UpdateCustomRenderTextures);
    Call(s.UpdateAllRenderers);
    Call(s.RealtimeGIUpdate);
    Call(s.SkinningUpdate);
    Call(s.UnusedSlot87);
    Call(s.SpriteRenderDataUpdate);
    Call(s.UpdateVideoTextures);
    Call(s.VideoRenderUpdate);
    Call(s.DirectorStage6);
    Call(s.UnusedSlot92);
    Call(s.CanvasOverlayHooks);
    Call(s.ClothCompleteSimulation);
    Call(s.RenderFrame);
    Call(s.BatchModeCameraUpdate);
    Call(s.ExecuteEndOfFrameDelayedCalls);
    Call(s.CaptureScreenshot);
    Call(s.PresentFrame);
    Call(s.ClearFrameRenderers);
    Call(s.VRAfterPresent);
    Call(s.UpdateScreenManager);
    Call(s.ClearInputFrameState);
    Call(s.SwapInputEventQueue);
    Call(s.ShaderDeferredWork);
    Call(s.ResetInputOnTextFieldChange);
    Call(s.UnusedSlot107);
    Call(s.UnusedSlot108);
    Call(s.MemoryFrameMaintenance);
    Call(s.UnusedSlot110);
    Call(s.ResetFrameStatsLate);
}

bool IsFixedStepDue()
{
    const PlayerLoopFixedStepQuery query = gPlayerLoopStepFixedTime;
    return query != nullptr && query();
}
} // namespace

void PlayerLoop()
{
    if (IsInsidePlayerLoop())
    {
        ErrorString("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                    "recursively. Please contact Customer Support with a sample project so that we can "
                    "reproduce the problem and troubleshoot it.");
        return;
    }
    PlayerLoopStateDetail::gInsidePlayerLoop = true;
    PlayerLoopStateDetail::gWorldPlayingThisFrame = IsWorldPlaying();

    const PlayerLoopCallbacks& steps = GetPlayerLoopCallbacks();
    RunStepsBeforeFixedBlock(steps);
    // The time manager bounds the rounds: it lets the fixed clock catch up with the frame clock by
    // at most its maximum allowed timestep.
    while (IsFixedStepDue())
        RunFixedSteps(steps);
    RunStepsAfterFixedBlock(steps);

    PlayerLoopStateDetail::gInsidePlayerLoop = false;
}
