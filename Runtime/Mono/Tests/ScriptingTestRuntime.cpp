#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

#include <cstdio>
#include <vector>

#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntimeInitialization.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Mono/Tests/ScriptingHostStart.h"

namespace
{
__attribute__((format(printf, 2, 3))) [[noreturn]] void RaiseCorlibWithList(const char* className,
                                                                            const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseCorlibException(className, format, args);
}

void ProbeRaise(int kind, MonoString* text, int number)
{
    // The engine string is released before raising: the raise abandons this frame.
    char message[8192];
    {
        core::string engineText;
        ScriptingStringToEngineString(engineText, text);
        std::snprintf(message, sizeof(message), "%s", engineText.c_str());
    }
    switch (kind)
    {
    case kRaiseArgument:
        RaiseArgumentException("%s %d", message, number);
    case kRaiseInvalidOperation:
        RaiseInvalidOperationException("%s %d", message, number);
    case kRaiseNullReferenceFormatted:
        RaiseNullReferenceExceptionFormatted("%s %d", message, number);
    case kRaiseIndexOutOfRange:
        RaiseIndexOutOfRangeException("%s %d", message, number);
    case kRaiseNotImplemented:
        RaiseNotImplementedException("%s %d", message, number);
    case kRaiseInvalidCast:
        RaiseInvalidCastException("%s %d", message, number);
    case kRaiseSecurity:
        RaiseSecurityException("%s %d", message, number);
    case kRaiseMoxel:
        RaiseMoxelException("%s %d", message, number);
    case kRaiseArgumentNull:
        RaiseArgumentNullException(message);
    case kRaiseNullReferenceForSelf:
        RaiseNullReferenceForSelf();
    case kRaiseInNamespace:
        RaiseCorlibExceptionInNamespace("System.IO", "FileNotFoundException", "%s %d", message, number);
    case kRaiseObjectDisposed:
        RaiseObjectDisposedException(mono_string_new_wrapper(message), mono_string_new_wrapper("closed"));
    case kRaiseCreated:
        RaiseScriptingException(CreateInvalidOperationException("%s %d", message, number));
    case kRaiseCorlibWithList:
        RaiseCorlibWithList("FormatException", "%s %d", message, number);
    default:
        break;
    }
}

int s_ScopeDestructions = 0;
Mutex s_ProbeMutex;

// Counts its destruction: a raise that unwinds past it must not skip it.
struct CountedScope
{
    ~CountedScope() { ++s_ScopeDestructions; }
};

__attribute__((noinline)) int RaiseAtTheBottom(const core::string& text)
{
    CountedScope scope;
    RaiseArgumentException("deep: %s", text.c_str());
}

__attribute__((noinline)) int RaiseOneDown(const core::string& text)
{
    CountedScope scope;
    return RaiseAtTheBottom(text) + 1;
}

__attribute__((noinline)) int RaiseTwoDown(const core::string& text)
{
    CountedScope scope;
    return RaiseOneDown(text) + 1;
}

// Raises three calls down, with an engine string, a counted scope and a held lock on the way.
int ProbeRaiseInsideScopes(MonoString* text)
{
    Mutex::AutoLock lock(s_ProbeMutex);
    CountedScope outer;
    core::string engineText;
    ScriptingStringToEngineString(engineText, text);
    return RaiseTwoDown(engineText);
}

int ProbePassPointer(void* pointer)
{
    RaiseNullReferenceIfNull(pointer);
    return 7;
}

const ScriptingInternalCall kProbeCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Tests.ScriptingProbe::Raise", ProbeRaise),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Tests.ScriptingProbe::PassPointer", ProbePassPointer),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Tests.ScriptingProbe::RaiseInsideScopes", ProbeRaiseInsideScopes),
};

std::vector<void (*)()>& TestClassRegistrations()
{
    static std::vector<void (*)()> s_Registrations;
    return s_Registrations;
}

void RegisterTestClasses()
{
    for (void (*registerClass)() : TestClassRegistrations())
        registerClass();
}

// The object model as the engine brings it up, with the classes of the tests.
bool StartObjectModel()
{
    return scriptinghost::StartObjectModel(&RegisterTestClasses);
}

// The runtime with the internal calls under test; source files and lines in the managed stack
// traces come from the symbol files beside the assemblies.
MonoDomain* StartRuntime()
{
    if (!LoadMonoFunctions(core::string(MOXEL_TEST_MONO_LIBRARY)))
        return nullptr;
    constexpr MonoDebugFormat kMonoDebugFormatMono = 1;
    mono_debug_init(kMonoDebugFormatMono);
    // The player's start over the test assemblies, with the class libraries and the runtime's
    // configuration of the player's data folder. The domain is made for the latest runtime, the
    // only one the system has; the tests choose the runtime version they run under themselves.
    const int version = QueryScriptingRuntimeVersion();
    SetScriptingRuntimeVersion(kScriptingRuntimeLatest);
    MonoRuntimeFolders folders;
    folders.assemblyFolders.push_back(core::string(MOXEL_TEST_MANAGED_DIR));
    folders.assemblyFolders.push_back(core::string(MOXEL_TEST_PLAYER_DATA_DIR "/Managed"));
    folders.configFolder = MOXEL_TEST_PLAYER_DATA_DIR "/MonoBleedingEdge/etc";
    folders.nativeLibraryFolder = MOXEL_TEST_PLAYER_DATA_DIR "/Mono/x86_64";
    const bool initialized = InitializeMonoRuntime(folders, 0, nullptr);
    SetScriptingRuntimeVersion(version);
    if (!initialized)
        return nullptr;
    RegisterScriptingInternalCalls(kProbeCalls);
    return mono_get_root_domain();
}

ScriptingTestRuntime Start()
{
    ScriptingTestRuntime runtime;
    runtime.domain = StartRuntime();
    if (runtime.domain == nullptr)
        return runtime;
    MonoAssembly* engine =
        mono_domain_assembly_open(runtime.domain, MOXEL_TEST_MANAGED_DIR "/MoxelEngine.dll");
    MonoAssembly* tests =
        mono_domain_assembly_open(runtime.domain, MOXEL_TEST_MANAGED_DIR "/ScriptingTests.dll");
    if (engine == nullptr || tests == nullptr)
        return runtime;
    runtime.engineImage = mono_assembly_get_image(engine);
    runtime.testsImage = mono_assembly_get_image(tests);
    if (!StartObjectModel() || !RestartScriptingTestManager())
        return runtime;
    runtime.probeClass = mono_class_from_name(runtime.testsImage, "MoxelEngine.Tests", "ScriptingProbe");
    runtime.started =
        runtime.probeClass != nullptr && GetMonoManager()->GetEngineImage() == runtime.engineImage;
    return runtime;
}

} // namespace

ScriptingTestClassRegistration::ScriptingTestClassRegistration(void (*registerClass)())
{
    TestClassRegistrations().push_back(registerClass);
}

const char* GetScriptingTestBuildFolder()
{
    return MOXEL_TEST_BUILD_DIR;
}

bool RestartScriptingTestManager()
{
    // Tests may have made managers of their own; none of them stays.
    dynamic_array<Object*> managers(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<MonoManager>(), managers, false);
    for (Object* manager : managers)
        DeleteObject(manager);
    dynamic_array<core::string> names(kMemScriptManager);
    names.push_back(core::string("MoxelEngine.dll"));
    names.push_back(core::string("MoxelEditor.dll"));
    names.push_back(core::string("ScriptingTests.dll"));
    dynamic_array<std::int32_t> types(kMemDynamicArray);
    types.push_back(kEngineAssemblyKind);
    types.push_back(kEngineAssemblyKind);
    types.push_back(kLibraryAssemblyKind);
    MonoManager* manager = scriptinghost::StartManager(MOXEL_TEST_BUILD_DIR, names, types);
    return manager != nullptr && GetMonoManager() == manager && manager->GetEngineImage() != nullptr;
}

bool StartChildObjectModel()
{
    return StartObjectModel();
}

bool StartChildScriptingHost(const char* folder, std::initializer_list<const char*> assemblyNames)
{
    if (StartRuntime() == nullptr || !StartObjectModel())
        return false;
    return scriptinghost::StartManager(folder, assemblyNames) != nullptr;
}

// The runtime lives until the process ends and is never shut down, so the blocks it keeps for
// itself are still held at exit; those are its own, not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}

int GetProbeScopeDestructions()
{
    return s_ScopeDestructions;
}

Mutex& GetProbeMutex()
{
    return s_ProbeMutex;
}

const ScriptingTestRuntime& GetScriptingTestRuntime()
{
    static const ScriptingTestRuntime s_Runtime = Start();
    return s_Runtime;
}

MonoClass* FindTestsClass(const char* name)
{
    const ScriptingTestRuntime& runtime = GetScriptingTestRuntime();
    return runtime.started ? mono_class_from_name(runtime.testsImage, "MoxelEngine.Tests", name) : nullptr;
}

std::string CallTestsMethod(const char* className, const char* methodName,
                            std::initializer_list<void*> arguments)
{
    MonoClass* klass = FindTestsClass(className);
    if (klass == nullptr)
        return "no such class";
    MonoMethod* method =
        mono_class_get_method_from_name(klass, methodName, static_cast<int>(arguments.size()));
    if (method == nullptr)
        return "no such method";
    std::vector<void*> parameters(arguments);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, parameters.data(), &exception);
    if (exception != nullptr)
        return "uncaught exception";
    core::string text;
    ScriptingStringToEngineString(text, reinterpret_cast<MonoString*>(result));
    return std::string(text.c_str(), text.size());
}

std::string CallProbe(const char* methodName, std::initializer_list<void*> arguments)
{
    return CallTestsMethod("ScriptingProbe", methodName, arguments);
}

SavedScriptingRuntimeVersion::SavedScriptingRuntimeVersion() : m_Version(QueryScriptingRuntimeVersion()) {}

SavedScriptingRuntimeVersion::~SavedScriptingRuntimeVersion()
{
    SetScriptingRuntimeVersion(m_Version);
}

std::string RuntimeUtf8(MonoString* string)
{
    char* utf8 = mono_string_to_utf8(string);
    std::string text = utf8 != nullptr ? utf8 : "";
    mono_moxel_g_free(utf8);
    return text;
}
