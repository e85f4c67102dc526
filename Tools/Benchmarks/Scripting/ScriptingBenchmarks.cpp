// Internal calls registered through the engine's forwarder beside the same natives registered
// straight with the runtime, and ScriptingInvocation beside a bare mono_runtime_invoke, on Debian's
// Mono through the embedding library. Both sides of a case run the same managed loop over their
// own set of calls in one process. The runtime's thread suspend mode is recorded in the context.
//
// Cases (each "<case>/engine" beside "<case>/mono"):
//   InternalCallTrivial       1,000 calls of int Add(int, int)
//   InternalCallNativePointer 1,000 calls that read a bound wrapper's native pointer
//   InternalCallRaise         100 calls on an unbound wrapper, each raising NullReferenceException
//                             caught by the script
//   InvokeEmptyMethod         one call of an empty static method from native code

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
constexpr int kCallsPerLoop = 1000;
constexpr int kRaisesPerLoop = 100;

int AddNative(int a, int b)
{
    return a + b;
}

int ReadForwarded(MonoObject* wrapper)
{
    void* native = GetScriptingWrapperNativePointer(wrapper);
    if (native == nullptr)
        RaiseNullReferenceForSelf();
    return *static_cast<const int*>(native);
}

// What a binding registered with the runtime directly does: the same read, and the runtime's raise.
int ReadBare(MonoObject* wrapper)
{
    void* native = nullptr;
    if (wrapper != nullptr)
        std::memcpy(&native, reinterpret_cast<const char*>(wrapper) + kScriptingWrapperNativePointerOffset,
                    sizeof(native));
    if (native == nullptr)
        mono_raise_exception(
            mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", ""));
    return *static_cast<const int*>(native);
}

const ScriptingInternalCall kForwardedCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelBenchmarks.Calls::AddForwarded", AddNative),
    SCRIPTING_INTERNAL_CALL("MoxelBenchmarks.Calls::ReadForwarded", ReadForwarded),
};

struct BenchmarkRuntime
{
    MonoClass* calls = nullptr;
    MonoObject* boundWrapper = nullptr;
    MonoObject* unboundWrapper = nullptr;
    int nativeValue = 3;
};

BenchmarkRuntime s_Runtime;

[[noreturn]] void Fail(const char* why)
{
    std::fprintf(stderr, "ScriptingBenchmarks: %s; nothing was timed\n", why);
    std::abort();
}

MonoObject* NewPinnedWrapper(void* native)
{
    MonoClass* wrapperClass =
        mono_class_from_name(mono_class_get_image(s_Runtime.calls), "MoxelBenchmarks", "Wrapper");
    MonoObject* wrapper =
        wrapperClass != nullptr ? mono_object_new(mono_domain_get(), wrapperClass) : nullptr;
    if (wrapper == nullptr)
        Fail("the wrapper class is missing");
    mono_field_set_value(wrapper, mono_class_get_field_from_name(wrapperClass, "m_CachedPtr"), &native);
    mono_gchandle_new(wrapper, 1);
    return wrapper;
}

void StartRuntime()
{
    if (!LoadMonoFunctions(core::string(MOXEL_BENCH_MONO_LIBRARY)))
        Fail("the embedding library could not be loaded");
    MonoDomain* domain = mono_jit_init_version("ScriptingBenchmarks", "v4.0.30319");
    MonoAssembly* assembly =
        domain != nullptr ? mono_domain_assembly_open(domain, MOXEL_BENCH_ASSEMBLY) : nullptr;
    if (assembly == nullptr)
        Fail("the benchmark assembly could not be opened");
    s_Runtime.calls = mono_class_from_name(mono_assembly_get_image(assembly), "MoxelBenchmarks", "Calls");
    if (s_Runtime.calls == nullptr)
        Fail("the benchmark class is missing");
    RegisterScriptingInternalCalls(kForwardedCalls);
    mono_add_internal_call("MoxelBenchmarks.Calls::AddBare", reinterpret_cast<const void*>(&AddNative));
    mono_add_internal_call("MoxelBenchmarks.Calls::ReadBare", reinterpret_cast<const void*>(&ReadBare));
    s_Runtime.boundWrapper = NewPinnedWrapper(&s_Runtime.nativeValue);
    s_Runtime.unboundWrapper = NewPinnedWrapper(nullptr);
}

MonoMethod* Method(const char* name, int parameters)
{
    MonoMethod* method = mono_class_get_method_from_name(s_Runtime.calls, name, parameters);
    if (method == nullptr)
        Fail("a benchmark method is missing");
    return method;
}

// Runs a loop method once and returns its int result; an escaped exception is a failure.
int RunLoop(MonoMethod* method, MonoObject* wrapper, int count)
{
    void* withWrapper[] = {wrapper, &count};
    void* countOnly[] = {&count};
    MonoObject* exception = nullptr;
    MonoObject* result =
        mono_runtime_invoke(method, nullptr, wrapper != nullptr ? withWrapper : countOnly, &exception);
    if (exception != nullptr || result == nullptr)
        Fail("a benchmark loop threw");
    return *static_cast<const int*>(mono_object_unbox(result));
}

struct LoopCase
{
    const char* name;
    const char* forwarded;
    const char* bare;
    MonoObject* BenchmarkRuntime::*wrapper; // null: the loop takes only its count
    int count;
};

void RegisterLoopCase(const LoopCase& loop)
{
    const int parameters = loop.wrapper != nullptr ? 2 : 1;
    MonoMethod* forwarded = Method(loop.forwarded, parameters);
    MonoMethod* bare = Method(loop.bare, parameters);
    MonoObject* wrapper = loop.wrapper != nullptr ? s_Runtime.*(loop.wrapper) : nullptr;
    if (RunLoop(forwarded, wrapper, loop.count) != RunLoop(bare, wrapper, loop.count))
        Fail("the forwarded and the bare calls answer differently");
    for (const auto& side : {std::make_pair("engine", forwarded), std::make_pair("mono", bare)})
    {
        benchmark::RegisterBenchmark(
            (std::string(loop.name) + "/" + side.first).c_str(),
            [method = side.second, wrapper, count = loop.count](benchmark::State& state)
            {
                for (auto _ : state)
                    benchmark::DoNotOptimize(RunLoop(method, wrapper, count));
                state.counters["ns_per_call"] =
                    benchmark::Counter(count * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
            });
    }
}

void InvokeWithScriptingInvocation(benchmark::State& state, ScriptingMethodHandle method)
{
    for (auto _ : state)
    {
        ScriptingInvocation invocation(method);
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(invocation.Invoke(&exception));
    }
}

void InvokeBare(benchmark::State& state, MonoMethod* method)
{
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, nullptr, &exception));
    }
}

void RegisterCases()
{
    const LoopCase loops[] = {
        {"InternalCallTrivial", "AddLoopForwarded", "AddLoopBare", nullptr, kCallsPerLoop},
        {"InternalCallNativePointer", "ReadLoopForwarded", "ReadLoopBare", &BenchmarkRuntime::boundWrapper,
         kCallsPerLoop},
        {"InternalCallRaise", "RaiseLoopForwarded", "RaiseLoopBare", &BenchmarkRuntime::unboundWrapper,
         kRaisesPerLoop},
    };
    for (const LoopCase& loop : loops)
        RegisterLoopCase(loop);
    if (RunLoop(Method("RaiseLoopForwarded", 2), s_Runtime.unboundWrapper, kRaisesPerLoop) != kRaisesPerLoop)
        Fail("not every forwarded raise reached the script");

    MonoMethod* empty = Method("Empty", 0);
    benchmark::RegisterBenchmark("InvokeEmptyMethod/engine", InvokeWithScriptingInvocation,
                                 MakeScriptingMethodHandle(empty));
    benchmark::RegisterBenchmark("InvokeEmptyMethod/mono", InvokeBare, empty);
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    StartRuntime();
    RegisterCases();

    const char* suspend = std::getenv("MONO_THREADS_SUSPEND");
    benchmark::AddCustomContext("mono_threads_suspend", suspend != nullptr ? suspend : "(runtime default)");
    return RunRegisteredBenchmarks(argc, argv);
}
