#include "Runtime/ScriptBindings/ApplicationBindings.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/AsyncOperationBindings.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptionLogging.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneBuildList.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/ScriptBindings/ScriptBindingServices.h"
#include "Runtime/ScriptBindings/ScriptingTexts.h"
#include "Runtime/Utilities/BuildVersion.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ApplicationFolders.h"

namespace
{
// The platform code of the Linux player, for a player that installed no services.
const int kLinuxPlayerPlatform = 13;
const int kOSXWebPlayerPlatform = 3;
const int kWindowsWebPlayerPlatform = 5;
// Application.internetReachability: reachable through a local network.
const int kReachableViaLocalAreaNetwork = 2;
// The error that ForceCrash asks for carries this bit beside the error bit; the log does not act
// on it.
const int kLogModeFatalBit = 0x10;

// This player needs no user authorization: every request is granted at once.
class UserAuthorizationOperation : public AsyncOperation
{
public:
    UserAuthorizationOperation() : AsyncOperation(kMemDefault) {}
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 0.0f; }
};

const ScriptBindingPlayerServices& Services()
{
    return GetScriptBindingPlayerServices();
}

ScriptingStringPtr ScriptingTextFrom(core::string (*read)())
{
    return read != nullptr ? ScriptingTextOf(read()) : EngineStringToScriptingString("");
}

int BuildSceneCount()
{
    const SceneBuildList* build = GetSceneBuildList();
    return build != nullptr ? build->GetSceneCount() : 0;
}

// Every quit request raises both of the input manager's quit flags and every cancellation clears
// both; the frame loop quits after the frame in which they are still raised.
void Application_Quit()
{
    if (Services().requestQuit != nullptr)
        Services().requestQuit();
    else if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(true);
}

void Application_CancelQuit()
{
    if (Services().cancelQuit != nullptr)
        Services().cancelQuit();
    else if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(false);
}

void Application_Unload()
{
    WarningString("Application.Unload is only supported on iOS, Android and Windows Store apps.");
}

bool Application_get_isLoadingLevel()
{
    PreloadManager* preload = GetPreloadManagerIfExists();
    return preload != nullptr && preload->IsLoadingOrQueued();
}

// Every scene of the build is on disk: nothing streams.
float Application_GetStreamProgressForLevelByName(ScriptingStringPtr)
{
    return 1.0f;
}

float Application_GetStreamProgressForLevel(int index)
{
    return index >= 0 && index < BuildSceneCount() ? 1.0f : 0.0f;
}

int Application_get_streamedBytes()
{
    return 0;
}

bool Application_CanStreamedLevelBeLoadedByName(ScriptingStringPtr name)
{
    const core::string text = EngineTextOf(name);
    const SceneBuildList* build = GetSceneBuildList();
    if (build != nullptr && build->GetSceneIndex(text) != -1)
        return true;
    core::string scenePath, levelFile;
    return IsSceneInLoadedAssetBundle(text, scenePath, levelFile);
}

bool Application_CanStreamedLevelBeLoaded(int index)
{
    return index >= 0 && index < BuildSceneCount();
}

bool Application_get_isPlaying()
{
    return IsWorldPlaying();
}

bool Application_get_isFocused()
{
    return Services().isApplicationFocused != nullptr && Services().isApplicationFocused();
}

bool Application_AnswerFalse()
{
    return false;
}

int Application_AnswerZero()
{
    return 0;
}

ScriptingStringPtr Application_AnswerEmptyText()
{
    return EngineStringToScriptingString("");
}

int Application_get_platform()
{
    return Services().getRuntimePlatform != nullptr ? Services().getRuntimePlatform() : kLinuxPlayerPlatform;
}

bool Application_get_isWebPlayer()
{
    const int platform = Application_get_platform();
    return platform == kOSXWebPlayerPlatform || platform == kWindowsWebPlayerPlatform;
}

ScriptingArrayPtr Application_GetBuildTags()
{
    dynamic_array<core::string> tags(kMemTempAlloc);
    if (Services().getBuildTags != nullptr)
        Services().getBuildTags(tags);
    ScriptingArrayPtr array = NewScriptingArray(GetCorlibScriptingClasses().string, sizeof(void*),
                                                static_cast<std::uint32_t>(tags.size()));
    if (array == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < tags.size(); ++i)
        SetScriptingArrayStringElement(array, static_cast<int>(i), ScriptingTextOf(tags[i]));
    return array;
}

// A null array, like an empty one, clears the tags; null elements become empty tags.
void Application_SetBuildTags(ScriptingArrayPtr tags)
{
    const std::uint32_t count = tags != nullptr ? GetArrayLength(tags) : 0;
    dynamic_array<core::string> list(kMemString);
    list.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        list.push_back(EngineTextOf(GetScriptingArrayStringElement(tags, static_cast<int>(i))));
    if (Services().setBuildTags != nullptr)
        Services().setBuildTags(list);
}

ScriptingStringPtr Application_get_buildGUID()
{
    if (Services().getBuildGUIDText == nullptr)
        return EngineStringToScriptingString("00000000000000000000000000000000");
    return ScriptingTextOf(Services().getBuildGUIDText());
}

bool Application_get_runInBackground()
{
    return Services().getRunInBackground != nullptr && Services().getRunInBackground();
}

void Application_set_runInBackground(bool run)
{
    if (Services().setRunInBackground != nullptr)
        Services().setRunInBackground(run);
}

bool Application_get_isBatchMode()
{
    return IsBatchmode();
}

bool Application_get_isTestRun()
{
    return IsTestRun();
}

bool Application_get_isHumanControllingUs()
{
    return IsInteractiveSession();
}

bool Application_HasARGV(ScriptingStringPtr name)
{
    return HasCommandLineArgument(EngineTextOf(name));
}

// The option's first value; the empty string when the option is absent or has none.
ScriptingStringPtr Application_GetValueForARGV(ScriptingStringPtr name)
{
    return ScriptingTextOf(GetCommandLineOptionValue(EngineTextOf(name)));
}

void Application_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    auto* object = static_cast<Object*>(GetScriptingWrapperNativePointer(target));
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    if (object != nullptr && manager != nullptr)
        manager->DontDestroyOnLoad(object);
}

ScriptingStringPtr Application_get_dataPath()
{
    return ScriptingTextFrom(Services().getDataFolder);
}

ScriptingStringPtr Application_get_streamingAssetsPath()
{
    return ScriptingTextOf(GetStreamingAssetsPath());
}

ScriptingStringPtr Application_get_persistentDataPath()
{
    return ScriptingTextOf(GetPersistentDataPath());
}

ScriptingStringPtr Application_get_temporaryCachePath()
{
    return ScriptingTextOf(GetTemporaryCachePath());
}

// Web pages do not host this player: the text is logged and nothing runs.
void Application_Internal_ExternalCall(ScriptingStringPtr script)
{
    LogString(FormatString("External Call: %s", EngineTextOf(script).c_str()).c_str());
}

ScriptingStringPtr Application_get_moxelVersion()
{
    return EngineStringToScriptingString(MOXEL_SHORT_VERSION);
}

ScriptingStringPtr Application_get_version()
{
    return ScriptingTextFrom(Services().getBundleVersion);
}

ScriptingStringPtr Application_get_productName()
{
    return ScriptingTextFrom(Services().getProductName);
}

ScriptingStringPtr Application_get_companyName()
{
    return ScriptingTextFrom(Services().getCompanyName);
}

ScriptingStringPtr Application_get_cloudProjectId()
{
    return ScriptingTextFrom(Services().getCloudProjectId);
}

bool Application_RequestAdvertisingIdentifierAsync(ScriptingObjectPtr callback)
{
    return Services().requestAdvertisingIdentifier != nullptr && Services().requestAdvertisingIdentifier(callback);
}

void Application_ForceCrash(int mode)
{
    switch (mode)
    {
    case 0:
        LogPrintf("Forcing a crash -- Intentionally Dereferencing NULL pointer\n");
        // The fault the caller asked for, without the undefined behaviour of a real null access.
        std::raise(SIGSEGV);
        break;
    case 1:
        ReportLogMessage("Intentionally caused fatal error", 0, __FILE__, __LINE__, kLogModeError | kLogModeFatalBit, 0,
                         0, 0);
        break;
    case 2:
        std::abort();
    default:
        break;
    }
}

int Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int rate)
{
    SetTargetFrameRate(rate);
}

// Log entries reach the scripts' Application.logMessageReceived events through the managed
// Application.CallLogCallback, on the thread that logged, once that thread runs in the scripting
// domain. What the callback itself logs is dropped by the log (it is already reporting on that
// thread), so the forwarding never recurses.
void ForwardLogEntryToScripts(const LogMessageRecord& record, int logType, bool isMainThread)
{
    if (GetMonoManagerPtr() == nullptr || mono_domain_get() == nullptr)
        return;
    const CommonScriptingClasses* common = GetCommonScriptingClassesIfExists();
    if (common == nullptr || common->applicationCallLogCallback.IsNull())
        return;
    ScriptingInvocation invocation;
    invocation.InitWithMethod(common->applicationCallLogCallback);
    invocation.Arguments().AddString(record.message);
    invocation.Arguments().AddString(record.strippedStackTrace);
    invocation.Arguments().AddInt(logType);
    invocation.Arguments().AddBoolean(isMainThread);
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
}

bool s_LogForwarderRegistered = false;

void Application_SetLogCallbackDefined(bool defined)
{
    auto& callbacks = GetGlobalCallbackLists().logMessage;
    if (defined && !s_LogForwarderRegistered)
        s_LogForwarderRegistered = callbacks.Register(&ForwardLogEntryToScripts);
    else if (!defined && s_LogForwarderRegistered)
    {
        callbacks.Unregister(&ForwardLogEntryToScripts);
        s_LogForwarderRegistered = false;
    }
}

int Application_get_stackTraceLogType()
{
    return GetStackTraceLogType(kLogTypeLog);
}

void Application_set_stackTraceLogType(int type)
{
    SetStackTraceLogType(kLogTypeLog, type);
}

int Application_GetStackTraceLogType(int logType)
{
    return GetStackTraceLogType(logType);
}

void Application_SetStackTraceLogType(int logType, int type)
{
    SetStackTraceLogType(logType, type);
}

int Application_get_backgroundLoadingPriority()
{
    PreloadManager* preload = GetPreloadManagerIfExists();
    return preload != nullptr ? preload->GetThreadPriority() : 0;
}

void Application_set_backgroundLoadingPriority(int priority)
{
    if (PreloadManager* preload = GetPreloadManagerIfExists())
        preload->SetThreadPriority(priority);
}

int Application_get_internetReachability()
{
    return kReachableViaLocalAreaNetwork;
}

ScriptingObjectPtr Application_RequestUserAuthorization(int)
{
    return WrapAsyncOperationForScripts(MOXEL_NEW(UserAuthorizationOperation, kMemDefault));
}

bool Application_HasUserAuthorization(int)
{
    return true;
}

bool Application_get_submitAnalytics()
{
    return Services().getSubmitAnalytics != nullptr && Services().getSubmitAnalytics();
}

// Whether method is one of the methods the class of target declares or inherits: the handles come
// from managed memory, and anything else would be called through a forged pointer.
bool IsMethodOfTargetClass(MonoObject* target, MonoMethod* method)
{
    for (MonoClass* klass = mono_object_get_class(target); klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* candidate = mono_class_get_methods(klass, &iterator))
        {
            if (candidate == method)
                return true;
        }
    }
    return false;
}

// The listeners of an engine event object: each method handle of the array the GC handle holds is
// invoked on the target with the arguments; a throwing listener is logged and the next one runs.
// Handles that hold no array of 8-byte elements, and handles of methods the target does not have,
// call nothing.
void WeakListenerBindings_InvokeCallbacks(MonoObject* target, std::intptr_t gcHandle, MonoArray* arguments)
{
    if (target == nullptr)
        return;
    MonoObject* held = mono_gchandle_get_target(static_cast<std::uint32_t>(gcHandle));
    if (held == nullptr)
        return;
    MonoClass* heldClass = mono_object_get_class(held);
    if (mono_class_get_rank(heldClass) != 1 || mono_class_array_element_size(mono_class_get_element_class(heldClass)) != 8)
        return;
    MonoArray* methods = reinterpret_cast<MonoArray*>(held);
    const std::uint32_t count = GetArrayLength(methods);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        MonoMethod* method = nullptr;
        std::memcpy(&method, mono_array_addr_with_size(methods, 8, i), sizeof(method));
        if (method == nullptr || !IsMethodOfTargetClass(target, method))
            continue;
        MonoObject* exception = nullptr;
        mono_runtime_invoke_array(method, target, arguments, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, InstanceID(0), "Error Invoking MoxelEvent");
    }
}

#define APPLICATION_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.Application::" name, native)

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.WeakListenerBindings::InvokeCallbacks", WeakListenerBindings_InvokeCallbacks),
    APPLICATION_CALL("Quit", Application_Quit),
    APPLICATION_CALL("CancelQuit", Application_CancelQuit),
    APPLICATION_CALL("Unload", Application_Unload),
    APPLICATION_CALL("get_isLoadingLevel", Application_get_isLoadingLevel),
    APPLICATION_CALL("GetStreamProgressForLevelByName", Application_GetStreamProgressForLevelByName),
    APPLICATION_CALL("GetStreamProgressForLevel", Application_GetStreamProgressForLevel),
    APPLICATION_CALL("get_streamedBytes", Application_get_streamedBytes),
    APPLICATION_CALL("CanStreamedLevelBeLoadedByName", Application_CanStreamedLevelBeLoadedByName),
    APPLICATION_CALL("CanStreamedLevelBeLoaded", Application_CanStreamedLevelBeLoaded),
    APPLICATION_CALL("get_isPlaying", Application_get_isPlaying),
    APPLICATION_CALL("get_isFocused", Application_get_isFocused),
    APPLICATION_CALL("get_isEditor", Application_AnswerFalse),
    APPLICATION_CALL("get_isWebPlayer", Application_get_isWebPlayer),
    APPLICATION_CALL("get_platform", Application_get_platform),
    APPLICATION_CALL("GetBuildTags", Application_GetBuildTags),
    APPLICATION_CALL("SetBuildTags", Application_SetBuildTags),
    APPLICATION_CALL("get_buildGUID", Application_get_buildGUID),
    APPLICATION_CALL("get_runInBackground", Application_get_runInBackground),
    APPLICATION_CALL("set_runInBackground", Application_set_runInBackground),
    APPLICATION_CALL("get_isBatchmode", Application_get_isBatchMode),
    APPLICATION_CALL("get_isTestRun", Application_get_isTestRun),
    APPLICATION_CALL("get_isHumanControllingUs", Application_get_isHumanControllingUs),
    APPLICATION_CALL("HasARGV", Application_HasARGV),
    APPLICATION_CALL("GetValueForARGV", Application_GetValueForARGV),
    APPLICATION_CALL("DontDestroyOnLoad", Application_DontDestroyOnLoad),
    APPLICATION_CALL("get_dataPath", Application_get_dataPath),
    APPLICATION_CALL("get_streamingAssetsPath", Application_get_streamingAssetsPath),
    APPLICATION_CALL("get_persistentDataPath", Application_get_persistentDataPath),
    APPLICATION_CALL("get_temporaryCachePath", Application_get_temporaryCachePath),
    // The page values of web players; this player has none.
    APPLICATION_CALL("get_srcValue", Application_AnswerEmptyText),
    APPLICATION_CALL("get_absoluteURL", Application_AnswerEmptyText),
    APPLICATION_CALL("Internal_ExternalCall", Application_Internal_ExternalCall),
    APPLICATION_CALL("get_moxelVersion", Application_get_moxelVersion),
    APPLICATION_CALL("get_version", Application_get_version),
    // No installer, store identifier, install mode or sandbox on this player.
    APPLICATION_CALL("get_installerName", Application_AnswerEmptyText),
    APPLICATION_CALL("get_identifier", Application_AnswerEmptyText),
    APPLICATION_CALL("get_installMode", Application_AnswerZero),
    APPLICATION_CALL("get_sandboxType", Application_AnswerZero),
    APPLICATION_CALL("get_productName", Application_get_productName),
    APPLICATION_CALL("get_companyName", Application_get_companyName),
    APPLICATION_CALL("get_cloudProjectId", Application_get_cloudProjectId),
    APPLICATION_CALL("RequestAdvertisingIdentifierAsync", Application_RequestAdvertisingIdentifierAsync),
    APPLICATION_CALL("get_webSecurityEnabled", Application_AnswerFalse),
    APPLICATION_CALL("get_webSecurityHostUrl", Application_AnswerEmptyText),
    APPLICATION_CALL("ForceCrash", Application_ForceCrash),
    APPLICATION_CALL("get_targetFrameRate", Application_get_targetFrameRate),
    APPLICATION_CALL("set_targetFrameRate", Application_set_targetFrameRate),
    APPLICATION_CALL("SetLogCallbackDefined", Application_SetLogCallbackDefined),
    APPLICATION_CALL("get_stackTraceLogType", Application_get_stackTraceLogType),
    APPLICATION_CALL("set_stackTraceLogType", Application_set_stackTraceLogType),
    APPLICATION_CALL("GetStackTraceLogType", Application_GetStackTraceLogType),
    APPLICATION_CALL("SetStackTraceLogType", Application_SetStackTraceLogType),
    APPLICATION_CALL("get_backgroundLoadingPriority", Application_get_backgroundLoadingPriority),
    APPLICATION_CALL("set_backgroundLoadingPriority", Application_set_backgroundLoadingPriority),
    APPLICATION_CALL("get_internetReachability", Application_get_internetReachability),
    APPLICATION_CALL("RequestUserAuthorization", Application_RequestUserAuthorization),
    APPLICATION_CALL("HasUserAuthorization", Application_HasUserAuthorization),
    APPLICATION_CALL("get_submitAnalytics", Application_get_submitAnalytics),
};

#undef APPLICATION_CALL
} // namespace

void RegisterApplicationBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
