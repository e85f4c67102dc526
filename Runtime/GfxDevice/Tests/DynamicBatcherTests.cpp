// The device's own dynamic batching over a recording device, with a vertex writer of the test.
// Built with the renderers' tests (Tools/Layers.txt): the meshes it batches are vertex data of a
// layer above the device.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/DynamicBatcher.h"
#include "Runtime/GfxDevice/Tests/RecordingGeometryBuffer.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr std::uint32_t kStride = 12;

// Writes each vertex as (source vertex index + world x translation, channel mask, flags).
std::uint32_t WriteTestVertices(std::uint8_t* destination, const Matrix4x4f& world, const VertexData&,
                                std::uint32_t firstVertex, std::uint32_t vertexCount, std::uint32_t channelMask,
                                std::uint32_t flags)
{
    for (std::uint32_t i = 0; i < vertexCount; ++i)
    {
        const float values[3] = {float(firstVertex + i) + world.Get(0, 3), float(channelMask), float(flags)};
        std::memcpy(destination + i * kStride, values, sizeof(values));
    }
    return vertexCount;
}

class DynamicBatcherTest : public testing::Test
{
protected:
    void SetUp() override { SetDynamicBatchVertexWriter(&WriteTestVertices); }
    void TearDown() override { SetDynamicBatchVertexWriter(nullptr); }

    static Matrix4x4f Translation(float x)
    {
        Matrix4x4f matrix;
        matrix.SetIdentity();
        matrix.Get(0, 3) = x;
        return matrix;
    }
    float VertexX(const RecordingGeometryBuffer::Draw& draw, int vertex) const
    {
        float x;
        std::memcpy(&x, draw.vertices.data() + vertex * kStride, sizeof(x));
        return x;
    }
    static int Count(const LogCapture& log, const std::string& part)
    {
        int count = 0;
        for (const std::string& message : log.Messages())
            count += message.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    RecordingGfxDevice m_Device;
    VertexData m_Mesh;
};

TEST_F(DynamicBatcherTest, MeshesAreTransformedIntoOneChunkWithRebasedIndices)
{
    const std::uint16_t triangle[] = {10, 11, 12};
    m_Device.BeginFrameStats();
    m_Device.BeginDynamicBatching(0x1, 0x3, kStride, nullptr, 100, 100, kPrimitiveTriangles);
    m_Device.DynamicBatchMesh(Translation(100), m_Mesh, 10, 3, triangle, 3, 5, 0);
    m_Device.DynamicBatchMesh(Translation(200), m_Mesh, 10, 3, triangle, 3, 5, 0);
    m_Device.EndDynamicBatching(0);
    const auto& draws = m_Device.Geometry().draws;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].indices, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(draws[0].vertices.size(), 6 * kStride);
    EXPECT_EQ(VertexX(draws[0], 0), 110.0f);
    EXPECT_EQ(VertexX(draws[0], 3), 210.0f);
    EXPECT_EQ(VertexX(draws[0], 5), 212.0f);
    EXPECT_EQ(draws[0].channelMask, 0x1u);
    EXPECT_EQ(draws[0].availableChannelMask, 0x3u);
    const GfxDeviceStats& stats = m_Device.GetFrameStats();
    EXPECT_EQ(stats.dynamicBatches, 1);
    EXPECT_EQ(stats.dynamicBatchedMeshes, 2);
    EXPECT_EQ(stats.dynamicBatchedVertices, 6);
    EXPECT_EQ(stats.dynamicBatchedPrimitives, 2);
    // The chunk is drawn under the identity world matrix.
    EXPECT_TRUE(m_Device.GetWorldMatrix().IsIdentity());
}

TEST_F(DynamicBatcherTest, QuadsBecomeTwoTrianglesEach)
{
    const std::uint16_t quad[] = {0, 1, 2, 3};
    m_Device.BeginDynamicBatching(0x1, 0x1, kStride, nullptr, 100, 8, kPrimitiveQuads);
    m_Device.DynamicBatchMesh(Translation(0), m_Mesh, 0, 4, quad, 4, 0, 0);
    m_Device.DynamicBatchMesh(Translation(0), m_Mesh, 0, 4, quad, 4, 0, 0);
    m_Device.EndDynamicBatching(0);
    const auto& draws = m_Device.Geometry().draws;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(DynamicBatcherTest, StripsAreStitchedByRepeatedIndices)
{
    const std::uint16_t strip[] = {0, 1, 2, 3};
    m_Device.BeginDynamicBatching(0x1, 0x1, kStride, nullptr, 100, 100, kPrimitiveTriangleStrip);
    m_Device.DynamicBatchMesh(Translation(0), m_Mesh, 0, 4, strip, 4, 0, 0);
    m_Device.DynamicBatchMesh(Translation(0), m_Mesh, 0, 4, strip, 4, 0, 0);
    m_Device.EndDynamicBatching(0);
    const auto& draws = m_Device.Geometry().draws;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].indices, (std::vector<std::uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7}));
}

TEST_F(DynamicBatcherTest, MeshesBeyondTheLimitsAreLeftOutAndReportedOnce)
{
    LogCapture log;
    const std::uint16_t triangle[] = {0, 1, 2};
    m_Device.BeginDynamicBatching(0x1, 0x1, kStride, nullptr, 6, 100, kPrimitiveTriangles);
    for (int i = 0; i < 4; ++i)
        m_Device.DynamicBatchMesh(Translation(0), m_Mesh, 0, 3, triangle, 3, 0, 0);
    // Index room: 3 indices allowed, the second mesh is refused.
    m_Device.EndDynamicBatching(0);
    m_Device.BeginDynamicBatching(0x1, 0x1, kStride, nullptr, 100, 3, kPrimitiveTriangles);
    m_Device.DynamicBatchMesh(Translation(0), m_Mesh, 0, 3, triangle, 3, 0, 0);
    m_Device.DynamicBatchMesh(Translation(0), m_Mesh, 0, 3, triangle, 3, 0, 0);
    // Indices missing for an indexed mesh.
    m_Device.DynamicBatchMesh(Translation(0), m_Mesh, 0, 3, nullptr, 3, 0, 0);
    m_Device.EndDynamicBatching(0);
    const auto& draws = m_Device.Geometry().draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertices.size(), 6 * kStride);
    EXPECT_EQ(draws[1].indices.size(), 3u);
    EXPECT_EQ(Count(log, "does not fit the batch's vertex or index limits"), 2);
}

TEST_F(DynamicBatcherTest, BatchesAreLimitedToSixteenBitIndices)
{
    const std::uint16_t triangle[] = {0, 1, 2};
    // A caller asking for more vertices gets a batch of 65,535.
    m_Device.BeginDynamicBatching(0x1, 0x1, kStride, nullptr, 1u << 20, 100, kPrimitiveTriangles);
    m_Device.DynamicBatchMesh(Translation(0), m_Mesh, 0, kDynamicBatchVertexLimit, triangle, 3, 0, 0);
    m_Device.DynamicBatchMesh(Translation(0), m_Mesh, 0, 3, triangle, 3, 0, 0);
    m_Device.EndDynamicBatching(0);
    ASSERT_EQ(m_Device.Geometry().draws.size(), 1u);
    EXPECT_EQ(m_Device.Geometry().draws[0].vertices.size(), std::size_t(kDynamicBatchVertexLimit) * kStride);
}

TEST_F(DynamicBatcherTest, NothingIsBatchedWithoutAVertexWriter)
{
    SetDynamicBatchVertexWriter(nullptr);
    const std::uint16_t triangle[] = {0, 1, 2};
    m_Device.BeginDynamicBatching(0x1, 0x1, kStride, nullptr, 100, 100, kPrimitiveTriangles);
    m_Device.DynamicBatchMesh(Translation(0), m_Mesh, 0, 3, triangle, 3, 0, 0);
    m_Device.EndDynamicBatching(0);
    EXPECT_TRUE(m_Device.Geometry().draws.empty());
}
} // namespace
