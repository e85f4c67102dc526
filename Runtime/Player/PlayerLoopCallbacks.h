#pragma once
// PlayerLoopCallbacks: the one global record of 128 function slots through which the engine's
// modules take part in every frame. The player loop (PlayerLoop.h) calls 112 of the slots as its
// steps in a fixed order, 12 are hooks that particular steps call, and 4 are never used. A module
// writes its function into its slot when it initialises and stores null again when it shuts down;
// an empty slot is skipped. Main thread only; the record is plain data without a lock.
//
// This header stands alone so that a module of any layer can write its slots without linking the
// player: the record is an inline variable, constant-initialised to all null before any static
// constructor runs. A slot's number is its position in the record and is frozen: the
// kPlayerLoopField constants name them, and the record's layout is checked against them.

#include <cstddef>

using PlayerLoopFunction = void (*)();
// The two per-display hooks get the index of the display being rendered.
using PlayerLoopDisplayFunction = void (*)(int displayIndex);

// X(number, name, type) for every slot, in slot order.
#define MOXEL_PLAYER_LOOP_FIELDS(X)                                                                    \
    X(0, UpdateTime, PlayerLoopFunction)                                                               \
    X(1, AsyncUploadTimeSlice, PlayerLoopFunction)                                                     \
    X(2, ClusterRendererSync, PlayerLoopFunction)                                                      \
    X(3, UpdateClusterInput, PlayerLoopFunction)                                                       \
    X(4, VRBeginFrame, PlayerLoopFunction)                                                             \
    X(5, UnusedSlot5, PlayerLoopFunction)                                                              \
    X(6, UnusedSlot6, PlayerLoopFunction)                                                              \
    X(7, NeverUsed7, PlayerLoopFunction)                                                               \
    X(8, EmptyStep7, PlayerLoopFunction)                                                               \
    X(9, UpdateConnectSession, PlayerLoopFunction)                                                     \
    X(10, UpdateCloudJobs, PlayerLoopFunction)                                                         \
    X(11, UpdateRemoteScreenBridge, PlayerLoopFunction)                                                \
    X(12, UpdateWebRequests, PlayerLoopFunction)                                                       \
    X(13, ExecuteMainThreadJobs, PlayerLoopFunction)                                                   \
    X(14, UpdateCursorInsideWindow, PlayerLoopFunction)                                                \
    X(15, UnusedSlot14, PlayerLoopFunction)                                                            \
    X(16, EmptyStep15, PlayerLoopFunction)                                                             \
    X(17, PresentPendingFrame, PlayerLoopFunction)                                                     \
    X(18, ResetFrameStatsEarly, PlayerLoopFunction)                                                    \
    X(19, UpdateWebStreams, PlayerLoopFunction)                                                        \
    X(20, UnusedSlot19, PlayerLoopFunction)                                                            \
    X(21, UpdatePreloading, PlayerLoopFunction)                                                        \
    X(22, UpdateRendererScene, PlayerLoopFunction)                                                     \
    X(23, CollectTemporaryRenderTextures, PlayerLoopFunction)                                          \
    X(24, UnusedSlot23, PlayerLoopFunction)                                                            \
    X(25, UpdateCanvases, PlayerLoopFunction)                                                          \
    X(26, ProcessInputAxes, PlayerLoopFunction)                                                        \
    X(27, UnusedSlot26, PlayerLoopFunction)                                                            \
    X(28, VRDeviceEarlyUpdate, PlayerLoopFunction)                                                     \
    X(29, ExecuteStartupDelayedCalls, PlayerLoopFunction)                                              \
    X(30, UnusedSlot29, PlayerLoopFunction)                                                            \
    X(31, UnusedSlot30, PlayerLoopFunction)                                                            \
    X(32, UnusedSlot31, PlayerLoopFunction)                                                            \
    X(33, DirectorEarlyUpdate, PlayerLoopFunction)                                                     \
    X(34, PhysicsTransformWriteback, PlayerLoopFunction)                                               \
    X(35, UnusedSlot34, PlayerLoopFunction)                                                            \
    X(36, UpdateSpriteAtlasManager, PlayerLoopFunction)                                                \
    X(37, EmptyFixedStep, PlayerLoopFunction)                                                          \
    X(38, DirectorFixedTime, PlayerLoopFunction)                                                       \
    X(39, AudioFixedUpdate, PlayerLoopFunction)                                                        \
    X(40, FixedUpdateBehaviours, PlayerLoopFunction)                                                   \
    X(41, DirectorStage0, PlayerLoopFunction)                                                          \
    X(42, LegacyAnimationFixed, PlayerLoopFunction)                                                    \
    X(43, VRDeviceFixedUpdate, PlayerLoopFunction)                                                     \
    X(44, PhysicsFixedUpdate, PlayerLoopFunction)                                                      \
    X(45, Physics2DFixedUpdate, PlayerLoopFunction)                                                    \
    X(46, DirectorStage1, PlayerLoopFunction)                                                          \
    X(47, ExecuteFixedDelayedCalls, PlayerLoopFunction)                                                \
    X(48, ExecuteSynchronizationContextTasks, PlayerLoopFunction)                                      \
    X(49, UnusedSlot49, PlayerLoopFunction)                                                            \
    X(50, UnusedSlot37, PlayerLoopFunction)                                                            \
    X(51, PhysicsInterpolation, PlayerLoopFunction)                                                    \
    X(52, Physics2DUpdate, PlayerLoopFunction)                                                         \
    X(53, SaveTextFieldInputFlag, PlayerLoopFunction)                                                  \
    X(54, ProcessGUIEvents, PlayerLoopFunction)                                                        \
    X(55, SendMouseEvents, PlayerLoopFunction)                                                         \
    X(56, NavMeshUpdate, PlayerLoopFunction)                                                           \
    X(57, WindUpdate, PlayerLoopFunction)                                                              \
    X(58, VideoUpdate, PlayerLoopFunction)                                                             \
    X(59, UnusedSlot54, PlayerLoopFunction)                                                            \
    X(60, UpdateBehaviours, PlayerLoopFunction)                                                        \
    X(61, DirectorStage2, PlayerLoopFunction)                                                          \
    X(62, ExecuteDynamicDelayedCalls, PlayerLoopFunction)                                              \
    X(63, NavMeshCarving, PlayerLoopFunction)                                                          \
    X(64, DirectorStage3, PlayerLoopFunction)                                                          \
    X(65, LegacyAnimationUpdate, PlayerLoopFunction)                                                   \
    X(66, DirectorStage4, PlayerLoopFunction)                                                          \
    X(67, DirectorLateUpdate, PlayerLoopFunction)                                                      \
    X(68, NetworkManagerUpdate, PlayerLoopFunction)                                                    \
    X(69, MasterServerUpdate, PlayerLoopFunction)                                                      \
    X(70, KestUpdate, PlayerLoopFunction)                                                              \
    X(71, FinishAsyncGraphicsWork, PlayerLoopFunction)                                                 \
    X(72, ParticleSystemBeginUpdateAll, PlayerLoopFunction)                                            \
    X(73, LateUpdateBehaviours, PlayerLoopFunction)                                                    \
    X(74, BeforeRenderHooks, PlayerLoopFunction)                                                       \
    X(75, UpdateCanvasesLate, PlayerLoopFunction)                                                      \
    X(76, CanvasPreRenderStep, PlayerLoopFunction)                                                     \
    X(77, AudioUpdate, PlayerLoopFunction)                                                             \
    X(78, VideoRenderUpdate, PlayerLoopFunction)                                                       \
    X(79, DirectorStage5, PlayerLoopFunction)                                                          \
    X(80, ExecuteDynamicDelayedCallsLate, PlayerLoopFunction)                                          \
    X(81, LegacyParticlesUpdate, PlayerLoopFunction)                                                   \
    X(82, ParticleSystemEndUpdateAll, PlayerLoopFunction)                                              \
    X(83, ProceduralMaterialsUpdate, PlayerLoopFunction)                                               \
    X(84, UpdateCustomRenderTextures, PlayerLoopFunction)                                              \
    X(85, UpdateAllRenderers, PlayerLoopFunction)                                                      \
    X(86, RealtimeGIUpdate, PlayerLoopFunction)                                                        \
    X(87, SkinningUpdate, PlayerLoopFunction)                                                          \
    X(88, UnusedSlot87, PlayerLoopFunction)                                                            \
    X(89, SpriteRenderDataUpdate, PlayerLoopFunction)                                                  \
    X(90, UpdateVideoTextures, PlayerLoopFunction)                                                     \
    X(91, DirectorStage6, PlayerLoopFunction)                                                          \
    X(92, UnusedSlot92, PlayerLoopFunction)                                                            \
    X(93, CanvasOverlayHooks, PlayerLoopFunction)                                                      \
    X(94, RenderFrame, PlayerLoopFunction)                                                             \
    X(95, BatchModeCameraUpdate, PlayerLoopFunction)                                                   \
    X(96, ExecuteEndOfFrameDelayedCalls, PlayerLoopFunction)                                           \
    X(97, CaptureScreenshot, PlayerLoopFunction)                                                       \
    X(98, PresentFrame, PlayerLoopFunction)                                                            \
    X(99, ClearFrameRenderers, PlayerLoopFunction)                                                     \
    X(100, VRAfterPresentHook, PlayerLoopFunction)                                                     \
    X(101, UpdateScreenManager, PlayerLoopFunction)                                                    \
    X(102, ClearInputFrameState, PlayerLoopFunction)                                                   \
    X(103, SwapInputEventQueue, PlayerLoopFunction)                                                    \
    X(104, ShaderDeferredWork, PlayerLoopFunction)                                                     \
    X(105, ResetInputOnTextFieldChange, PlayerLoopFunction)                                            \
    X(106, UnusedSlot107, PlayerLoopFunction)                                                          \
    X(107, UnusedSlot108, PlayerLoopFunction)                                                          \
    X(108, MemoryFrameMaintenance, PlayerLoopFunction)                                                 \
    X(109, UnusedSlot110, PlayerLoopFunction)                                                          \
    X(110, ResetFrameStatsLate, PlayerLoopFunction)                                                    \
    X(111, VRAfterPresent, PlayerLoopFunction)                                                         \
    X(112, ClothBeginSimulation, PlayerLoopFunction)                                                   \
    X(113, ClothCompleteSimulation, PlayerLoopFunction)                                                \
    X(114, NeverUsed114, PlayerLoopFunction)                                                           \
    X(115, CanvasCameraSpaceHook, PlayerLoopFunction)                                                  \
    X(116, CanvasWillRenderHook, PlayerLoopFunction)                                                   \
    X(117, CanvasOverlayPrepareHookA, PlayerLoopFunction)                                              \
    X(118, CanvasOverlayPrepareHookB, PlayerLoopFunction)                                              \
    X(119, RenderDisplayOverlayHook, PlayerLoopDisplayFunction)                                        \
    X(120, GUIRepaintHook, PlayerLoopDisplayFunction)                                                  \
    X(121, VRBeforeRenderHook, PlayerLoopFunction)                                                     \
    X(122, VREndOfFrameHook, PlayerLoopFunction)                                                       \
    X(123, UnusedBeforeRenderHook, PlayerLoopFunction)                                                 \
    X(124, InvokeOnBeforeRenderHook, PlayerLoopFunction)                                               \
    X(125, FontCacheCleanupHook, PlayerLoopFunction)                                                   \
    X(126, NeverUsed126, PlayerLoopFunction)                                                           \
    X(127, NeverUsed127, PlayerLoopFunction)

// The frozen slot numbers: kPlayerLoopField<name>.
enum PlayerLoopField : int
{
#define MOXEL_PLAYER_LOOP_FIELD_NUMBER(number, name, type) kPlayerLoopField##name = number,
    MOXEL_PLAYER_LOOP_FIELDS(MOXEL_PLAYER_LOOP_FIELD_NUMBER)
#undef MOXEL_PLAYER_LOOP_FIELD_NUMBER
        kPlayerLoopFieldCount = 128,
};

struct PlayerLoopCallbacks
{
#define MOXEL_PLAYER_LOOP_FIELD_MEMBER(number, name, type) type name = nullptr;
    MOXEL_PLAYER_LOOP_FIELDS(MOXEL_PLAYER_LOOP_FIELD_MEMBER)
#undef MOXEL_PLAYER_LOOP_FIELD_MEMBER
};

static_assert(sizeof(PlayerLoopCallbacks) == kPlayerLoopFieldCount * sizeof(PlayerLoopFunction),
              "one pointer per slot, nothing else");
#define MOXEL_PLAYER_LOOP_FIELD_CHECK(number, name, type)                                              \
    static_assert(offsetof(PlayerLoopCallbacks, name) == number * sizeof(PlayerLoopFunction),          \
                  "slot " #name " moved from its number");
MOXEL_PLAYER_LOOP_FIELDS(MOXEL_PLAYER_LOOP_FIELD_CHECK)
#undef MOXEL_PLAYER_LOOP_FIELD_CHECK

inline constinit PlayerLoopCallbacks gPlayerLoopCallbacks{};

inline PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return gPlayerLoopCallbacks;
}

// The fixed-step block of the loop asks this before each round: true when one fixed step is due,
// in which case the time manager has advanced its fixed clock by one fixed delta time and made the
// fixed-step time values current; the false answer that ends the block has restored the frame's
// values. The time module installs it when it initialises and clears it when it shuts down;
// without one no fixed step runs.
using PlayerLoopFixedStepQuery = bool (*)();
inline constinit PlayerLoopFixedStepQuery gPlayerLoopStepFixedTime = nullptr;

inline void SetPlayerLoopFixedStepQuery(PlayerLoopFixedStepQuery query)
{
    gPlayerLoopStepFixedTime = query;
}
