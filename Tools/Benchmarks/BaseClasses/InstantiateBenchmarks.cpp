// Instantiation benchmarks. Instantiate/engine/<N>: CloneObject of a tree of N game objects (a root, a
// chain of ten below it and the rest spread as children of those), each with its transform; the copy
// is deleted with the timer paused. Anchor Instantiate/memcpy-stream/<N>: one memcpy of as many bytes as the
// objects' memory streams hold together, the floor of moving their state. The copy is checked to
// have N nodes before anything is timed. The object model is brought up on first use and the source
// trees live until the process ends.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"
#include "Runtime/Serialize/ObjectCopy.h"
#include "Tools/Benchmarks/BaseClasses/ObjectModelWorld.h"

namespace
{
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "InstantiateBenchmarks: %s; nothing was timed\n", what);
    std::abort();
}

template <class T>
T* Produce()
{
    Object* object = ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        Fail("an object could not be made");
    return static_cast<T*>(object);
}

Transform* NewNode(Transform* father, int index)
{
    GameObject* go = Produce<GameObject>();
    go->Reset();
    go->SetName("Node");
    Transform* transform = Produce<Transform>();
    transform->Reset();
    transform->SetLocalPosition(Vector3f(float(index), 1.0f, 0.0f));
    go->InsertComponentAtFront(transform);
    if (father != nullptr && !transform->SetParent(father, Transform::kLocalPositionStays))
        Fail("a tree could not be built");
    return transform;
}

// Children before their fathers, so the root frees the block last.
void DeleteTree(Transform& root)
{
    std::vector<Transform*> order = {&root};
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        for (std::size_t c = 0; c < order[i]->GetChildrenCount(); ++c)
            order.push_back(order[i]->GetChild(c));
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        DeleteGameObjectUnlocked((*it)->GetGameObject());
}

struct Tree
{
    Transform* root;
    std::size_t streamBytes;
};

struct InstantiateWorld
{
    InstantiateWorld() { EnsureObjectModelWorld(); }

    const Tree& TreeOf(int count)
    {
        auto found = trees.find(count);
        if (found != trees.end())
            return found->second;
        std::vector<Transform*> nodes = {NewNode(nullptr, 0)};
        for (int i = 1; i < count; ++i)
            nodes.push_back(NewNode(nodes[static_cast<std::size_t>(i <= 10 ? i - 1 : i % 10)], i));
        std::size_t bytes = 0;
        dynamic_array<std::uint8_t> stream(kMemTempAlloc);
        for (Transform* node : nodes)
        {
            WriteObjectToVector(node->GetGameObject(), stream);
            bytes += stream.size();
            WriteObjectToVector(*node, stream);
            bytes += stream.size();
        }
        return trees[count] = {nodes[0], bytes};
    }

    std::map<int, Tree> trees;
};

InstantiateWorld& World()
{
    static InstantiateWorld world;
    return world;
}

void Clone_Objects(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const Tree& tree = World().TreeOf(count);
    Object* check = CloneObject(tree.root->GetGameObject());
    Transform* checkRoot =
        check != nullptr ? static_cast<GameObject*>(check)->QueryComponent<Transform>() : nullptr;
    if (checkRoot == nullptr || checkRoot->GetHierarchyCount() != static_cast<std::uint32_t>(count))
        Fail("the copy does not have the source's nodes");
    DeleteTree(*checkRoot);

    for (auto _ : state)
    {
        Object* copy = CloneObject(tree.root->GetGameObject());
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        DeleteTree(*static_cast<GameObject*>(copy)->QueryComponent<Transform>());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["stream_bytes"] = static_cast<double>(tree.streamBytes);
}
BENCHMARK(Clone_Objects)->Name("Instantiate/engine")->Arg(1)->Arg(100)->Arg(1000);

void Clone_Objects_MemcpyStream(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::size_t bytes = World().TreeOf(count).streamBytes;
    std::vector<std::uint8_t> from(bytes, 0x5a);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["stream_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(Clone_Objects_MemcpyStream)->Name("Instantiate/memcpy-stream")->Arg(1)->Arg(100)->Arg(1000);
} // namespace
