// The transient-data rings and the flush list on lavapipe under the validation layer: aligned
// pieces, chunk growth and recycling as frames really complete, lock-free allocation from many
// threads, copies to device-local twins, and the flushes that non-coherent memory needs (on memory
// types of our own, SeparateMemoryTypes.h, since lavapipe's one type is coherent).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/vulkan/MappedRangeFlushList.h"
#include "Runtime/GfxDevice/vulkan/Tests/SeparateMemoryTypes.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanFrameTest.h"
#include "Runtime/GfxDevice/vulkan/VKRingBuffer.h"

namespace
{
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr VkBufferUsageFlags kGeometryUsage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT;

std::vector<std::vector<VkMappedMemoryRange>> s_Flushes;
PFN_vkFlushMappedMemoryRanges s_RealFlush = nullptr;

VKAPI_ATTR VkResult VKAPI_CALL RecordingFlush(VkDevice device, std::uint32_t count, const VkMappedMemoryRange* ranges)
{
    s_Flushes.emplace_back(ranges, ranges + count);
    return s_RealFlush(device, count, ranges);
}

class RingBufferTest : public VulkanFrameTest
{
protected:
    void SetUp() override
    {
        VulkanFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        s_Flushes.clear();
        s_RealFlush = g_VulkanAPI.vkFlushMappedMemoryRanges;
        g_VulkanAPI.vkFlushMappedMemoryRanges = &RecordingFlush;
        BeginFrame();
    }
    void TearDown() override
    {
        m_Rings.clear();
        VulkanFrameTest::TearDown();
        if (s_RealFlush != nullptr)
            g_VulkanAPI.vkFlushMappedMemoryRanges = s_RealFlush;
        m_SeparateMemory.reset();
    }

    VKRingBuffer& MakeRing(VkBufferUsageFlags usage, std::uint64_t size, bool twin, std::uint32_t alignment,
                           VKRingKind kind, MappedRangeFlushList* flushList)
    {
        m_Rings.push_back(
            std::make_unique<VKRingBuffer>(Allocator(), usage, size, twin, alignment, kind, flushList));
        return *m_Rings.back();
    }

    std::unique_ptr<ScopedSeparateMemoryTypes> m_SeparateMemory;
    std::vector<std::unique_ptr<VKRingBuffer>> m_Rings;
};
} // namespace

TEST_F(RingBufferTest, PiecesAreRoundedUpToTheAlignment)
{
    VKRingBuffer& ring = MakeRing(kGeometryUsage, kMiB, false, 256, kVKRingGeometry, nullptr);
    const VKRingBufferChunk* chunk = ring.GetCurrentChunk();
    ASSERT_NE(chunk, nullptr);
    const VKRingAllocation first = ring.Allocate(100, m_Recorder, m_Frame);
    ASSERT_NE(first.pointer, nullptr);
    EXPECT_EQ(first.size, 100u);
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(first.buffer, chunk->hostBuffer->GetBuffer());
    EXPECT_EQ(chunk->writeOffset.load(), 256u);
    const VKRingAllocation second = ring.AllocateWithoutRecorder(1, m_Frame);
    EXPECT_EQ(second.offset, 256u);
    EXPECT_EQ(static_cast<std::uint8_t*>(second.pointer) - static_cast<std::uint8_t*>(first.pointer), 256);
    EXPECT_EQ(second.size, 1u);
    EXPECT_FALSE(ring.NeedsFlush()) << "lavapipe's memory is coherent";
}

TEST_F(RingBufferTest, AFullChunkIsReplacedByOneThatFitsFourRequests)
{
    VKRingBuffer& ring = MakeRing(kGeometryUsage, kMiB, false, 16, kVKRingGeometry, nullptr);
    const VKRingAllocation large = ring.Allocate(3 * kMiB, m_Recorder, m_Frame);
    ASSERT_NE(large.pointer, nullptr);
    EXPECT_EQ(large.offset, 0u);
    EXPECT_EQ(ring.GetCurrentChunk()->size, 12 * kMiB);
    EXPECT_EQ(ring.GetRetiredCount(), 0u) << "the 1 MiB chunk is too small to be taken again";
    std::memset(large.pointer, 0xAB, 3 * kMiB);

    // A small request on a full chunk gets a chunk of the same size.
    ASSERT_NE(ring.Allocate(9 * kMiB, m_Recorder, m_Frame).pointer, nullptr);
    const VKRingAllocation small = ring.Allocate(100, m_Recorder, m_Frame);
    ASSERT_NE(small.pointer, nullptr);
    EXPECT_EQ(small.offset, 0u);
    EXPECT_EQ(ring.GetCurrentChunk()->size, 12 * kMiB);
    EXPECT_EQ(ring.GetRetiredCount(), 1u) << "the full chunk waits for its frame";
}

TEST_F(RingBufferTest, ARetiredChunkReturnsOnlyOnceItsFrameCompleted)
{
    VKRingBuffer& ring = MakeRing(kGeometryUsage, 64 * 1024, false, 16, kVKRingGeometry, nullptr);
    const VKRingBufferChunk* first = ring.GetCurrentChunk();
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(ring.Allocate(16 * 1024, m_Recorder, m_Frame).pointer, nullptr);
    EXPECT_EQ(ring.GetCurrentChunk(), first);
    // The chunk filled in this frame, which the GPU has not completed: a new chunk is made.
    ASSERT_NE(ring.Allocate(16 * 1024, m_Recorder, m_Frame).pointer, nullptr);
    const VKRingBufferChunk* second = ring.GetCurrentChunk();
    EXPECT_NE(second, first);
    EXPECT_EQ(ring.GetCurrentChunk()->size, 64u * 1024);
    EXPECT_EQ(ring.GetRetiredCount(), 1u);
    EndFrame();
    WaitForGPU();
    BeginFrame();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(ring.Allocate(16 * 1024, m_Recorder, m_Frame).pointer, nullptr);
    EXPECT_EQ(ring.GetCurrentChunk(), second);
    ASSERT_NE(ring.Allocate(16, m_Recorder, m_Frame).pointer, nullptr);
    EXPECT_EQ(ring.GetCurrentChunk(), first) << "the oldest chunk, its frame done, is taken again";
    EXPECT_EQ(ring.GetCurrentChunk()->writeOffset.load(), 16u);
    EXPECT_EQ(ring.GetRetiredCount(), 1u);
}

TEST_F(RingBufferTest, ThreadsGetDisjointPieces)
{
    VKRingBuffer& ring = MakeRing(kGeometryUsage, 16 * 1024, false, 16, kVKRingGeometry, nullptr);
    constexpr int kThreads = 8;
    constexpr int kPerThread = 400;
    struct Piece
    {
        VKRingAllocation allocation;
        int thread;
        int index;
    };
    std::vector<std::vector<Piece>> pieces(kThreads);
    const std::uint64_t frame = m_Frame;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&ring, &pieces, frame, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                const std::uint64_t size = 8 + 8 * ((t + i) % 5);
                const VKRingAllocation allocation = ring.AllocateWithoutRecorder(size, frame);
                if (allocation.pointer == nullptr)
                    continue;
                std::memset(allocation.pointer, t * 31 + i % 7, size);
                pieces[t].push_back({allocation, t, i});
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::map<VkBuffer, std::vector<std::pair<std::uint64_t, std::uint64_t>>> ranges;
    std::size_t count = 0;
    for (const std::vector<Piece>& list : pieces)
    {
        for (const Piece& piece : list)
        {
            ++count;
            ranges[piece.allocation.buffer].push_back({piece.allocation.offset, piece.allocation.size});
            const auto* bytes = static_cast<const std::uint8_t*>(piece.allocation.pointer);
            const std::uint8_t expected = static_cast<std::uint8_t>(piece.thread * 31 + piece.index % 7);
            for (std::uint64_t b = 0; b < piece.allocation.size; ++b)
                ASSERT_EQ(bytes[b], expected) << "piece of thread " << piece.thread << " overwritten";
        }
    }
    EXPECT_EQ(count, std::size_t(kThreads * kPerThread)) << "every request was served";
    EXPECT_GT(ranges.size(), 1u) << "the chunk was refilled while the threads raced";
    for (auto& [buffer, list] : ranges)
    {
        std::sort(list.begin(), list.end());
        for (std::size_t i = 1; i < list.size(); ++i)
            ASSERT_LE(list[i - 1].first + list[i - 1].second, list[i].first) << "overlapping pieces";
    }
}

TEST_F(RingBufferTest, WrittenRangesAreCopiedToTheDeviceLocalTwin)
{
    VKRingBuffer& ring = MakeRing(VK_BUFFER_USAGE_TRANSFER_SRC_BIT, 4096, true, 16, kVKRingConstants, nullptr);
    const VKRingBufferChunk* chunk = ring.GetCurrentChunk();
    ASSERT_NE(chunk, nullptr);
    ASSERT_NE(chunk->deviceBuffer, nullptr);
    ASSERT_NE(chunk->deviceBuffer->GetMapped(), nullptr) << "lavapipe's device-local memory is host-visible";
    std::memset(chunk->deviceBuffer->GetMapped(), 0, 4096);
    const VKRingAllocation first = ring.Allocate(40, m_Recorder, m_Frame);
    ASSERT_NE(first.pointer, nullptr);
    EXPECT_EQ(first.buffer, chunk->deviceBuffer->GetBuffer()) << "callers bind the twin";
    std::memset(first.pointer, 0x11, 40);
    ring.CopyPendingLocked(*m_Recorder);
    EXPECT_EQ(chunk->copiedOffset, 48u);
    const VKRingAllocation second = ring.Allocate(16, m_Recorder, m_Frame);
    std::memset(second.pointer, 0x22, 16);
    ring.CopyPendingLocked(*m_Recorder);
    EXPECT_EQ(chunk->copiedOffset, 64u);
    EndFrame();
    WaitForGPU();
    const auto* twin = static_cast<const std::uint8_t*>(chunk->deviceBuffer->GetMapped());
    EXPECT_EQ(twin[0], 0x11);
    EXPECT_EQ(twin[39], 0x11);
    EXPECT_EQ(twin[48], 0x22);
    EXPECT_EQ(twin[63], 0x22);
    EXPECT_EQ(twin[64], 0);
    BeginFrame();
}

TEST_F(RingBufferTest, CoherentRingsNeverReachTheFlushList)
{
    MappedRangeFlushList flushList;
    flushList.Setup(false, m_Device);
    VKRingBuffer& ring = MakeRing(kGeometryUsage, 4096, false, 16, kVKRingConstants, &flushList);
    EXPECT_FALSE(ring.NeedsFlush());
    EXPECT_EQ(flushList.GetRingCount(), 0u);
    ASSERT_NE(ring.Allocate(100, m_Recorder, m_Frame).pointer, nullptr);
    ring.CopyPendingLocked(*m_Recorder);
    flushList.AddRange(MakeMappedRange(*ring.GetCurrentChunk()->hostBuffer->GetAllocation(), 64));
    EXPECT_EQ(flushList.GetPendingCount(), 0u);
    flushList.Flush();
    EXPECT_TRUE(s_Flushes.empty());
}

TEST_F(RingBufferTest, NonCoherentRingsFlushWhatTheyWrote)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "unthreaded");
        s_Flushes.clear();
        m_Rings.clear();
        EndFrame();
        WaitForGPU();
        m_Allocator.reset();
        if (m_SeparateMemory == nullptr)
            m_SeparateMemory = std::make_unique<ScopedSeparateMemoryTypes>();
        BeginFrame();
        MappedRangeFlushList flushList;
        flushList.Setup(threaded, m_Device);
        VKRingBuffer& ring = MakeRing(kGeometryUsage, 4096, false, 16, kVKRingConstants, &flushList);
        ASSERT_TRUE(ring.NeedsFlush());
        EXPECT_EQ(flushList.GetRingCount(), 1u);
        const VKAllocation& memory = *ring.GetCurrentChunk()->hostBuffer->GetAllocation();
        const VkDeviceSize atom = m_Context->nonCoherentAtomSize;
        ASSERT_GT(atom, 16u);

        ASSERT_NE(ring.Allocate(100, m_Recorder, m_Frame).pointer, nullptr);
        if (!threaded)
            ring.CopyPendingLocked(*m_Recorder); // the submission publishes what was written
        flushList.Flush();
        ASSERT_EQ(s_Flushes.size(), 1u);
        ASSERT_EQ(s_Flushes[0].size(), 1u);
        EXPECT_EQ(s_Flushes[0][0].memory, memory.memory);
        EXPECT_EQ(s_Flushes[0][0].offset, memory.offset);
        EXPECT_EQ(s_Flushes[0][0].size, (112 + atom - 1) / atom * atom) << "whole atoms from the start";

        // More data: only the new part (from its atom) is added.
        ASSERT_NE(ring.Allocate(200, m_Recorder, m_Frame).pointer, nullptr);
        if (!threaded)
            ring.CopyPendingLocked(*m_Recorder);
        flushList.Flush();
        ASSERT_EQ(s_Flushes.size(), 2u);
        const std::size_t expectedRanges = threaded ? 2 : 1; // threaded keeps ranges until the clear
        ASSERT_EQ(s_Flushes[1].size(), expectedRanges);
        const VkMappedMemoryRange& added = s_Flushes[1].back();
        EXPECT_EQ(added.offset, memory.offset + 112 / atom * atom);
        EXPECT_EQ(added.offset + added.size, memory.offset + (312 + atom - 1) / atom * atom);

        flushList.Flush();
        EXPECT_EQ(s_Flushes.size(), threaded ? 3u : 2u) << "unthreaded, nothing is left to flush";
        flushList.ClearPending();
        EXPECT_EQ(flushList.GetPendingCount(), 0u);
        flushList.Flush();
        EXPECT_EQ(s_Flushes.size(), threaded ? 3u : 2u) << "nothing written since the clear";
        m_Rings.clear();
    }
}
