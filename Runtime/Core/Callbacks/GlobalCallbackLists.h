#pragma once
// The engine-wide event lists: one CallbackArray per engine event, in a fixed order (a list's
// index is its position). Modules register into a list in their initialisation and unregister in
// their clean-up; the event's owner fires the list at its fixed point. The single object is
// constant-initialised before any static constructor runs and is never destroyed.

#include <cstdint>

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"

// Argument types of the owners' events; their definitions belong to the owning subsystems.
class Camera;
class GameObject;
class LoadedObjectAwakeQueue;
struct MonoScriptCache;
class UnusedAssetReferenceVisitor;
struct CullingContext;
struct CullingOutput;
struct CullingParameters;
struct LightProbeProxyVolumeOutput;
class RuntimeScene;

constexpr int kRendererTypeCount = 11;

struct GlobalCallbackLists
{
    CallbackArray<> sceneLoadCompleted;                                        // 0
    CallbackArray<> scriptReloadCompleted;                                     // 1
    CallbackArray<int> sceneUnloaded;                                          // 2: scene handle
    CallbackArray<> previousScenesUnloaded;                                    // 3
    CallbackArray<> preloadOperationStarting;                                  // 4
    CallbackArray<int, LoadedObjectAwakeQueue&, int> sceneObjectsLoaded;       // 5: handle, objects, mode
    CallbackArray<int, LoadedObjectAwakeQueue&, int> sceneObjectsAwakened;     // 6: handle, objects, mode
    CallbackArray<GameObject&> rootAttachedToScene;                            // 7
    CallbackArray<UnusedAssetReferenceVisitor&> unusedAssetsFound;             // 8
    CallbackArray<MonoScriptCache&> scriptCacheCreated;                        // 9
    CallbackArray<> levelLoadFinishing;                                        // 10
    CallbackArray<> dormant11;                                                 // 11
    CallbackArray<> engineInitializedNoGraphics;                               // 12
    CallbackArray<> graphicsDeviceCreated;                                     // 13
    CallbackArray<> engineGraphicsInitialized;                                 // 14
    CallbackArray<> playerGraphicsInitialized;                                 // 15
    CallbackArray<> graphicsCapsInitialized;                                   // 16
    CallbackArray<std::uint32_t, std::uint32_t, bool> screenResolutionChanged; // 17: width, height, full
    CallbackArray<> beforeDestroyGameObjects;                                  // 18
    CallbackArray<> afterDestroyGameObjects;                                   // 19
    CallbackArray<> afterDestroyAllObjects;                                    // 20
    CallbackArray<> dormant21;                                                 // 21
    CallbackArray<> dormant22;                                                 // 22
    CallbackArray<> dormant23;                                                 // 23
    CallbackArray<> scriptDomainReloaded;                                      // 24
    CallbackArray<> dormant25;                                                 // 25
    CallbackArray<> dormant26;                                                 // 26
    CallbackArray<> audioConfigurationChanged;                                 // 27
    CallbackArray<std::uint32_t, std::int64_t, std::int64_t> playerSessionStateChanged; // 28: state, id, time
    CallbackArray<bool> playerPauseChanged;                                             // 29: paused
    CallbackArray<> pausedFrame;                                                        // 30
    CallbackArray<> lowMemory;                                                          // 31
    CallbackArray<> beforeShutdown;                                                     // 32
    CallbackArray<> dormant33;                                                          // 33
    CallbackArray<> dormant34;                                                          // 34
    CallbackArray<> dormant35;                                                          // 35
    CallbackArray<> dormant36;                                                          // 36
    CallbackArray<> exitPlayMode;                                                       // 37
    CallbackArray<> beforeFirstSceneLoad;                                               // 38
    CallbackArray<Camera&> cameraRenderStarting;                                        // 39
    CallbackArray<Camera&> cameraRenderRequested;                                       // 40
    CallbackArray<CullingParameters&, CullingOutput&> sceneCullingDone;                 // 41
    // 42 to 52, indexed by renderer type: visible node indices, their count, camera, context.
    CallbackArray<const int*, int, Camera*, CullingContext&> rendererTypeCulled[kRendererTypeCount];
    // 53: every log entry, from any thread: (record, log type, on the main thread).
    ThreadSafeCallbackArray<const LogMessageRecord&, int, bool> logMessage;
    CallbackArray<RuntimeScene*, RuntimeScene*> activeSceneChanged; // 54: previous, new
    CallbackArray<RuntimeScene*, RuntimeScene*> scenesMerged;       // 55: source, destination
    // 56: culling context, culling output, output record, running count of the kind, kind.
    CallbackArray<CullingContext&, CullingOutput&, LightProbeProxyVolumeOutput&, std::uint32_t&, int>
        lightProbeProxyVolumeUpdate;
    CallbackArray<> lightProbesChanged;     // 57
    CallbackArray<bool> loadingProgressed;  // 58: work pending
    CallbackArray<int> graphicsDeviceEvent; // 59: device event type
};

GlobalCallbackLists& GetGlobalCallbackLists();

// Registration into graphicsDeviceEvent through plain function pointers, as handed to native
// plugins by the plugin interface.
bool RegisterGraphicsDeviceEventCallback(void (*callback)(int eventType));
void UnregisterGraphicsDeviceEventCallback(void (*callback)(int eventType));
