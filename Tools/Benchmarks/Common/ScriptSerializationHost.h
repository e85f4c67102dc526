#pragma once
// The scripting host as the script serialization benchmarks start it: the main thread's allocators,
// Mono through the embedding library, the object model, a MonoManager over the engine assembly and
// the benchmarks' own "ScriptSerializationBenchmarkData.dll", and the script serialization tables.
// The including executable defines MOXEL_BENCH_MONO_LIBRARY and MOXEL_BENCH_SCRIPT_FOLDER. What
// cannot be set up ends the process before anything is timed.

#include <cstdio>
#include <cstdlib>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/Serialization/ScriptSerializationCache.h"
#include "Runtime/Mono/Tests/ScriptingHostStart.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace scriptserializationhost
{
// The executable's name for its failures, set as the host starts.
inline const char* s_BenchmarkName = "benchmark";

// Ends the process with the reason on the error stream, before anything is timed.
[[noreturn]] inline void Fail(const char* why)
{
    std::fprintf(stderr, "%s: %s; nothing was timed\n", s_BenchmarkName, why);
    std::abort();
}

// Starts the host in a domain named after the executable and returns the benchmark data
// assembly's image; fails with what did not start.
inline MonoImage* StartHost(const char* benchmarkName)
{
    s_BenchmarkName = benchmarkName;
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    if (scriptinghost::StartRuntime(MOXEL_BENCH_MONO_LIBRARY, benchmarkName) == nullptr ||
        !scriptinghost::StartObjectModel())
        Fail("the scripting runtime did not start");
    MonoManager* manager = scriptinghost::StartManagerWithLibraries(MOXEL_BENCH_SCRIPT_FOLDER,
                                                                    {"ScriptSerializationBenchmarkData.dll"});
    if (manager == nullptr || manager->GetEngineImage() == nullptr)
        Fail("the engine assembly did not load");
    InitializeScriptSerialization();
    ResetScriptSerializationTables();
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), MOXEL_BENCH_SCRIPT_FOLDER
                                                       "/Managed/ScriptSerializationBenchmarkData.dll");
    MonoImage* image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
    if (image == nullptr)
        Fail("the benchmark data assembly did not load");
    return image;
}

// A new object of the class, held by a pinning GC handle for the life of the process (the cases
// read it between collections), filled by its Fill method over the arguments; null when it could not
// be made or Fill threw.
inline MonoObject* NewPinnedFilled(MonoClass* klass, void** fillArguments, int argumentCount)
{
    MonoObject* object = NewScriptingObject(klass);
    if (object == nullptr)
        return nullptr;
    mono_gchandle_new(object, 1);
    MonoMethod* fill = mono_class_get_method_from_name(klass, "Fill", argumentCount);
    if (fill == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(fill, object, fillArguments, &exception);
    return exception == nullptr ? object : nullptr;
}
} // namespace scriptserializationhost
