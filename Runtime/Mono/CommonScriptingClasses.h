#pragma once
// The engine assembly's classes and helper methods that engine code calls into or compares with,
// looked up once per scripting domain in "MoxelEngine.dll" and kept in one process-wide table.
// The table is built by the first GetCommonScriptingClasses, which also registers its builder and
// its free function as domain callbacks (once per process), so that every later domain load
// builds it again and every unload frees it. An entry that is missing stays null: required ones
// are reported while the table is built ("Unable to find type [%s]%s.%s", "Unable to find method
// %s in [%s]%s.%s"), optional ones are not. Main thread: built and freed during domain load and
// unload, read by engine code and script callbacks.

#include "Runtime/Mono/ScriptingMethods.h"

struct CommonScriptingClasses
{
    // MoxelEngine: required classes.
    ScriptingClassPtr animationCurve = nullptr;
    ScriptingClassPtr assemblyIsEditorAssembly = nullptr;
    ScriptingClassPtr assetBundleCreateRequest = nullptr;
    ScriptingClassPtr assetBundleRequest = nullptr;
    ScriptingClassPtr asyncOperation = nullptr;
    ScriptingClassPtr bitStream = nullptr;
    ScriptingClassPtr component = nullptr;
    ScriptingClassPtr contextMenu = nullptr;
    ScriptingClassPtr coroutine = nullptr;
    ScriptingClassPtr failedToLoadScriptObject = nullptr;
    ScriptingClassPtr gradient = nullptr;
    ScriptingClassPtr hostData = nullptr;
    ScriptingClassPtr iSerializationCallbackReceiver = nullptr;
    ScriptingClassPtr keyframe = nullptr;
    ScriptingClassPtr monoBehaviour = nullptr;
    ScriptingClassPtr networkMessageInfo = nullptr;
    ScriptingClassPtr networkPlayer = nullptr;
    ScriptingClassPtr networkViewID = nullptr;
    ScriptingClassPtr object = nullptr;
    ScriptingClassPtr preferBinarySerialization = nullptr;
    ScriptingClassPtr resourceRequest = nullptr;
    ScriptingClassPtr rpc = nullptr;
    ScriptingClassPtr scriptableObject = nullptr;
    ScriptingClassPtr serializeField = nullptr;
    ScriptingClassPtr serializePrivateVariables = nullptr;
    ScriptingClassPtr setupCoroutine = nullptr;
    ScriptingClassPtr moxelException = nullptr;
    ScriptingClassPtr waitForEndOfFrame = nullptr;
    ScriptingClassPtr waitForFixedUpdate = nullptr;
    ScriptingClassPtr waitForSeconds = nullptr;

    // MoxelEngine: optional classes.
    ScriptingClassPtr androidJNIHelperInternal = nullptr; // "_AndroidJNIHelper"
    ScriptingClassPtr androidJNIHelper = nullptr;
    ScriptingClassPtr atomicSafetyHandle = nullptr;
    ScriptingClassPtr behaviour = nullptr;
    ScriptingClassPtr boneWeight = nullptr;
    ScriptingClassPtr bounds = nullptr;
    ScriptingClassPtr cachedAssetBundle = nullptr;
    ScriptingClassPtr cacheIndex = nullptr;
    ScriptingClassPtr camera = nullptr;
    ScriptingClassPtr color = nullptr;
    ScriptingClassPtr color32 = nullptr;
    ScriptingClassPtr customRenderTexture = nullptr;
    ScriptingClassPtr customRenderTextureUpdateZone = nullptr;
    ScriptingClassPtr defaultExecutionOrder = nullptr;
    ScriptingClassPtr diagnosticSwitch = nullptr;
    ScriptingClassPtr display = nullptr;
    ScriptingClassPtr exposedReference = nullptr; // "ExposedReference`1"
    ScriptingClassPtr gradientAlphaKey = nullptr;
    ScriptingClassPtr gradientColorKey = nullptr;
    ScriptingClassPtr hash128 = nullptr;
    ScriptingClassPtr helpURLAttribute = nullptr;
    ScriptingClassPtr hideInInspector = nullptr;
    ScriptingClassPtr imageEffectOpaque = nullptr;
    ScriptingClassPtr imageEffectTransformsToLDR = nullptr;
    ScriptingClassPtr layerMask = nullptr;
    ScriptingClassPtr lightmapData = nullptr;
    ScriptingClassPtr lod = nullptr;
    ScriptingClassPtr matrix4x4 = nullptr;
    ScriptingClassPtr plane = nullptr;
    ScriptingClassPtr proceduralPropertyDescription = nullptr;
    ScriptingClassPtr propertyName = nullptr;
    ScriptingClassPtr quaternion = nullptr;
    ScriptingClassPtr rect = nullptr;
    ScriptingClassPtr rectOffset = nullptr;
    ScriptingClassPtr renderTexture = nullptr;
    ScriptingClassPtr resolution = nullptr;
    ScriptingClassPtr texture = nullptr;
    ScriptingClassPtr trackedReference = nullptr;
    ScriptingClassPtr vector2 = nullptr;
    ScriptingClassPtr vector3 = nullptr;
    ScriptingClassPtr vector4 = nullptr;
    ScriptingClassPtr yieldInstruction = nullptr;

    // MoxelEngine: required methods.
    ScriptingMethodHandle applicationCallLogCallback;
    ScriptingMethodHandle applicationCallLowMemory;
    ScriptingMethodHandle applicationInvokeOnBeforeRender;
    ScriptingMethodHandle attributeHelperCheckIsEditorScript;
    ScriptingMethodHandle attributeHelperGetDefaultExecutionOrderFor;
    ScriptingMethodHandle attributeHelperGetParentTypeDisallowingMultipleInclusion;
    ScriptingMethodHandle attributeHelperGetRequiredComponents;
    ScriptingMethodHandle cameraFireOnPostRender;
    ScriptingMethodHandle cameraFireOnPreCull;
    ScriptingMethodHandle cameraFireOnPreRender;
    ScriptingMethodHandle classLibraryInitializerInit;
    ScriptingMethodHandle cullingGroupSendEvents;
    ScriptingMethodHandle displayFireDisplaysUpdated;
    ScriptingMethodHandle displayRecreateDisplayList;
    ScriptingMethodHandle rectTransformSendReapplyDrivenProperties;
    ScriptingMethodHandle sendMouseEventsDoSendMouseEvents;
    ScriptingMethodHandle sendMouseEventsSetMouseMoved;
    ScriptingMethodHandle setupCoroutineInvokeMember;
    ScriptingMethodHandle setupCoroutineInvokeMoveNext;
    ScriptingMethodHandle stackTraceUtilityExtractStackTrace;
    ScriptingMethodHandle stackTraceUtilityPostprocessStacktrace;
    ScriptingMethodHandle stackTraceUtilityExtractStringFromExceptionInternal;
    ScriptingMethodHandle stackTraceUtilitySetProjectFolder;
    ScriptingMethodHandle synchronizationContextExecuteTasks;
    ScriptingMethodHandle synchronizationContextInitializeSynchronizationContext;

    // MoxelEngine: optional methods.
    ScriptingMethodHandle diagnosticSwitchAppendDiagnosticSwitchToList;
    ScriptingMethodHandle enumInfoCreateEnumInfoFromNativeEnum;
    ScriptingMethodHandle serializationCallbackReceiverOnAfterDeserialize;
    ScriptingMethodHandle serializationCallbackReceiverOnBeforeSerialize;

    // MoxelEngine.Collections.
    ScriptingClassPtr allocator = nullptr;
    ScriptingClassPtr deallocateOnJobCompletionAttribute = nullptr;
    ScriptingClassPtr nativeContainerAttribute = nullptr;
    ScriptingClassPtr nativeContainerSupportsAtomicWriteAttribute = nullptr;
    ScriptingClassPtr nativeContainerSupportsMinMaxWriteRestrictionAttribute = nullptr;
    ScriptingClassPtr readOnlyAttribute = nullptr;
    ScriptingClassPtr readWriteAttribute = nullptr;
    ScriptingClassPtr writeOnlyAttribute = nullptr;

    // MoxelEngine.CSSLayout.
    ScriptingMethodHandle cssNodeMeasureInvoke;

    // MoxelEngine.Events.
    ScriptingClassPtr moxelEventBase = nullptr;

    // MoxelEngine.Experimental.Rendering.
    ScriptingClassPtr cullingParameters = nullptr;
    ScriptingClassPtr cullResults = nullptr;
    ScriptingClassPtr drawShadowsSettings = nullptr;
    ScriptingClassPtr shadowSplitData = nullptr;
    ScriptingClassPtr visibleLight = nullptr;
    ScriptingClassPtr visibleReflectionProbe = nullptr;
    ScriptingMethodHandle renderPipelineManagerCleanupRenderPipeline;
    ScriptingMethodHandle renderPipelineManagerDoRenderLoop;

    // MoxelEngine.Networking.PlayerConnection.
    ScriptingMethodHandle playerConnectionConnectedCallbackInternal;
    ScriptingMethodHandle playerConnectionDisconnectedCallback;
    ScriptingMethodHandle playerConnectionMessageCallbackInternal;

    // MoxelEngine.Playables.
    ScriptingClassPtr playable = nullptr;
    ScriptingClassPtr playableAsset = nullptr;
    ScriptingClassPtr playableBehaviour = nullptr;
    ScriptingClassPtr playableOutput = nullptr;
    ScriptingClassPtr scriptPlayableOutput = nullptr;
    ScriptingClassPtr playableGraph = nullptr;
    ScriptingClassPtr playableHandle = nullptr;
    ScriptingClassPtr playableOutputHandle = nullptr;
    ScriptingMethodHandle playableAssetCreatePlayable;
    ScriptingMethodHandle playableAssetGetPlayableAssetDuration;

    // MoxelEngine.Profiling.
    ScriptingClassPtr customSampler = nullptr;
    ScriptingClassPtr recorder = nullptr;
    ScriptingClassPtr sampler = nullptr;

    // MoxelEngine.Rendering.
    ScriptingClassPtr commandBuffer = nullptr;
    ScriptingClassPtr graphicsDeviceType = nullptr;
    ScriptingClassPtr reflectionProbeBlendInfo = nullptr;
    ScriptingClassPtr sphericalHarmonicsL2 = nullptr;

    // MoxelEngine.SceneManagement.
    ScriptingClassPtr sceneManager = nullptr;
    ScriptingMethodHandle sceneManagerActiveSceneChanged;
    ScriptingMethodHandle sceneManagerSceneLoaded;
    ScriptingMethodHandle sceneManagerSceneUnloaded;

    // MoxelEngine.Serialization.
    ScriptingClassPtr formerlySerializedAsAttribute = nullptr;

    // MoxelEngine.U2D.
    ScriptingMethodHandle spriteAtlasManagerRequestAtlas;

    // MoxelEngine.Windows.Speech.
    ScriptingMethodHandle dictationRecognizerInvokeCompletedEvent;
    ScriptingMethodHandle dictationRecognizerInvokeErrorEvent;
    ScriptingMethodHandle dictationRecognizerInvokeHypothesisGeneratedEvent;
    ScriptingMethodHandle dictationRecognizerInvokeResultGeneratedEvent;
    ScriptingMethodHandle phraseRecognitionSystemInvokeErrorEvent;
    ScriptingMethodHandle phraseRecognitionSystemInvokeStatusChangedEvent;
    ScriptingMethodHandle phraseRecognizerInvokePhraseRecognizedEvent;
    ScriptingMethodHandle phraseRecognizerMarshalSemanticMeaning;
};

// The table of the current domain, built when none exists (see above); null only when memory ran
// out.
CommonScriptingClasses* GetCommonScriptingClasses();
// The table as it stands: null between a domain unload and the next build.
CommonScriptingClasses* GetCommonScriptingClassesIfExists();

// Builds a fresh table from the engine assembly the MonoManager lists now, replacing (and freeing)
// the current one. The domain-load callback.
void BuildCommonScriptingClasses();
// Frees the current table; the domain-unload callback.
void FreeCommonScriptingClasses();

// Runs the engine assembly's MoxelSynchronizationContext.InitializeSynchronizationContext, which
// installs the main thread's managed synchronization context; its exception is logged. Nothing
// happens when the table has no such method.
void StartManagedSynchronizationContext();
