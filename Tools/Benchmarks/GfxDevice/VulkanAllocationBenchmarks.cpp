// The Vulkan device's hot allocation paths on lavapipe, each beside the plain form it replaces:
// ring allocation at 1 to 8 threads beside a bump allocator under a mutex, interned-state lookups
// (hits) beside std::unordered_map under std::shared_mutex, and a 1 KiB sub-allocation and free
// beside one vkAllocateMemory and vkFreeMemory per request. Registered when the process starts;
// the executable's main runs them with the other device benchmarks.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/vulkan/VKBufferResource.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKDeviceMemory.h"
#include "Runtime/GfxDevice/vulkan/VKRingBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKStateObjectCache.h"

namespace
{
constexpr std::uint64_t kChunkSize = 4 * 1024 * 1024;
constexpr std::uint64_t kPieceSize = 64;
constexpr int kStateCount = 64;

struct VulkanSetup
{
    VKContext* context = nullptr;
    VkPhysicalDeviceMemoryProperties memory = {};
    DeferredReleaseQueue releaseQueue;
    std::unique_ptr<VKBufferAllocator> allocator;
    std::unique_ptr<VKRingBuffer> ring;
    int hostType = -1;
};

// Made once, on the first case that needs it; the process ends with it.
VulkanSetup& Vulkan()
{
    static VulkanSetup* setup = [] {
        auto* made = new VulkanSetup;
        made->context = InitializeVulkanContext();
        if (made->context == nullptr)
        {
            std::fprintf(stderr, "GfxDeviceBenchmarks: no Vulkan device\n");
            std::abort();
        }
        g_VulkanAPI.vkGetPhysicalDeviceMemoryProperties(made->context->physicalDevice, &made->memory);
        made->hostType = FindMemoryType(made->memory, ~0u, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        made->allocator = std::make_unique<VKBufferAllocator>(made->context->physicalDevice, made->context->device,
                                                              made->releaseQueue);
        // Pieces stamped with frame 0, which counts as completed: full chunks come straight back.
        made->ring = std::make_unique<VKRingBuffer>(*made->allocator, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, kChunkSize,
                                                    false, 16, kVKRingGeometry, nullptr);
        return made;
    }();
    return *setup;
}

// The plain form of a ring: one buffer, an offset under a mutex, back to 0 when full.
class MutexBumpAllocator
{
public:
    MutexBumpAllocator() : m_Memory(kChunkSize) {}
    void* Allocate(std::uint64_t size)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Offset + size > m_Memory.size())
            m_Offset = 0;
        void* piece = m_Memory.data() + m_Offset;
        m_Offset += size;
        return piece;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::uint8_t> m_Memory;
    std::uint64_t m_Offset = 0;
};

void RingAllocate_engine(benchmark::State& state)
{
    VKRingBuffer& ring = *Vulkan().ring;
    for (auto _ : state)
    {
        const VKRingAllocation piece = ring.AllocateWithoutRecorder(kPieceSize, 0);
        if (piece.pointer == nullptr)
        {
            state.SkipWithError("ring allocation failed");
            break;
        }
        benchmark::DoNotOptimize(piece.pointer);
    }
    state.SetItemsProcessed(state.iterations());
}

void RingAllocate_mutex(benchmark::State& state)
{
    static MutexBumpAllocator bump;
    for (auto _ : state)
        benchmark::DoNotOptimize(bump.Allocate(kPieceSize));
    state.SetItemsProcessed(state.iterations());
}

GfxRasterState RasterState(int i)
{
    GfxRasterState state;
    std::memset(&state, 0, sizeof(state));
    state.cullMode = i % 3;
    state.depthBias = i;
    state.slopeScaledDepthBias = 0.5f;
    return state;
}

struct RasterHash
{
    size_t operator()(const GfxRasterState& state) const { return StateDescriptionHash<GfxRasterState>()(state); }
};
struct RasterEqual
{
    bool operator()(const GfxRasterState& a, const GfxRasterState& b) const
    {
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    }
};

// The same map a plain implementation would keep: the interned copies by value, a shared lock for
// lookups and an exclusive one for insertion.
class SharedMutexStateMap
{
public:
    const GfxRasterState* FindOrInsert(const GfxRasterState& description)
    {
        {
            std::shared_lock<std::shared_mutex> lock(m_Mutex);
            auto found = m_Map.find(description);
            if (found != m_Map.end())
                return found->second.get();
        }
        std::unique_lock<std::shared_mutex> lock(m_Mutex);
        auto& slot = m_Map[description];
        if (slot == nullptr)
            slot = std::make_unique<GfxRasterState>(description);
        return slot.get();
    }

private:
    std::shared_mutex m_Mutex;
    std::unordered_map<GfxRasterState, std::unique_ptr<GfxRasterState>, RasterHash, RasterEqual> m_Map;
};

template <class Map>
void LookUpStates(benchmark::State& state, Map& map)
{
    GfxRasterState descriptions[kStateCount];
    for (int i = 0; i < kStateCount; ++i)
    {
        descriptions[i] = RasterState(i);
        map.FindOrInsert(descriptions[i]);
    }
    int i = state.thread_index();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.FindOrInsert(descriptions[i & (kStateCount - 1)]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void StateFindOrInsert_engine(benchmark::State& state)
{
    static ConcurrentStateMap<GfxRasterState>* map = [] {
        auto* made = new ConcurrentStateMap<GfxRasterState>;
        made->Init();
        return made;
    }();
    LookUpStates(state, *map);
}

void StateFindOrInsert_sharedmutex(benchmark::State& state)
{
    static SharedMutexStateMap map;
    LookUpStates(state, map);
}

void SubAllocate_engine(benchmark::State& state)
{
    VulkanSetup& vulkan = Vulkan();
    SubAllocatingMemoryAllocator allocator(256, 0x40000, 128);
    const VkDevice device = vulkan.context->device;
    for (auto _ : state)
    {
        const VKAllocation allocation =
            allocator.Allocate(device, &vulkan.memory, 1024, static_cast<std::uint32_t>(vulkan.hostType), 16);
        if (IsEmptyAllocation(allocation))
        {
            state.SkipWithError("sub-allocation failed");
            break;
        }
        allocator.Free(device, allocation);
    }
    state.SetItemsProcessed(state.iterations());
}

void SubAllocate_vkAllocateMemory(benchmark::State& state)
{
    VulkanSetup& vulkan = Vulkan();
    const VkDevice device = vulkan.context->device;
    VkMemoryAllocateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    info.allocationSize = 1024;
    info.memoryTypeIndex = static_cast<std::uint32_t>(vulkan.hostType);
    for (auto _ : state)
    {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        if (g_VulkanAPI.vkAllocateMemory(device, &info, nullptr, &memory) != VK_SUCCESS)
        {
            state.SkipWithError("vkAllocateMemory failed");
            break;
        }
        g_VulkanAPI.vkFreeMemory(device, memory, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}

[[maybe_unused]] const bool s_Registered = [] {
    for (int threads : {1, 2, 4, 8})
    {
        benchmark::RegisterBenchmark("RingAllocate/engine", RingAllocate_engine)->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark("RingAllocate/mutex", RingAllocate_mutex)->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark("StateFindOrInsert/engine", StateFindOrInsert_engine)
            ->Threads(threads)
            ->UseRealTime();
        benchmark::RegisterBenchmark("StateFindOrInsert/sharedmutex", StateFindOrInsert_sharedmutex)
            ->Threads(threads)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("SubAllocate/engine", SubAllocate_engine);
    benchmark::RegisterBenchmark("SubAllocate/vkAllocateMemory", SubAllocate_vkAllocateMemory);
    return true;
}();
} // namespace
