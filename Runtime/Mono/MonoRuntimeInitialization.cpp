#include "Runtime/Mono/MonoRuntimeInitialization.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>

#include <initializer_list>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/NativePlugins.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CrashSignalHandlers.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// Present from the start of the set-up to the clean-up: its existence is the initialised flag.
struct MonoRuntimeState
{
    dynamic_array<core::string> assemblyFolders = dynamic_array<core::string>(kMemMono);
};
MonoRuntimeState* s_RuntimeState = nullptr;
bool s_RuntimeCleanedUp = false;

// Written during the set-up, before the runtime can call back, and kept for the process.
core::string* s_NativeLibraryFolder = nullptr;

// The plugin paths handed to the runtime: it may hold on to the text, so each stays until the
// clean-up. The runtime resolves plugins from any thread.
Mutex s_PluginPathsMutex;
dynamic_array<core::string*>* s_PluginPaths = nullptr;

const char* KeepPluginPath(const core::string& path)
{
    Mutex::AutoLock lock(s_PluginPathsMutex);
    if (s_PluginPaths == nullptr)
        s_PluginPaths = MOXEL_NEW(dynamic_array<core::string*>, kMemMono, kMemMono);
    for (const core::string* kept : *s_PluginPaths)
        if (*kept == path)
            return kept->c_str();
    core::string* kept = MOXEL_NEW(core::string, kMemMono, path);
    s_PluginPaths->push_back(kept);
    return kept->c_str();
}

void ForgetPluginPaths()
{
    Mutex::AutoLock lock(s_PluginPathsMutex);
    if (s_PluginPaths == nullptr)
        return;
    for (core::string* kept : *s_PluginPaths)
        MOXEL_DELETE(kept, kMemMono);
    MOXEL_DELETE(s_PluginPaths, kMemMono);
    s_PluginPaths = nullptr;
}

core::string JoinWithColons(const dynamic_array<core::string>& folders)
{
    core::string joined(kMemTempAlloc);
    for (std::size_t i = 0; i < folders.size(); ++i)
    {
        if (i > 0)
            joined.append(":");
        joined.append(folders[i]);
    }
    return joined;
}

void ResetToDefault(int signalNumber)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}
} // namespace

bool IsMonoRuntimeInitialized()
{
    if (s_RuntimeState != nullptr)
        return true;
    // A runtime started straight through the embedding calls (the tests and tools that run script
    // code without the player) counts while its root domain stands, until the clean-up.
    return !s_RuntimeCleanedUp && mono_get_root_domain != nullptr && mono_get_root_domain() != nullptr;
}

const char* MonoFindPluginCallback(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The latest runtime hands over the declaration's text as written, folders included; plugins
    // are found by file name.
    const core::string plugin =
        IsLatestScriptingRuntime() ? GetLastPathNameComponent(core::string(name)) : core::string(name);
    // A refused name resolves to nothing: an empty path would open the program itself.
    const core::string path = LoadNativePlugin(plugin.c_str());
    return path.empty() ? nullptr : KeepPluginPath(path);
}

void* MonoFallbackLoadLibrary(const char* name, int, char** error, void*)
{
    if (name == nullptr || name[0] == '/')
        return nullptr;
    const core::string folder = s_NativeLibraryFolder != nullptr ? *s_NativeLibraryFolder : core::string();
    const core::string path = AppendPathName(folder, core::string(name));
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr && error != nullptr)
        LogPrintf("Fallback handler could not load library %s\n", path.c_str());
    return handle;
}

void* MonoFallbackLoadSymbol(void* handle, const char* name, char** error, void*)
{
    void* address = dlsym(handle, name);
    if (address == nullptr && error != nullptr)
        LogPrintf("Fallback handler could not load symbol %s\n", name);
    return address;
}

void* MonoFallbackCloseLibrary(void* handle, void*)
{
    dlclose(handle);
    return nullptr;
}

bool IsPlatformAssemblyPath(const char* path)
{
    if (path == nullptr || s_RuntimeState == nullptr)
        return false;
    core::string slashed(path);
    for (char& character : slashed)
        if (character == '\\')
            character = '/';
    const core::string folder = DeleteLastPathNameComponent(slashed);
    struct stat folderStatus;
    if (stat(folder.c_str(), &folderStatus) != 0)
        return false;
    for (const core::string& assemblyFolder : s_RuntimeState->assemblyFolders)
    {
        struct stat entryStatus;
        if (stat(assemblyFolder.c_str(), &entryStatus) == 0 && entryStatus.st_dev == folderStatus.st_dev &&
            entryStatus.st_ino == folderStatus.st_ino)
            return true;
    }
    return false;
}

mono_bool IsPlatformAssemblyCallback(const char* path)
{
    const bool platform = IsPlatformAssemblyPath(path);
    LogPrintf(platform ? "Platform assembly: %s (this message is harmless)\n"
                       : "Non platform assembly: %s (this message is harmless)\n",
              path != nullptr ? path : "");
    return platform ? 1 : 0;
}

bool InitializeMonoRuntime(const MonoRuntimeFolders& folders, int argc, const char** argv)
{
    if (folders.assemblyFolders.empty())
        return false;
    mono_set_find_plugin_callback(&MonoFindPluginCallback);
    if (s_NativeLibraryFolder == nullptr)
        s_NativeLibraryFolder = MOXEL_NEW(core::string, kMemMono, folders.nativeLibraryFolder);
    mono_dl_fallback_register(&MonoFallbackLoadLibrary, &MonoFallbackLoadSymbol, &MonoFallbackCloseLibrary,
                              nullptr);

    s_RuntimeState = MOXEL_NEW(MonoRuntimeState, kMemMono);
    for (std::size_t i = 0; i < folders.assemblyFolders.size(); ++i)
        LogPrintf("Mono path[%d] = '%s'\n", static_cast<int>(i), folders.assemblyFolders[i].c_str());
    LogPrintf("Mono config path = '%s'\n", folders.configFolder.c_str());
    mono_set_dirs(folders.assemblyFolders[0].c_str(), folders.configFolder.c_str());
    mono_set_assemblies_path(JoinWithColons(folders.assemblyFolders).c_str());
    s_RuntimeState->assemblyFolders = folders.assemblyFolders;
    mono_config_parse(nullptr);

    // Before the runtime installs its own handlers, which chain to the ones in place.
    InstallCrashSignalHandlers();
    mono_set_defaults(0, mono_parse_default_optimizations(nullptr));
    // Without arguments the runtime gets one empty one; it must not be told of more than it gets.
    static const char* kNoArguments[] = {""};
    if (argv != nullptr)
        mono_moxel_runtime_set_main_args(argc, argv);
    else
        mono_moxel_runtime_set_main_args(1, kNoArguments);

    MonoDomain* domain =
        mono_jit_init_version("Moxel Root Domain", IsLatestScriptingRuntime() ? "v4.0.30319" : "v2.0.50727");
    if (domain == nullptr)
        return false;
    mono_thread_set_main(mono_thread_current());
    ReclaimCrashSignalStack();
    core::string applicationPath(kMemTempAlloc);
    core::string applicationFolder(kMemTempAlloc);
    if (FileSystem* fileSystem = GetFileSystem())
    {
        applicationPath = fileSystem->GetApplicationFolder();
        applicationFolder = fileSystem->GetApplicationContentsFolder();
    }
    applicationPath.append(".config");
    mono_moxel_domain_set_config(domain, applicationFolder.c_str(), applicationPath.c_str());
    mono_moxel_set_embeddinghostname("Moxel");
    mono_runtime_unhandled_exception_policy_set(0);
    RegisterAllInternalCalls();
    return true;
}

bool LoadMono(const MonoRuntimeFolders& folders, const core::string& libraryPath, int argc, char** argv,
              bool (*afterLoad)())
{
    if (!LoadMonoFunctions(libraryPath))
        return false;
    if (afterLoad != nullptr && !afterLoad())
        return false;
    if (!InitializeMonoRuntime(folders, argc, const_cast<const char**>(argv)))
    {
        LogPrintf("mono: initialization failed\n");
        return false;
    }
    return true;
}

void CleanupMono()
{
    if (s_RuntimeState == nullptr)
        return;
    mono_moxel_jit_cleanup(mono_get_root_domain());
    // The runtime's own handlers stay installed but must not run once it is gone: a late
    // segmentation fault or abort ends the process the default way, and the other crash signals
    // get the engine's handler back.
    ResetToDefault(SIGSEGV);
    ResetToDefault(SIGABRT);
    for (int signalNumber : {SIGBUS, SIGFPE, SIGILL})
        InstallCrashSignalHandler(signalNumber);
    ForgetPluginPaths();
    MOXEL_DELETE(s_RuntimeState, kMemMono);
    s_RuntimeState = nullptr;
    s_RuntimeCleanedUp = true;
}
