#pragma once
// The embedded scripting runtime's start and end. The player starts it once, on the main thread,
// before the engine: the runtime library is opened and bound (LoadMono), then the runtime is set
// up in a fixed order and its root domain made (InitializeMonoRuntime); all managed code runs in
// that one domain. CleanupMono takes the runtime down at quit, after the engine; nothing starts it
// again in the same process. The callbacks the runtime calls back into only read the state made
// here, from any thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoTypes.h"

// Where the runtime finds its parts: the managed assembly folders (the first is the runtime's
// assembly root, where the core library is looked for first), its configuration folder (holding
// "mono/config"), and the folder its own native libraries are opened from when the system's
// search does not find them.
struct MonoRuntimeFolders
{
    dynamic_array<core::string> assemblyFolders = dynamic_array<core::string>(kMemMono);
    core::string configFolder = core::string(kMemMono);
    core::string nativeLibraryFolder = core::string(kMemMono);
};

// The start-up entry: binds the runtime library at libraryPath, runs afterLoad when given (false
// stops the start silently), then InitializeMonoRuntime. False, with the reason printed, when any
// of them fails.
bool LoadMono(const MonoRuntimeFolders& folders, const core::string& libraryPath, int argc, char** argv,
              bool (*afterLoad)());

// Sets the bound runtime up and makes its root domain ("Moxel Root Domain", of the runtime version
// the runtime choice asks for): native-library lookups hooked, the folders printed and handed over,
// its configuration parsed, the crash signal handlers installed before the runtime's own, the
// process arguments (argv may be null) and every internal call registered. False only when the
// root domain could not be made; folders must name at least one assembly folder.
bool InitializeMonoRuntime(const MonoRuntimeFolders& folders, int argc, const char** argv);

// Takes the runtime down with its root domain and gives SIGSEGV and SIGABRT back their default
// handling; the library stays open and bound.
void CleanupMono();

// Whether the runtime has been set up (from the start of InitializeMonoRuntime to CleanupMono).
bool IsMonoRuntimeInitialized();

// Whether the assembly file at path lies in one of the assembly folders the runtime was given,
// however the folder is reached (backslashes, links); the callback form also prints the answer.
bool IsPlatformAssemblyPath(const char* path);
mono_bool IsPlatformAssemblyCallback(const char* path);

// The callbacks handed to the runtime, reachable for tests. The plugin lookup gives the path a
// platform-invoke library name resolves to (kept until CleanupMono); the fallback loader opens a
// relative name inside the native-library folder, leaving absolute names to the runtime.
const char* MonoFindPluginCallback(const char* name);
void* MonoFallbackLoadLibrary(const char* name, int flags, char** error, void* userData);
void* MonoFallbackLoadSymbol(void* handle, const char* name, char** error, void* userData);
void* MonoFallbackCloseLibrary(void* handle, void* userData);
