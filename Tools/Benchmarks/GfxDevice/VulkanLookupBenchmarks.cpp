// The Vulkan device's shared lookups from 1 to 8 threads on lavapipe, each beside a
// std::unordered_map under a pthread_rwlock: sampler-cache hits by key and texture-registry hits
// by id. Registered when the process starts; the executable's main runs them with the other
// device benchmarks.

#include <benchmark/benchmark.h>

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"

namespace
{
constexpr int kEntryCount = 64;

struct LookupSetup
{
    VKContext* context = nullptr;
    DeferredReleaseQueue releaseQueue;
    std::unique_ptr<VKImageFactory> factory;
    std::unique_ptr<VKTextureRegistry> textures;
    PackedSamplerKey keys[kEntryCount] = {};
};

PackedSamplerKey KeyOf(int i)
{
    GfxTextureSamplingParams params = {};
    params.filter = i % 3;
    params.wrapU = i % 4;
    params.wrapV = (i / 4) % 4;
    params.anisotropy = 1;
    params.mipBias = static_cast<float>(i % 5);
    return PackSamplerKey(params, 2);
}

// Made once, on the first case that needs it; the process ends with it.
LookupSetup& Lookups()
{
    static LookupSetup* setup = []
    {
        auto* made = new LookupSetup;
        made->context = InitializeVulkanContext();
        if (made->context == nullptr)
        {
            std::fprintf(stderr, "GfxDeviceBenchmarks: no Vulkan device\n");
            std::abort();
        }
        made->factory = std::make_unique<VKImageFactory>(made->context->physicalDevice, made->context->device,
                                                         made->releaseQueue);
        made->textures = std::make_unique<VKTextureRegistry>(*made->factory);
        for (int i = 0; i < kEntryCount; ++i)
        {
            made->keys[i] = KeyOf(i);
            made->factory->GetSamplerCache().GetOrCreate(made->keys[i], made->context->device);
            made->textures->GetOrCreate(i + 1);
        }
        return made;
    }();
    return *setup;
}

// The plain form: a standard map under the system's reader-writer lock.
template <class Key>
class RwlockMap
{
public:
    RwlockMap() { pthread_rwlock_init(&m_Lock, nullptr); }
    void Insert(Key key, void* value)
    {
        pthread_rwlock_wrlock(&m_Lock);
        m_Map[key] = value;
        pthread_rwlock_unlock(&m_Lock);
    }
    void* Find(Key key)
    {
        pthread_rwlock_rdlock(&m_Lock);
        auto found = m_Map.find(key);
        void* value = found != m_Map.end() ? found->second : nullptr;
        pthread_rwlock_unlock(&m_Lock);
        return value;
    }

private:
    pthread_rwlock_t m_Lock;
    std::unordered_map<Key, void*> m_Map;
};

void SamplerLookup_engine(benchmark::State& state)
{
    LookupSetup& setup = Lookups();
    SamplerCache& cache = setup.factory->GetSamplerCache();
    int i = state.thread_index();
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.GetOrCreate(setup.keys[++i % kEntryCount], setup.context->device));
    state.SetItemsProcessed(state.iterations());
}

void SamplerLookup_rwlock(benchmark::State& state)
{
    // The keys come from the engine's set-up, so that both sides probe with the same keys; made
    // once, not by every case thread.
    static RwlockMap<PackedSamplerKey>* map = []
    {
        auto* made = new RwlockMap<PackedSamplerKey>;
        for (const PackedSamplerKey& key : Lookups().keys)
            made->Insert(key, made);
        return made;
    }();
    const PackedSamplerKey* keys = Lookups().keys;
    int i = state.thread_index();
    for (auto _ : state)
        benchmark::DoNotOptimize(map->Find(keys[++i % kEntryCount]));
    state.SetItemsProcessed(state.iterations());
}

void TextureLookup_engine(benchmark::State& state)
{
    VKTextureRegistry& textures = *Lookups().textures;
    int i = state.thread_index();
    for (auto _ : state)
        benchmark::DoNotOptimize(textures.Lookup(++i % kEntryCount + 1));
    state.SetItemsProcessed(state.iterations());
}

void TextureLookup_rwlock(benchmark::State& state)
{
    static RwlockMap<std::int32_t>* map = []
    {
        auto* made = new RwlockMap<std::int32_t>;
        for (int i = 0; i < kEntryCount; ++i)
            made->Insert(i + 1, made);
        return made;
    }();
    int i = state.thread_index();
    for (auto _ : state)
        benchmark::DoNotOptimize(map->Find(++i % kEntryCount + 1));
    state.SetItemsProcessed(state.iterations());
}

[[maybe_unused]] const bool s_Registered = []
{
    for (int threads : {1, 2, 4, 8})
    {
        benchmark::RegisterBenchmark("SamplerLookup/engine", SamplerLookup_engine)
            ->Threads(threads)
            ->UseRealTime();
        benchmark::RegisterBenchmark("SamplerLookup/rwlock", SamplerLookup_rwlock)
            ->Threads(threads)
            ->UseRealTime();
        benchmark::RegisterBenchmark("TextureLookup/engine", TextureLookup_engine)
            ->Threads(threads)
            ->UseRealTime();
        benchmark::RegisterBenchmark("TextureLookup/rwlock", TextureLookup_rwlock)
            ->Threads(threads)
            ->UseRealTime();
    }
    return true;
}();
} // namespace
