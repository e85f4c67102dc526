#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGeometryBuffer.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class DynamicGeometryBufferTest : public testing::Test
{
protected:
    void SetUp() override { GetGraphicsCaps()->nativeQuadsAvailable = false; }
    RecordingGeometryBuffer m_Buffer;
};

TEST_F(DynamicGeometryBufferTest, ChunksGoStaleWhenTheFrameAdvances)
{
    DynamicGeometryChunk first;
    DynamicGeometryChunk second;
    ASSERT_TRUE(m_Buffer.GetChunk(12, 4, 0, kPrimitiveTriangles, first));
    ASSERT_TRUE(m_Buffer.GetChunk(12, 4, 0, kPrimitiveTriangles, second));
    EXPECT_EQ(second.index, first.index + 1);
    EXPECT_TRUE(m_Buffer.IsChunkValid(first));
    EXPECT_EQ(first.stamp & 0x80000000u, 0u) << "a buffer of the main thread uses the main-thread counters";

    AdvanceMainThreadGeometryFrame();
    EXPECT_FALSE(m_Buffer.IsChunkValid(first));
    EXPECT_FALSE(m_Buffer.IsChunkValid(second));
    ASSERT_TRUE(m_Buffer.GetChunk(12, 4, 0, kPrimitiveTriangles, second));
    EXPECT_EQ(second.index, 0) << "the new frame counts chunks from 0";
    EXPECT_TRUE(m_Buffer.IsChunkValid(second));
    EXPECT_FALSE(m_Buffer.IsChunkValid(DynamicGeometryChunk{}));
}

TEST_F(DynamicGeometryBufferTest, ABufferMadeOffTheMainThreadFollowsTheRenderThreadFrames)
{
    RecordingGeometryBuffer* buffer = nullptr;
    std::thread([&] { buffer = new RecordingGeometryBuffer(); }).join();
    ASSERT_TRUE(buffer->IsCreatedOffMainThread());
    buffer->NewFrame(41);
    DynamicGeometryChunk chunk;
    ASSERT_TRUE(buffer->GetChunk(4, 1, 0, kPrimitivePoints, chunk));
    EXPECT_EQ(chunk.stamp, 0x80000000u | 42u);
    EXPECT_EQ(chunk.index, 0);
    AdvanceMainThreadGeometryFrame();
    EXPECT_TRUE(buffer->IsChunkValid(chunk)) << "the main thread's frame does not touch render-thread chunks";
    buffer->NewFrame(42);
    EXPECT_FALSE(buffer->IsChunkValid(chunk));
    delete buffer;
}

TEST_F(DynamicGeometryBufferTest, AnEmptyChunkTouchesNoMemoryAndDrawsNothing)
{
    DynamicGeometryChunk chunk;
    ASSERT_TRUE(m_Buffer.GetChunk(0, 0, 0, kPrimitiveTriangles, chunk));
    EXPECT_EQ(m_Buffer.vertexAllocations, 0);
    EXPECT_EQ(m_Buffer.indexAllocations, 0);
    EXPECT_EQ(chunk.vertices, nullptr);
    EXPECT_EQ(chunk.indices, nullptr);
    m_Buffer.ReleaseChunk(chunk, 0, 0);
    m_Buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(m_Buffer.draws.empty());

    // Indices taken but none written draws nothing either.
    DynamicGeometryChunk indexed;
    ASSERT_TRUE(m_Buffer.GetChunk(12, 3, 3, kPrimitiveTriangles, indexed));
    m_Buffer.ReleaseChunk(indexed, 3, 0);
    m_Buffer.DrawChunk(indexed, 1, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(m_Buffer.draws.empty());
}

TEST_F(DynamicGeometryBufferTest, QuadsBecomeTriangleIndicesWithoutNativeQuads)
{
    DynamicGeometryChunk chunk;
    ASSERT_TRUE(m_Buffer.GetChunk(4, 8, 0, kPrimitiveQuads, chunk));
    m_Buffer.ReleaseChunk(chunk, 8, 0);
    m_Buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(m_Buffer.draws.size(), 1u);
    const RecordingGeometryBuffer::Draw& draw = m_Buffer.draws[0];
    EXPECT_EQ(draw.indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    ASSERT_EQ(draw.records.size(), 1u);
    EXPECT_EQ(draw.records[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(draw.records[0].indexCount, 12);
    EXPECT_EQ(draw.records[0].vertexCount, 8);

    // Quads given by indices are turned from the caller's indices.
    DynamicGeometryChunk indexed;
    ASSERT_TRUE(m_Buffer.GetChunk(4, 6, 4, kPrimitiveQuads, indexed));
    ASSERT_NE(indexed.indices, nullptr);
    const std::uint16_t quad[4] = {5, 1, 3, 2};
    std::copy(quad, quad + 4, indexed.indices);
    m_Buffer.ReleaseChunk(indexed, 6, 4);
    m_Buffer.DrawChunk(indexed, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(m_Buffer.draws.size(), 2u);
    EXPECT_EQ(m_Buffer.draws[1].indices, (std::vector<std::uint16_t>{5, 1, 3, 5, 3, 2}));
}

TEST_F(DynamicGeometryBufferTest, NativeQuadsStayQuads)
{
    GetGraphicsCaps()->nativeQuadsAvailable = true;
    DynamicGeometryChunk chunk;
    ASSERT_TRUE(m_Buffer.GetChunk(4, 8, 0, kPrimitiveQuads, chunk));
    m_Buffer.ReleaseChunk(chunk, 8, 0);
    m_Buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(m_Buffer.draws.size(), 1u);
    EXPECT_EQ(m_Buffer.draws[0].records[0].topology, kPrimitiveQuads);
    EXPECT_EQ(m_Buffer.indexAllocations, 0);
    GetGraphicsCaps()->nativeQuadsAvailable = false;
}

TEST_F(DynamicGeometryBufferTest, AReleaseCommitsNoMoreThanTheChunkWasTakenFor)
{
    DynamicGeometryChunk chunk;
    ASSERT_TRUE(m_Buffer.GetChunk(16, 10, 6, kPrimitiveTriangles, chunk));
    m_Buffer.ReleaseChunk(chunk, 500, 7000);
    ASSERT_EQ(m_Buffer.commits.size(), 1u);
    EXPECT_EQ(m_Buffer.commits[0].vertexCount, 10u);
    EXPECT_EQ(m_Buffer.commits[0].indexCount, 6u);
}

TEST_F(DynamicGeometryBufferTest, RequestsBeyondTheBufferAreRefusedWithOneLine)
{
    m_Buffer.vertexByteLimit = 1000;
    m_Buffer.indexByteLimit = 100;
    struct Case
    {
        std::uint32_t stride, vertices, indices;
    } cases[] = {
        {12, 100, 0},           // beyond the buffer's vertex memory
        {4, 10, 51},            // beyond its index memory
        {0x10000, 0x10000, 0},  // beyond what 32-bit byte counts hold
        {4, 1, 0x80000000u},    // so are its index bytes
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        DynamicGeometryChunk chunk;
        m_Buffer.commits.clear();
        EXPECT_FALSE(m_Buffer.GetChunk(c.stride, c.vertices, c.indices, kPrimitiveTriangles, chunk));
        EXPECT_EQ(chunk.vertices, nullptr);
        EXPECT_EQ(chunk.indices, nullptr);
        EXPECT_FALSE(m_Buffer.IsChunkOpen());
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.stride << " " << c.vertices << " " << c.indices;
        EXPECT_NE(entries[0].message.find("cannot be handed out"), std::string::npos) << entries[0].message;
        ASSERT_EQ(m_Buffer.commits.size(), 1u) << "the chunk is given up";
        EXPECT_EQ(m_Buffer.commits[0].vertexCount, 0u);
    }
}

TEST_F(DynamicGeometryBufferTest, RangesBecomeDeviceDrawRecords)
{
    DynamicGeometryChunk indexed;
    ASSERT_TRUE(m_Buffer.GetChunk(8, 10, 12, kPrimitiveTriangles, indexed));
    m_Buffer.ReleaseChunk(indexed, 10, 12);
    const DynamicGeometryDrawRange ranges[2] = {{8, 0, 4, 0, 6}, {8, 4, 6, 6, 6}};
    m_Buffer.DrawChunk(indexed, 3, 7, nullptr, ranges, 2);
    ASSERT_EQ(m_Buffer.draws.size(), 1u);
    const RecordingGeometryBuffer::Draw& draw = m_Buffer.draws[0];
    EXPECT_EQ(draw.channelMask, 3u);
    EXPECT_EQ(draw.availableChannelMask, 7u);
    EXPECT_EQ(draw.stride, 8);
    ASSERT_EQ(draw.records.size(), 2u);
    EXPECT_EQ(draw.records[1].firstIndex, 6);
    EXPECT_EQ(draw.records[1].indexCount, 6);
    EXPECT_EQ(draw.records[1].baseVertex, 4);
    EXPECT_EQ(draw.records[1].firstVertex, 0);
    EXPECT_EQ(draw.records[1].vertexCount, 6);

    // Without indices the range's first vertex is where the draw starts; more ranges than the stack
    // holds come from the heap.
    DynamicGeometryChunk plain;
    ASSERT_TRUE(m_Buffer.GetChunk(8, 300, 0, kPrimitivePoints, plain));
    m_Buffer.ReleaseChunk(plain, 300, 0);
    std::vector<DynamicGeometryDrawRange> many;
    for (int i = 0; i < 100; ++i)
        many.push_back({8, i * 3, 3, 0, 0});
    m_Buffer.DrawChunk(plain, 1, 1, nullptr, many.data(), static_cast<int>(many.size()));
    ASSERT_EQ(m_Buffer.draws.size(), 2u);
    ASSERT_EQ(m_Buffer.draws[1].records.size(), 100u);
    EXPECT_EQ(m_Buffer.draws[1].records[99].firstVertex, 297);
    EXPECT_EQ(m_Buffer.draws[1].records[99].baseVertex, 0);
    EXPECT_EQ(m_Buffer.draws[1].records[99].topology, kPrimitivePoints);
}

TEST(GeometryPrimitiveCount, NeverGoesNegative)
{
    struct Case
    {
        int topology;
        std::uint32_t count, primitives;
    } cases[] = {
        {kPrimitiveTriangles, 7, 2}, {kPrimitiveTriangleStrip, 10, 8}, {kPrimitiveTriangleStrip, 1, 0},
        {kPrimitiveTriangleStrip, 0, 0}, {kPrimitiveQuads, 9, 4}, {kPrimitiveLines, 5, 2},
        {kPrimitiveLineStrip, 0, 0}, {kPrimitiveLineStrip, 4, 3}, {kPrimitivePoints, 6, 6}, {9, 6, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrimitiveCount(c.topology, c.count), c.primitives) << c.topology << " " << c.count;
}

TEST(GfxDeviceDynamicGeometry, TheBufferIsMadeOnceAndAdvancedByTheDevice)
{
    RecordingGfxDevice device;
    DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(device.GetDynamicGeometryBuffer(), buffer);
    EXPECT_EQ(device.buffersCreated, 1);
    device.DestroyDynamicGeometryBuffer();
    EXPECT_NE(device.GetDynamicGeometryBuffer(), nullptr);
    EXPECT_EQ(device.buffersCreated, 2);

    NullGfxDevice null;
    EXPECT_EQ(null.GetDynamicGeometryBuffer(), nullptr);
    null.AdvanceDynamicGeometryBufferFrame(3); // a device without a buffer has nothing to advance
}
} // namespace

namespace
{
TEST(DynamicGeometryChunkReuse, ARecordTakenAgainInItsFrameKeepsNoOldPointers)
{
    RecordingGeometryBuffer buffer;
    DynamicGeometryChunk chunk;
    ASSERT_TRUE(buffer.GetChunk(4, 4, 6, kPrimitiveTriangles, chunk));
    ASSERT_NE(chunk.indices, nullptr);
    const std::int32_t index = chunk.index;
    buffer.ReleaseChunk(chunk, 4, 6);
    ASSERT_TRUE(buffer.GetChunk(4, 4, 0, kPrimitiveTriangles, chunk));
    EXPECT_EQ(chunk.index, index) << "the handle stays within its frame";
    EXPECT_EQ(chunk.indices, nullptr) << "no indices were asked for this time";
}
} // namespace
