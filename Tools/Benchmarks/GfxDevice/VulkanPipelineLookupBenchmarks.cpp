// Hits in a Vulkan program's pipeline table from 1 and 8 threads, beside a sparsehash
// dense_hash_map with the same XXH32 hash of the 128-byte key under a std::shared_mutex. Both hold
// the same 256 keys; no Vulkan call is made (the pipelines are stand-in handles). Registered when
// the process starts; the executable's main runs them with the other device benchmarks.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include <sparsehash/dense_hash_map>

#include "Runtime/GfxDevice/vulkan/PipelineTable.h"

namespace
{
constexpr int kKeyCount = 256;

GraphicsPipelineKey KeyOf(int i)
{
    GraphicsPipelineKey key;
    key.Clear();
    key.strides[0] = 32;
    key.variant = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull;
    key.forcedCullMode = -1;
    return key;
}

VkPipeline StandIn(const GraphicsPipelineKey& key, void*)
{
    return reinterpret_cast<VkPipeline>(static_cast<std::uintptr_t>(key.variant | 1));
}

struct Keys
{
    GraphicsPipelineKey keys[kKeyCount];
    Keys()
    {
        for (int i = 0; i < kKeyCount; ++i)
            keys[i] = KeyOf(i);
    }
};

const Keys& AllKeys()
{
    static const Keys keys;
    return keys;
}

PipelineTable& EngineTable()
{
    static PipelineTable* table = []
    {
        auto* made = new PipelineTable;
        for (const GraphicsPipelineKey& key : AllKeys().keys)
            made->FindOrCreate(key, &StandIn, nullptr);
        return made;
    }();
    return *table;
}

struct KeyHash
{
    std::size_t operator()(const GraphicsPipelineKey& key) const { return HashPipelineKey(key); }
};
struct KeyEqual
{
    bool operator()(const GraphicsPipelineKey& a, const GraphicsPipelineKey& b) const { return a == b; }
};

// The plain form: a dense map under a reader-writer mutex.
struct SharedMutexMap
{
    google::dense_hash_map<GraphicsPipelineKey, VkPipeline, KeyHash, KeyEqual> map;
    std::shared_mutex mutex;

    SharedMutexMap()
    {
        GraphicsPipelineKey empty;
        std::memset(&empty, 0xFE, sizeof(empty));
        map.set_empty_key(empty);
        for (const GraphicsPipelineKey& key : AllKeys().keys)
            map[key] = StandIn(key, nullptr);
    }

    VkPipeline Find(const GraphicsPipelineKey& key)
    {
        std::shared_lock<std::shared_mutex> lock(mutex);
        auto found = map.find(key);
        return found != map.end() ? found->second : VK_NULL_HANDLE;
    }
};

void PipelineLookup_engine(benchmark::State& state)
{
    PipelineTable& table = EngineTable();
    const GraphicsPipelineKey* keys = AllKeys().keys;
    int i = state.thread_index() * 17;
    for (auto _ : state)
        benchmark::DoNotOptimize(table.FindOrCreate(keys[++i % kKeyCount], &StandIn, nullptr));
    state.SetItemsProcessed(state.iterations());
}

void PipelineLookup_sharedMutex(benchmark::State& state)
{
    static SharedMutexMap* map = new SharedMutexMap;
    const GraphicsPipelineKey* keys = AllKeys().keys;
    int i = state.thread_index() * 17;
    for (auto _ : state)
        benchmark::DoNotOptimize(map->Find(keys[++i % kKeyCount]));
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(PipelineLookup_engine)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(PipelineLookup_sharedMutex)->Threads(1)->Threads(8)->UseRealTime();
