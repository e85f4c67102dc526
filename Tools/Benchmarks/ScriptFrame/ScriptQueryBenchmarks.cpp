// Single component queries from C# and full collections of the managed heap with many engine
// wrappers, beside bare embeddings of the same runtime in the same run:
// - GetComponentTransform/engine and GetComponentScript/engine: a C# loop of 1,000
//   GetComponent<T>() calls on one game object, T its Transform or its script's class (the
//   engine's fast path). .../bare-internal-call: the same loop over an internal call registered
//   straight with mono_add_internal_call that hands back a component wrapper it keeps (the
//   transition's floor).
// - FullCollection/engine/100000: mono_gc_collect at the oldest generation with 100,000
//   game objects, each with its managed wrapper made and held by the engine.
//   FullCollection/gchandles/100000: the same collection with 100,000 plain managed objects, each
//   held by a strong GC handle of the embedding API.
// The time reported is per loop (or collection) on both sides.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tools/Benchmarks/ScriptFrame/ScriptedPlayer.h"

namespace
{
constexpr int kQueries = 1000;
constexpr int kWrappedObjects = 100000;

// The component the bare internal call answers with, held by a strong handle.
std::uint32_t s_BareAnswer = 0;

MonoObject* BareLookup(MonoObject*)
{
    return mono_gchandle_get_target(s_BareAnswer);
}

MonoMethod* QueryLoop(const char* name)
{
    MonoClass* loops = scriptedplayer::FindScriptClass("ComponentQueryLoops");
    MonoMethod* method = mono_class_get_method_from_name(loops, name, 2);
    if (method == nullptr)
        scriptedplayer::Fail("a component query loop is missing");
    return method;
}

void RunQueryLoop(benchmark::State& state, const char* loopName)
{
    static bool registered = false;
    if (!registered)
    {
        mono_add_internal_call("MoxelBench.ComponentQueryLoops::BareLookup", reinterpret_cast<const void*>(&BareLookup));
        registered = true;
    }
    const std::vector<GameObject*> objects =
        scriptedplayer::MakeScriptedObjects(scriptedplayer::FindScriptClass("EmptyUpdate"), 1);
    GameObject& go = *objects[0];
    s_BareAnswer = mono_gchandle_new(ScriptingWrapperForObject(go.GetComponentPtrAtIndex(0)), 0);
    MonoMethod* loop = QueryLoop(loopName);
    MonoObject* target = ScriptingWrapperForObject(&go);
    std::int32_t count = kQueries;
    void* arguments[2] = {target, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* found = mono_runtime_invoke(loop, nullptr, arguments, &exception);
        if (exception != nullptr || found == nullptr || *static_cast<std::int32_t*>(mono_object_unbox(found)) != count)
            scriptedplayer::Fail("a query loop did not find its component every time");
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
    mono_gchandle_free(s_BareAnswer);
    scriptedplayer::DestroyAll(objects);
}

void BM_GetComponentEngineType(benchmark::State& state)
{
    RunQueryLoop(state, "EngineType");
}

void BM_GetComponentScriptClass(benchmark::State& state)
{
    RunQueryLoop(state, "ScriptClass");
}

void BM_GetComponentBare(benchmark::State& state)
{
    RunQueryLoop(state, "Bare");
}

void CollectFully(benchmark::State& state)
{
    const int oldest = mono_gc_max_generation();
    for (auto _ : state)
        mono_gc_collect(oldest);
}

void BM_FullCollectionEngineWrappers(benchmark::State& state)
{
    std::vector<GameObject*> objects;
    objects.reserve(kWrappedObjects);
    for (int i = 0; i < kWrappedObjects; ++i)
    {
        GameObject* go = CreateGameObject(core::string("Wrapped"), nullptr);
        if (go == nullptr || ScriptingWrapperForObject(go) == nullptr)
            scriptedplayer::Fail("a wrapped object could not be made");
        objects.push_back(go);
    }
    CollectFully(state);
    for (GameObject* go : objects)
        DestroyObjectChecked(go, false);
    scriptedplayer::RunFrame();
}

void BM_FullCollectionHandles(benchmark::State& state)
{
    MonoClass* plain = mono_get_object_class();
    std::vector<std::uint32_t> handles;
    handles.reserve(kWrappedObjects);
    for (int i = 0; i < kWrappedObjects; ++i)
        handles.push_back(mono_gchandle_new(mono_object_new(mono_domain_get(), plain), 0));
    CollectFully(state);
    for (std::uint32_t handle : handles)
        mono_gchandle_free(handle);
}
} // namespace

BENCHMARK(BM_GetComponentEngineType)->Name("GetComponentTransform/engine");
BENCHMARK(BM_GetComponentBare)->Name("GetComponentTransform/bare-internal-call");
BENCHMARK(BM_GetComponentScriptClass)->Name("GetComponentScript/engine");
BENCHMARK(BM_GetComponentBare)->Name("GetComponentScript/bare-internal-call");
BENCHMARK(BM_FullCollectionEngineWrappers)->Name("FullCollection/engine/100000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCollectionHandles)->Name("FullCollection/gchandles/100000")->Unit(benchmark::kMillisecond);
