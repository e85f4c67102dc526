#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanFrameTest.h"
#include "Runtime/GfxDevice/vulkan/VKDynamicGeometryBuffer.h"

namespace
{
struct DeviceRecord
{
    std::vector<std::pair<int, std::uint32_t>> defaultRequests; // kind, vertex count
    std::vector<VKGeometryDraw> draws;
    std::vector<DynamicGeometryDrawRecord> records;
    VkBuffer defaultBuffer = VK_NULL_HANDLE;
};

bool DefaultVertices(void* device, int kind, std::uint32_t vertexCount, VkBuffer& buffer, VkDeviceSize& offset,
                     std::uint32_t& stride)
{
    DeviceRecord& record = *static_cast<DeviceRecord*>(device);
    record.defaultRequests.push_back({kind, vertexCount});
    buffer = record.defaultBuffer;
    offset = 0;
    stride = 16;
    return true;
}

void DrawBuffers(void* device, const VKGeometryDraw& draw)
{
    DeviceRecord& record = *static_cast<DeviceRecord*>(device);
    record.draws.push_back(draw);
    record.records.assign(draw.records, draw.records + draw.recordCount);
}

// Opens the protected record lookup to the tests.
class TestGeometryBuffer : public VKDynamicGeometryBuffer
{
public:
    using VKDynamicGeometryBuffer::GetChunkInfo;
    using VKDynamicGeometryBuffer::VKDynamicGeometryBuffer;
};
} // namespace

class VKDynamicGeometryBufferTest : public VulkanFrameTest
{
protected:
    void SetUp() override
    {
        VulkanFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Ring = std::make_unique<VKRingBuffer>(Allocator(),
                                                VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
                                                1 << 16, false, 16, kVKRingGeometry, nullptr);
        m_Device.defaultBuffer = reinterpret_cast<VkBuffer>(std::uintptr_t{0xDEF});
        m_Buffer = std::make_unique<TestGeometryBuffer>(*m_Ring, VKGeometryDeviceHooks{&DefaultVertices, &DrawBuffers, &m_Device});
        m_Buffer->SetFrameFence(m_Frame, nullptr);
    }

    void TearDown() override
    {
        m_Buffer.reset();
        m_Ring.reset();
        VulkanFrameTest::TearDown();
    }

    DeviceRecord m_Device;
    std::unique_ptr<VKRingBuffer> m_Ring;
    std::unique_ptr<TestGeometryBuffer> m_Buffer;
};

TEST_F(VKDynamicGeometryBufferTest, AFarIndexGrowsThePoolBlockByBlockAndFramesEmptyTheirParity)
{
    DynamicGeometryChunk far;
    far.index = 200;
    far.stamp = 4;
    EXPECT_EQ(m_Buffer->GetChunkInfo(far, false), nullptr);
    DynamicGeometryChunkInfo* info = m_Buffer->GetChunkInfo(far, true);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->topology, -1);
    EXPECT_EQ(m_Buffer->GetBlockCount(0), 4u);
    EXPECT_EQ(m_Buffer->GetUsedCount(0), 201u);
    EXPECT_EQ(m_Buffer->GetChunkInfo(far, false), info);
    DynamicGeometryChunk odd;
    odd.index = 3;
    odd.stamp = 5;
    ASSERT_NE(m_Buffer->GetChunkInfo(odd, true), nullptr);
    DynamicGeometryChunk render;
    render.index = 0;
    render.stamp = 0x80000007u;
    ASSERT_NE(m_Buffer->GetChunkInfo(render, true), nullptr);
    EXPECT_EQ(m_Buffer->GetUsedCount(1), 4u);
    EXPECT_EQ(m_Buffer->GetUsedCount(2), 1u);

    // Frame 5 empties the odd pool and the render thread's, not the even one.
    m_Buffer->NewFrame(5);
    EXPECT_EQ(m_Buffer->GetUsedCount(0), 201u);
    EXPECT_EQ(m_Buffer->GetUsedCount(1), 0u);
    EXPECT_EQ(m_Buffer->GetUsedCount(2), 0u);
    EXPECT_EQ(m_Buffer->GetBlockCount(1), 1u);
    EXPECT_EQ(m_Buffer->GetChunkInfo(odd, false), nullptr);

    // An index no frame could reach is refused, not grown to.
    DynamicGeometryChunk absurd;
    absurd.index = 1 << 30;
    EXPECT_EQ(m_Buffer->GetChunkInfo(absurd, true), nullptr);
}

TEST_F(VKDynamicGeometryBufferTest, AMissingTangentGetsDefaultDataForTheFurthestVertex)
{
    DynamicGeometryChunk chunk;
    ASSERT_TRUE(m_Buffer->GetChunk(16, 8, 6, 0, chunk));
    ASSERT_NE(chunk.vertices, nullptr);
    ASSERT_NE(chunk.indices, nullptr);
    for (int i = 0; i < 6; ++i)
        chunk.indices[i] = static_cast<std::uint16_t>(i % 4);
    m_Buffer->ReleaseChunk(chunk, 8, 6);
    const DynamicGeometryDrawRange ranges[2] = {{16, 0, 4, 0, 3}, {16, 3, 5, 3, 3}};
    const std::uint32_t position = 1u << 0;
    const std::uint32_t tangent = 1u << 7;
    m_Buffer->DrawChunk(chunk, position | tangent, position, nullptr, ranges, 2);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    const VKGeometryDraw& draw = m_Device.draws[0];
    EXPECT_NE(draw.indexBuffer, VK_NULL_HANDLE);
    ASSERT_EQ(draw.streamCount, 2);
    EXPECT_EQ(draw.strides[0], 16u);
    EXPECT_EQ(draw.streams[1], m_Device.defaultBuffer);
    ASSERT_EQ(m_Device.defaultRequests.size(), 1u);
    EXPECT_EQ(m_Device.defaultRequests[0].first, 1);
    EXPECT_EQ(m_Device.defaultRequests[0].second, 8u); // base vertex 3 + 5 vertices
    ASSERT_EQ(m_Device.records.size(), 2u);
    EXPECT_EQ(m_Device.records[1].baseVertex, 3);
    EXPECT_EQ(m_Device.records[1].firstIndex, 3);

    // A shader that wants nothing missing draws the chunk's stream alone.
    m_Buffer->DrawChunk(chunk, position, position, nullptr, nullptr, 0);
    ASSERT_EQ(m_Device.draws.size(), 2u);
    EXPECT_EQ(m_Device.draws[1].streamCount, 1);
}
