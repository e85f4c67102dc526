#include "Runtime/Mono/CommonScriptingClasses.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingDomainCallbacks.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
constexpr const char* kEngineAssembly = "MoxelEngine.dll";

CommonScriptingClasses* s_Table = nullptr;
bool s_CallbacksRegistered = false;

struct ClassEntry
{
    const char* nameSpace;
    const char* name;
    bool required;
    ScriptingClassPtr CommonScriptingClasses::*slot;
};

struct MethodEntry
{
    const char* nameSpace;
    const char* className;
    const char* methodName;
    bool required;
    ScriptingMethodHandle CommonScriptingClasses::*slot;
};

using C = CommonScriptingClasses;
constexpr bool kRequired = true;
constexpr bool kOptional = false;

const ClassEntry kClasses[] = {
    {"MoxelEngine", "AnimationCurve", kRequired, &C::animationCurve},
    {"MoxelEngine", "AssemblyIsEditorAssembly", kRequired, &C::assemblyIsEditorAssembly},
    {"MoxelEngine", "AssetBundleCreateRequest", kRequired, &C::assetBundleCreateRequest},
    {"MoxelEngine", "AssetBundleRequest", kRequired, &C::assetBundleRequest},
    {"MoxelEngine", "AsyncOperation", kRequired, &C::asyncOperation},
    {"MoxelEngine", "BitStream", kRequired, &C::bitStream},
    {"MoxelEngine", "Component", kRequired, &C::component},
    {"MoxelEngine", "ContextMenu", kRequired, &C::contextMenu},
    {"MoxelEngine", "Coroutine", kRequired, &C::coroutine},
    {"MoxelEngine", "FailedToLoadScriptObject", kRequired, &C::failedToLoadScriptObject},
    {"MoxelEngine", "Gradient", kRequired, &C::gradient},
    {"MoxelEngine", "HostData", kRequired, &C::hostData},
    {"MoxelEngine", "ISerializationCallbackReceiver", kRequired, &C::iSerializationCallbackReceiver},
    {"MoxelEngine", "Keyframe", kRequired, &C::keyframe},
    {"MoxelEngine", "MonoBehaviour", kRequired, &C::monoBehaviour},
    {"MoxelEngine", "NetworkMessageInfo", kRequired, &C::networkMessageInfo},
    {"MoxelEngine", "NetworkPlayer", kRequired, &C::networkPlayer},
    {"MoxelEngine", "NetworkViewID", kRequired, &C::networkViewID},
    {"MoxelEngine", "Object", kRequired, &C::object},
    {"MoxelEngine", "PreferBinarySerialization", kRequired, &C::preferBinarySerialization},
    {"MoxelEngine", "ResourceRequest", kRequired, &C::resourceRequest},
    {"MoxelEngine", "RPC", kRequired, &C::rpc},
    {"MoxelEngine", "ScriptableObject", kRequired, &C::scriptableObject},
    {"MoxelEngine", "SerializeField", kRequired, &C::serializeField},
    {"MoxelEngine", "SerializePrivateVariables", kRequired, &C::serializePrivateVariables},
    {"MoxelEngine", "SetupCoroutine", kRequired, &C::setupCoroutine},
    {"MoxelEngine", "MoxelException", kRequired, &C::moxelException},
    {"MoxelEngine", "WaitForEndOfFrame", kRequired, &C::waitForEndOfFrame},
    {"MoxelEngine", "WaitForFixedUpdate", kRequired, &C::waitForFixedUpdate},
    {"MoxelEngine", "WaitForSeconds", kRequired, &C::waitForSeconds},

    {"MoxelEngine", "_AndroidJNIHelper", kOptional, &C::androidJNIHelperInternal},
    {"MoxelEngine", "AndroidJNIHelper", kOptional, &C::androidJNIHelper},
    {"MoxelEngine", "AtomicSafetyHandle", kOptional, &C::atomicSafetyHandle},
    {"MoxelEngine", "Behaviour", kOptional, &C::behaviour},
    {"MoxelEngine", "BoneWeight", kOptional, &C::boneWeight},
    {"MoxelEngine", "Bounds", kOptional, &C::bounds},
    {"MoxelEngine", "CachedAssetBundle", kOptional, &C::cachedAssetBundle},
    {"MoxelEngine", "CacheIndex", kOptional, &C::cacheIndex},
    {"MoxelEngine", "Camera", kOptional, &C::camera},
    {"MoxelEngine", "Color", kOptional, &C::color},
    {"MoxelEngine", "Color32", kOptional, &C::color32},
    {"MoxelEngine", "CustomRenderTexture", kOptional, &C::customRenderTexture},
    {"MoxelEngine", "CustomRenderTextureUpdateZone", kOptional, &C::customRenderTextureUpdateZone},
    {"MoxelEngine", "DefaultExecutionOrder", kOptional, &C::defaultExecutionOrder},
    {"MoxelEngine", "DiagnosticSwitch", kOptional, &C::diagnosticSwitch},
    {"MoxelEngine", "Display", kOptional, &C::display},
    {"MoxelEngine", "ExposedReference`1", kOptional, &C::exposedReference},
    {"MoxelEngine", "GradientAlphaKey", kOptional, &C::gradientAlphaKey},
    {"MoxelEngine", "GradientColorKey", kOptional, &C::gradientColorKey},
    {"MoxelEngine", "Hash128", kOptional, &C::hash128},
    {"MoxelEngine", "HelpURLAttribute", kOptional, &C::helpURLAttribute},
    {"MoxelEngine", "HideInInspector", kOptional, &C::hideInInspector},
    {"MoxelEngine", "ImageEffectOpaque", kOptional, &C::imageEffectOpaque},
    {"MoxelEngine", "ImageEffectTransformsToLDR", kOptional, &C::imageEffectTransformsToLDR},
    {"MoxelEngine", "LayerMask", kOptional, &C::layerMask},
    {"MoxelEngine", "LightmapData", kOptional, &C::lightmapData},
    {"MoxelEngine", "LOD", kOptional, &C::lod},
    {"MoxelEngine", "Matrix4x4", kOptional, &C::matrix4x4},
    {"MoxelEngine", "Plane", kOptional, &C::plane},
    {"MoxelEngine", "ProceduralPropertyDescription", kOptional, &C::proceduralPropertyDescription},
    {"MoxelEngine", "PropertyName", kOptional, &C::propertyName},
    {"MoxelEngine", "Quaternion", kOptional, &C::quaternion},
    {"MoxelEngine", "Rect", kOptional, &C::rect},
    {"MoxelEngine", "RectOffset", kOptional, &C::rectOffset},
    {"MoxelEngine", "RenderTexture", kOptional, &C::renderTexture},
    {"MoxelEngine", "Resolution", kOptional, &C::resolution},
    {"MoxelEngine", "Texture", kOptional, &C::texture},
    {"MoxelEngine", "TrackedReference", kOptional, &C::trackedReference},
    {"MoxelEngine", "Vector2", kOptional, &C::vector2},
    {"MoxelEngine", "Vector3", kOptional, &C::vector3},
    {"MoxelEngine", "Vector4", kOptional, &C::vector4},
    {"MoxelEngine", "YieldInstruction", kOptional, &C::yieldInstruction},

    {"MoxelEngine.Collections", "Allocator", kOptional, &C::allocator},
    {"MoxelEngine.Collections", "DeallocateOnJobCompletionAttribute", kRequired,
     &C::deallocateOnJobCompletionAttribute},
    {"MoxelEngine.Collections", "NativeContainerAttribute", kRequired, &C::nativeContainerAttribute},
    {"MoxelEngine.Collections", "NativeContainerSupportsAtomicWriteAttribute", kRequired,
     &C::nativeContainerSupportsAtomicWriteAttribute},
    {"MoxelEngine.Collections", "NativeContainerSupportsMinMaxWriteRestrictionAttribute", kRequired,
     &C::nativeContainerSupportsMinMaxWriteRestrictionAttribute},
    {"MoxelEngine.Collections", "ReadOnlyAttribute", kRequired, &C::readOnlyAttribute},
    {"MoxelEngine.Collections", "ReadWriteAttribute", kRequired, &C::readWriteAttribute},
    {"MoxelEngine.Collections", "WriteOnlyAttribute", kRequired, &C::writeOnlyAttribute},

    {"MoxelEngine.Events", "MoxelEventBase", kOptional, &C::moxelEventBase},

    {"MoxelEngine.Experimental.Rendering", "CullingParameters", kOptional, &C::cullingParameters},
    {"MoxelEngine.Experimental.Rendering", "CullResults", kOptional, &C::cullResults},
    {"MoxelEngine.Experimental.Rendering", "DrawShadowsSettings", kOptional, &C::drawShadowsSettings},
    {"MoxelEngine.Experimental.Rendering", "ShadowSplitData", kOptional, &C::shadowSplitData},
    {"MoxelEngine.Experimental.Rendering", "VisibleLight", kOptional, &C::visibleLight},
    {"MoxelEngine.Experimental.Rendering", "VisibleReflectionProbe", kOptional, &C::visibleReflectionProbe},

    {"MoxelEngine.Playables", "Playable", kRequired, &C::playable},
    {"MoxelEngine.Playables", "PlayableAsset", kRequired, &C::playableAsset},
    {"MoxelEngine.Playables", "PlayableBehaviour", kRequired, &C::playableBehaviour},
    {"MoxelEngine.Playables", "PlayableOutput", kRequired, &C::playableOutput},
    {"MoxelEngine.Playables", "ScriptPlayableOutput", kRequired, &C::scriptPlayableOutput},
    {"MoxelEngine.Playables", "PlayableGraph", kOptional, &C::playableGraph},
    {"MoxelEngine.Playables", "PlayableHandle", kOptional, &C::playableHandle},
    {"MoxelEngine.Playables", "PlayableOutputHandle", kOptional, &C::playableOutputHandle},

    {"MoxelEngine.Profiling", "CustomSampler", kOptional, &C::customSampler},
    {"MoxelEngine.Profiling", "Recorder", kOptional, &C::recorder},
    {"MoxelEngine.Profiling", "Sampler", kOptional, &C::sampler},

    {"MoxelEngine.Rendering", "CommandBuffer", kOptional, &C::commandBuffer},
    {"MoxelEngine.Rendering", "GraphicsDeviceType", kOptional, &C::graphicsDeviceType},
    {"MoxelEngine.Rendering", "ReflectionProbeBlendInfo", kOptional, &C::reflectionProbeBlendInfo},
    {"MoxelEngine.Rendering", "SphericalHarmonicsL2", kOptional, &C::sphericalHarmonicsL2},

    {"MoxelEngine.SceneManagement", "SceneManager", kRequired, &C::sceneManager},

    {"MoxelEngine.Serialization", "FormerlySerializedAsAttribute", kRequired, &C::formerlySerializedAsAttribute},
};

const MethodEntry kMethods[] = {
    {"MoxelEngine", "Application", "CallLogCallback", kRequired, &C::applicationCallLogCallback},
    {"MoxelEngine", "Application", "CallLowMemory", kRequired, &C::applicationCallLowMemory},
    {"MoxelEngine", "Application", "InvokeOnBeforeRender", kRequired, &C::applicationInvokeOnBeforeRender},
    {"MoxelEngine", "AttributeHelperEngine", "CheckIsEditorScript", kRequired,
     &C::attributeHelperCheckIsEditorScript},
    {"MoxelEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor", kRequired,
     &C::attributeHelperGetDefaultExecutionOrderFor},
    {"MoxelEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", kRequired,
     &C::attributeHelperGetParentTypeDisallowingMultipleInclusion},
    {"MoxelEngine", "AttributeHelperEngine", "GetRequiredComponents", kRequired,
     &C::attributeHelperGetRequiredComponents},
    {"MoxelEngine", "Camera", "FireOnPostRender", kRequired, &C::cameraFireOnPostRender},
    {"MoxelEngine", "Camera", "FireOnPreCull", kRequired, &C::cameraFireOnPreCull},
    {"MoxelEngine", "Camera", "FireOnPreRender", kRequired, &C::cameraFireOnPreRender},
    {"MoxelEngine", "ClassLibraryInitializer", "Init", kRequired, &C::classLibraryInitializerInit},
    {"MoxelEngine", "CullingGroup", "SendEvents", kRequired, &C::cullingGroupSendEvents},
    {"MoxelEngine", "Display", "FireDisplaysUpdated", kRequired, &C::displayFireDisplaysUpdated},
    {"MoxelEngine", "Display", "RecreateDisplayList", kRequired, &C::displayRecreateDisplayList},
    {"MoxelEngine", "RectTransform", "SendReapplyDrivenProperties", kRequired,
     &C::rectTransformSendReapplyDrivenProperties},
    {"MoxelEngine", "SendMouseEvents", "DoSendMouseEvents", kRequired, &C::sendMouseEventsDoSendMouseEvents},
    {"MoxelEngine", "SendMouseEvents", "SetMouseMoved", kRequired, &C::sendMouseEventsSetMouseMoved},
    {"MoxelEngine", "SetupCoroutine", "InvokeMember", kRequired, &C::setupCoroutineInvokeMember},
    {"MoxelEngine", "SetupCoroutine", "InvokeMoveNext", kRequired, &C::setupCoroutineInvokeMoveNext},
    {"MoxelEngine", "StackTraceUtility", "ExtractStackTrace", kRequired, &C::stackTraceUtilityExtractStackTrace},
    {"MoxelEngine", "StackTraceUtility", "PostprocessStacktrace", kRequired,
     &C::stackTraceUtilityPostprocessStacktrace},
    {"MoxelEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", kRequired,
     &C::stackTraceUtilityExtractStringFromExceptionInternal},
    {"MoxelEngine", "StackTraceUtility", "SetProjectFolder", kRequired, &C::stackTraceUtilitySetProjectFolder},
    {"MoxelEngine", "MoxelSynchronizationContext", "ExecuteTasks", kRequired,
     &C::synchronizationContextExecuteTasks},
    {"MoxelEngine", "MoxelSynchronizationContext", "InitializeSynchronizationContext", kRequired,
     &C::synchronizationContextInitializeSynchronizationContext},
    {"MoxelEngine", "DiagnosticSwitch", "AppendDiagnosticSwitchToList", kOptional,
     &C::diagnosticSwitchAppendDiagnosticSwitchToList},
    {"MoxelEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum", kOptional, &C::enumInfoCreateEnumInfoFromNativeEnum},
    {"MoxelEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", kOptional,
     &C::serializationCallbackReceiverOnAfterDeserialize},
    {"MoxelEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", kOptional,
     &C::serializationCallbackReceiverOnBeforeSerialize},

    {"MoxelEngine.CSSLayout", "Native", "CSSNodeMeasureInvoke", kRequired, &C::cssNodeMeasureInvoke},

    {"MoxelEngine.Experimental.Rendering", "RenderPipelineManager", "CleanupRenderPipeline", kRequired,
     &C::renderPipelineManagerCleanupRenderPipeline},
    {"MoxelEngine.Experimental.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal", kRequired,
     &C::renderPipelineManagerDoRenderLoop},

    {"MoxelEngine.Networking.PlayerConnection", "PlayerConnection", "ConnectedCallbackInternal", kRequired,
     &C::playerConnectionConnectedCallbackInternal},
    {"MoxelEngine.Networking.PlayerConnection", "PlayerConnection", "DisconnectedCallback", kRequired,
     &C::playerConnectionDisconnectedCallback},
    {"MoxelEngine.Networking.PlayerConnection", "PlayerConnection", "MessageCallbackInternal", kRequired,
     &C::playerConnectionMessageCallbackInternal},

    {"MoxelEngine.Playables", "PlayableAsset", "Internal_CreatePlayable", kRequired,
     &C::playableAssetCreatePlayable},
    {"MoxelEngine.Playables", "PlayableAsset", "Internal_GetPlayableAssetDuration", kRequired,
     &C::playableAssetGetPlayableAssetDuration},

    {"MoxelEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged", kRequired,
     &C::sceneManagerActiveSceneChanged},
    {"MoxelEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", kRequired, &C::sceneManagerSceneLoaded},
    {"MoxelEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", kRequired,
     &C::sceneManagerSceneUnloaded},

    {"MoxelEngine.U2D", "SpriteAtlasManager", "RequestAtlas", kRequired, &C::spriteAtlasManagerRequestAtlas},

    {"MoxelEngine.Windows.Speech", "DictationRecognizer", "DictationRecognizer_InvokeCompletedEvent", kRequired,
     &C::dictationRecognizerInvokeCompletedEvent},
    {"MoxelEngine.Windows.Speech", "DictationRecognizer", "DictationRecognizer_InvokeErrorEvent", kRequired,
     &C::dictationRecognizerInvokeErrorEvent},
    {"MoxelEngine.Windows.Speech", "DictationRecognizer", "DictationRecognizer_InvokeHypothesisGeneratedEvent",
     kRequired, &C::dictationRecognizerInvokeHypothesisGeneratedEvent},
    {"MoxelEngine.Windows.Speech", "DictationRecognizer", "DictationRecognizer_InvokeResultGeneratedEvent",
     kRequired, &C::dictationRecognizerInvokeResultGeneratedEvent},
    {"MoxelEngine.Windows.Speech", "PhraseRecognitionSystem", "PhraseRecognitionSystem_InvokeErrorEvent",
     kRequired, &C::phraseRecognitionSystemInvokeErrorEvent},
    {"MoxelEngine.Windows.Speech", "PhraseRecognitionSystem", "PhraseRecognitionSystem_InvokeStatusChangedEvent",
     kRequired, &C::phraseRecognitionSystemInvokeStatusChangedEvent},
    {"MoxelEngine.Windows.Speech", "PhraseRecognizer", "InvokePhraseRecognizedEvent", kRequired,
     &C::phraseRecognizerInvokePhraseRecognizedEvent},
    {"MoxelEngine.Windows.Speech", "PhraseRecognizer", "MarshalSemanticMeaning", kRequired,
     &C::phraseRecognizerMarshalSemanticMeaning},
};

void FillTable(CommonScriptingClasses& table)
{
    for (const ClassEntry& entry : kClasses)
    {
        table.*entry.slot = entry.required ? RequireScriptingClass(kEngineAssembly, entry.nameSpace, entry.name)
                                           : FindScriptingClass(kEngineAssembly, entry.nameSpace, entry.name);
    }
    for (const MethodEntry& entry : kMethods)
    {
        table.*entry.slot =
            entry.required
                ? RequireScriptingMethod(kEngineAssembly, entry.nameSpace, entry.className, entry.methodName)
                : FindScriptingMethod(kEngineAssembly, entry.nameSpace, entry.className, entry.methodName);
    }
}
} // namespace

void BuildCommonScriptingClasses()
{
    // A table built by the getter since the last unload is replaced rather than leaked.
    FreeCommonScriptingClasses();
    CommonScriptingClasses* table = MOXEL_NEW(CommonScriptingClasses, kMemScriptManager);
    if (table == nullptr)
        return;
    // Current before any lookup runs, so that code the lookups reach sees this table.
    s_Table = table;
    FillTable(*table);
}

void FreeCommonScriptingClasses()
{
    if (s_Table == nullptr)
        return;
    MOXEL_DELETE(s_Table, kMemScriptManager);
    s_Table = nullptr;
}

CommonScriptingClasses* GetCommonScriptingClasses()
{
    if (s_Table == nullptr)
    {
        BuildCommonScriptingClasses();
        // Once per process: a getter call between an unload and the next load builds the table
        // again, and registering then as well would pile the same pair up in the callback lists.
        if (!s_CallbacksRegistered)
        {
            RegisterScriptingDomainCallbacks(&BuildCommonScriptingClasses, &FreeCommonScriptingClasses);
            s_CallbacksRegistered = true;
        }
    }
    return s_Table;
}

CommonScriptingClasses* GetCommonScriptingClassesIfExists()
{
    return s_Table;
}

void StartManagedSynchronizationContext()
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (common == nullptr || common->synchronizationContextInitializeSynchronizationContext.IsNull())
        return;
    const ScriptingMethodHandle method = common->synchronizationContextInitializeSynchronizationContext;
    ScriptingInvocation invocation(method);
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
}
