// Transform benchmarks. SetLocalPosition_Nodes<N>: the root of a tree of N transforms (a root with
// N - 1 children) gets a new local position, which marks the whole subtree for the interested
// systems, walks it for "OnTransformChanged" receivers (there are none) and queues the block.
// Anchor "plain-loop": the floor of that work, one store and N change-bit writes over a flat array.
// GetPosition_Depth<D>: the world position of the leaf of a chain D transforms deep, walked up
// through the block. Anchor "matrix-chain": the same chain as D affine 3x4 matrix products with
// the math library. World positions are checked against the matrix chain before anything is timed.
// The object model is brought up on first use, after main has set up the main thread, and the
// trees live until the process ends.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tools/Benchmarks/BaseClasses/ObjectModelWorld.h"

// Links trees the way loading does, without notification (the transform's test access).
class TransformTestAccess
{
public:
    static void Link(Transform& child, Transform& father)
    {
        child.m_Father = &father;
        father.m_Children.push_back(&child);
    }
};

namespace
{
const Quaternionf kStepRotation(0.0f, 0.0f, 0.0523360f, 0.9986295f); // 6 degrees about z
const Vector3f kStepPosition(0.5f, 0.25f, 0.0f);
const Vector3f kStepScale(1.0f, 1.0f, 1.0f);

Transform* NewTransform(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    auto* t =
        static_cast<Transform*>(ProduceObject(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (t == nullptr)
    {
        std::fprintf(stderr, "TransformBenchmarks: no transform could be made; nothing was timed\n");
        std::abort();
    }
    t->Reset();
    t->SetLocalPositionRotationScale(position, rotation, scale);
    return t;
}

struct TransformWorld
{
    std::int32_t positionSystem = -1;

    TransformWorld()
    {
        EnsureObjectModelWorld();
        // One engine system that wants to hear of every move, as renderers do.
        positionSystem =
            GetTransformChangeDispatch()->RegisterSystem(TransformChangeDispatch::kInterestedInPosition);
    }

    [[noreturn]] static void Fail(const char* what)
    {
        std::fprintf(stderr, "TransformBenchmarks: %s; nothing was timed\n", what);
        std::abort();
    }

    // Trees are made once per size: the benchmark runner calls each case several times.
    std::vector<std::pair<std::uint32_t, Transform*>> flatTrees;
    std::vector<std::pair<std::uint32_t, Transform*>> chains;

    Transform* FlatTree(std::uint32_t count)
    {
        for (const auto& made : flatTrees)
        {
            if (made.first == count)
                return made.second;
        }
        flatTrees.emplace_back(count, MakeFlatTree(count));
        return flatTrees.back().second;
    }

    Transform* Chain(std::uint32_t depth)
    {
        for (const auto& made : chains)
        {
            if (made.first == depth)
                return made.second;
        }
        chains.emplace_back(depth, MakeChain(depth));
        return chains.back().second;
    }

    // A root with count - 1 children, each interested for the position system.
    Transform* MakeFlatTree(std::uint32_t count)
    {
        Transform* root = NewTransform(Vector3f(0, 0, 0), Quaternionf::Identity(), kStepScale);
        for (std::uint32_t i = 1; i < count; ++i)
            TransformTestAccess::Link(*NewTransform(kStepPosition, kStepRotation, kStepScale), *root);
        root->EnsureTransformHierarchy();
        TransformHierarchy* h = root->GetTransformAccess().hierarchy;
        if (h == nullptr)
            Fail("a tree's block could not be built");
        for (std::uint32_t i = 0; i < count; ++i)
            GetTransformChangeDispatch()->SetSystemInterested(h, i, positionSystem, true);
        return root;
    }

    // A chain depth transforms deep; returns the leaf.
    static Transform* MakeChain(std::uint32_t depth)
    {
        Transform* node = NewTransform(kStepPosition, kStepRotation, kStepScale);
        Transform* root = node;
        for (std::uint32_t i = 1; i < depth; ++i)
        {
            Transform* child = NewTransform(kStepPosition, kStepRotation, kStepScale);
            TransformTestAccess::Link(*child, *node);
            node = child;
        }
        root->EnsureTransformHierarchy();
        return node;
    }
};

TransformWorld& World()
{
    static TransformWorld world;
    return world;
}

Matrix4x4f StepMatrix()
{
    Matrix4x4f m;
    m.SetTRS(kStepPosition, kStepRotation, kStepScale);
    return m;
}

Vector3f MatrixChainPosition(const Matrix4x4f& step, std::uint32_t depth)
{
    Matrix4x4f world = step;
    for (std::uint32_t i = 1; i < depth; ++i)
    {
        Matrix4x4f next;
        MultiplyMatrices3x4(step, world, next);
        world = next;
    }
    return Vector3f(world.Get(0, 3), world.Get(1, 3), world.Get(2, 3));
}

void SetLocalPositionEngine(benchmark::State& state)
{
    const std::uint32_t count = static_cast<std::uint32_t>(state.range(0));
    Transform* root = World().FlatTree(count);
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        root->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void SetLocalPositionPlainLoop(benchmark::State& state)
{
    const std::uint32_t count = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint32_t> changed(count, 0);
    std::vector<float> positions(3, 0.0f);
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        positions[0] = x;
        for (std::uint32_t i = 0; i < count; ++i)
            changed[i] |= 1u;
        benchmark::DoNotOptimize(changed.data());
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void GetPositionEngine(benchmark::State& state)
{
    const std::uint32_t depth = static_cast<std::uint32_t>(state.range(0));
    Transform* leaf = World().Chain(depth);
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetPosition());
}

void GetPositionMatrixChain(benchmark::State& state)
{
    const std::uint32_t depth = static_cast<std::uint32_t>(state.range(0));
    const Matrix4x4f step = StepMatrix();
    for (auto _ : state)
        benchmark::DoNotOptimize(MatrixChainPosition(step, depth));
}

// Both sides must agree before the numbers mean anything.
bool CheckPositionsAgree()
{
    for (std::uint32_t depth : {1u, 8u, 64u})
    {
        const Vector3f engine = World().Chain(depth)->GetPosition();
        const Vector3f oracle = MatrixChainPosition(StepMatrix(), depth);
        if (std::fabs(engine.x - oracle.x) > 1e-3f || std::fabs(engine.y - oracle.y) > 1e-3f ||
            std::fabs(engine.z - oracle.z) > 1e-3f)
        {
            std::fprintf(stderr,
                         "TransformBenchmarks: depth %u: engine (%g, %g, %g), matrices (%g, %g, %g)\n", depth,
                         engine.x, engine.y, engine.z, oracle.x, oracle.y, oracle.z);
            return false;
        }
    }
    return true;
}

void CheckedGetPositionEngine(benchmark::State& state)
{
    static const bool agree = CheckPositionsAgree();
    if (!agree)
        TransformWorld::Fail("world positions disagree with the matrix chain");
    GetPositionEngine(state);
}
} // namespace

BENCHMARK(SetLocalPositionEngine)->Name("SetLocalPosition_Nodes/engine")->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(SetLocalPositionPlainLoop)->Name("SetLocalPosition_Nodes/plain-loop")->Arg(1)->Arg(100)->Arg(10000);
BENCHMARK(CheckedGetPositionEngine)->Name("GetPosition_Depth/engine")->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(GetPositionMatrixChain)->Name("GetPosition_Depth/matrix-chain")->Arg(1)->Arg(8)->Arg(64);
