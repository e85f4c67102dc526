// Calls of script behaviours by the engine beside the same managed calls made bare through
// mono_runtime_invoke on the same objects, in the same run (the aim: within 1.2x):
// - UpdateBehaviours/engine/N: one pass of the update behaviour manager over N behaviours whose
//   script has an empty Update (N = 1, 100, 10,000).
//   UpdateBehaviours/mono_runtime_invoke/N: the same N scripts' Update invoked in a plain loop,
//   each instance found through a GC handle as the behaviours hold theirs.
// - CoroutinesYieldNull/engine/10000: one player frame with 10,000 behaviours, each running a
//   coroutine that yields null; each is resumed once by the delayed calls (the frame's other work,
//   about 8 us, is in).
//   CoroutinesYieldNull/mono_runtime_invoke/10000: 10,000 enumerators of the same iterator, each
//   stepped with MoveNext and its Current read, as the engine's coroutine step does.
// The time reported is per pass (or frame) on both sides.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tools/Benchmarks/ScriptFrame/ScriptedPlayer.h"

namespace
{
// GC handles of managed objects, freed with the holder.
class HandleList
{
public:
    HandleList() = default;
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    ~HandleList()
    {
        for (std::uint32_t handle : m_Handles)
            mono_gchandle_free(handle);
    }
    void Add(MonoObject* object) { m_Handles.push_back(mono_gchandle_new(object, 0)); }
    const std::vector<std::uint32_t>& Handles() const { return m_Handles; }

private:
    std::vector<std::uint32_t> m_Handles;
};

void Invoke(MonoMethod* method, MonoObject* target)
{
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, target, nullptr, &exception);
    if (exception != nullptr)
        scriptedplayer::Fail("a bare call threw");
}

void BM_UpdateBehavioursEngine(benchmark::State& state)
{
    const std::vector<GameObject*> objects = scriptedplayer::MakeScriptedObjects(
        scriptedplayer::FindScriptClass("EmptyUpdate"), static_cast<int>(state.range(0)));
    scriptedplayer::RunFrame();
    BehaviourManager* updates = GetBehaviourManager();
    for (auto _ : state)
        updates->Update();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    scriptedplayer::DestroyAll(objects);
}

void BM_UpdateBehavioursBare(benchmark::State& state)
{
    MonoClass* script = scriptedplayer::FindScriptClass("EmptyUpdate");
    const std::vector<GameObject*> objects =
        scriptedplayer::MakeScriptedObjects(script, static_cast<int>(state.range(0)));
    scriptedplayer::RunFrame();
    MonoMethod* update = mono_class_get_method_from_name(script, "Update", 0);
    if (update == nullptr)
        scriptedplayer::Fail("EmptyUpdate has no Update");
    HandleList instances;
    for (GameObject* go : objects)
        instances.Add(scriptedplayer::ScriptOf(*go).GetInstance());
    for (auto _ : state)
    {
        for (std::uint32_t handle : instances.Handles())
            Invoke(update, mono_gchandle_get_target(handle));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    scriptedplayer::DestroyAll(objects);
}

constexpr int kCoroutines = 10000;

void BM_CoroutinesYieldNullEngine(benchmark::State& state)
{
    const std::vector<GameObject*> objects =
        scriptedplayer::MakeScriptedObjects(scriptedplayer::FindScriptClass("YieldNullLoop"), kCoroutines);
    // Start, which starts the coroutine, and its first resume.
    scriptedplayer::RunFrame();
    scriptedplayer::RunFrame();
    for (auto _ : state)
        scriptedplayer::RunFrame();
    state.SetItemsProcessed(state.iterations() * kCoroutines);
    scriptedplayer::DestroyAll(objects);
}

void BM_CoroutinesYieldNullBare(benchmark::State& state)
{
    MonoClass* script = scriptedplayer::FindScriptClass("YieldNullLoop");
    MonoMethod* loop = mono_class_get_method_from_name(script, "Loop", 0);
    MonoClass* enumeratorInterface = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    MonoMethod* moveNext =
        enumeratorInterface != nullptr ? mono_class_get_method_from_name(enumeratorInterface, "MoveNext", 0) : nullptr;
    MonoMethod* current =
        enumeratorInterface != nullptr ? mono_class_get_method_from_name(enumeratorInterface, "get_Current", 0) : nullptr;
    if (loop == nullptr || moveNext == nullptr || current == nullptr)
        scriptedplayer::Fail("the coroutine's iterator could not be found");
    HandleList enumerators;
    MonoMethod* concreteMoveNext = nullptr;
    MonoMethod* concreteCurrent = nullptr;
    for (int i = 0; i < kCoroutines; ++i)
    {
        MonoObject* exception = nullptr;
        MonoObject* enumerator = mono_runtime_invoke(loop, nullptr, nullptr, &exception);
        if (exception != nullptr || enumerator == nullptr)
            scriptedplayer::Fail("the iterator could not be made");
        // Every enumerator is of the one compiler-made class.
        if (concreteMoveNext == nullptr)
        {
            concreteMoveNext = mono_object_get_virtual_method(enumerator, moveNext);
            concreteCurrent = mono_object_get_virtual_method(enumerator, current);
        }
        enumerators.Add(enumerator);
    }
    for (auto _ : state)
    {
        for (std::uint32_t handle : enumerators.Handles())
        {
            MonoObject* enumerator = mono_gchandle_get_target(handle);
            Invoke(concreteMoveNext, enumerator);
            Invoke(concreteCurrent, enumerator);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}
} // namespace

BENCHMARK(BM_UpdateBehavioursEngine)->Name("UpdateBehaviours/engine")->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_UpdateBehavioursBare)->Name("UpdateBehaviours/mono_runtime_invoke")->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(BM_CoroutinesYieldNullEngine)->Name("CoroutinesYieldNull/engine/10000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoroutinesYieldNullBare)
    ->Name("CoroutinesYieldNull/mono_runtime_invoke/10000")
    ->Unit(benchmark::kMicrosecond);
