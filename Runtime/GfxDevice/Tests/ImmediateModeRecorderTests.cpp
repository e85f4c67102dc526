#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"
#include "Runtime/GfxDevice/Tests/RecordingGeometryBuffer.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class ImmediateModeTest : public testing::Test
{
protected:
    void SetUp() override { GetGraphicsCaps()->nativeQuadsAvailable = false; }

    void Vertices(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Device.ImmediateVertex(static_cast<float>(i), 0, 0);
    }
    const std::vector<RecordingGeometryBuffer::Draw>& Draws() { return m_Device.Geometry().draws; }
    // The recorded vertex i of a draw.
    static ImmediateVertexData VertexOf(const RecordingGeometryBuffer::Draw& draw, int i)
    {
        ImmediateVertexData vertex;
        std::memcpy(&vertex, draw.vertices.data() + i * sizeof(vertex), sizeof(vertex));
        return vertex;
    }

    RecordingGfxDevice m_Device;
};

TEST_F(ImmediateModeTest, LongBatchesAreSplitIntoChunks)
{
    struct Case
    {
        GfxPrimitiveType type;
        int vertices;
        std::vector<std::uint32_t> chunkVertices;
        std::vector<std::uint32_t> primitives;
    } cases[] = {
        // The strip goes on in the second chunk from vertices 767 and 768.
        {kPrimitiveTriangleStrip, 800, {768, 34}, {766, 32}},
        {kPrimitiveTriangles, 800, {768, 32}, {256, 10}},
        {kPrimitiveLines, 1000, {768, 232}, {384, 116}},
    };
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        device.ImmediateBegin(c.type, 0xFFFFFFFFu);
        for (int i = 0; i < c.vertices; ++i)
            device.ImmediateVertex(static_cast<float>(i), 0, 0);
        device.ImmediateEnd();
        const std::vector<RecordingGeometryBuffer::Draw>& draws = device.Geometry().draws;
        ASSERT_EQ(draws.size(), c.chunkVertices.size()) << c.type;
        for (std::size_t d = 0; d < draws.size(); ++d)
        {
            ASSERT_EQ(draws[d].records.size(), 1u);
            EXPECT_EQ(static_cast<std::uint32_t>(draws[d].records[0].vertexCount), c.chunkVertices[d]) << c.type;
            EXPECT_EQ(GetPrimitiveCount(c.type, c.chunkVertices[d]), c.primitives[d]) << c.type;
            EXPECT_EQ(draws[d].stride, 88);
            EXPECT_EQ(draws[d].channelMask, 0x7Fu);
            EXPECT_EQ(draws[d].availableChannelMask, 0x7Fu);
        }
        if (c.type == kPrimitiveTriangleStrip)
        {
            EXPECT_EQ(VertexOf(draws[1], 0).position[0], 766.0f);
            EXPECT_EQ(VertexOf(draws[1], 1).position[0], 767.0f);
            EXPECT_EQ(VertexOf(draws[1], 2).position[0], 768.0f);
            EXPECT_EQ(VertexOf(draws[1], 33).position[0], 799.0f);
        }
        else
            EXPECT_EQ(VertexOf(draws[1], 0).position[0], 768.0f);
    }
}

TEST_F(ImmediateModeTest, QuadsDrawWholeQuadsOnly)
{
    for (int count : {4, 5})
    {
        RecordingGfxDevice device;
        device.ImmediateBegin(kPrimitiveQuads, 0xFFFFFFFFu);
        for (int i = 0; i < count; ++i)
            device.ImmediateVertex(static_cast<float>(i), 0, 0);
        device.ImmediateEnd();
        const std::vector<RecordingGeometryBuffer::Draw>& draws = device.Geometry().draws;
        ASSERT_EQ(draws.size(), 1u) << count;
        EXPECT_EQ(draws[0].indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3})) << count;
        EXPECT_EQ(draws[0].records[0].vertexCount, count) << "the fifth vertex is written but makes nothing";
    }
}

TEST_F(ImmediateModeTest, ABeginWhileRecordingKeepsTheOpenBatch)
{
    m_Device.ImmediateBegin(kPrimitiveLines, 0xFFFFFFFFu);
    m_Device.ImmediateBegin(kPrimitiveTriangles, 1);
    Vertices(6);
    m_Device.ImmediateEnd();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].records[0].topology, kPrimitiveLines);
    EXPECT_EQ(Draws()[0].channelMask, 0x7Fu);
}

TEST_F(ImmediateModeTest, EndWithoutAProgramReportsAndDrawsNothing)
{
    m_Device.programActive = false;
    for (int batch = 0; batch < 2; ++batch)
    {
        LogCapture log;
        m_Device.ImmediateBegin(kPrimitiveTriangles, 0xFFFFFFFFu);
        Vertices(3);
        m_Device.ImmediateEnd();
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u) << "once per End";
        EXPECT_EQ(entries[0].message, "GL.End requires material.SetPass before!");
        EXPECT_EQ(entries[0].mode, kLogModeError);
    }
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(m_Device.Geometry().commits.size(), 2u) << "the chunks are still released";
    m_Device.ImmediateEnd(); // nothing open: nothing to report
}

TEST_F(ImmediateModeTest, TooFewVerticesDrawNothingSilently)
{
    LogCapture log;
    m_Device.ImmediateBegin(kPrimitiveTriangles, 0xFFFFFFFFu);
    Vertices(2);
    m_Device.ImmediateEnd();
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ImmediateModeTest, TheCurrentVertexCarriesColourAndCoordinatesUntilTheNextBegin)
{
    m_Device.ImmediateBegin(kPrimitiveTriangles, 0xFFFFFFFFu);
    m_Device.ImmediateColor(1, 0, 0, 1);
    m_Device.ImmediateTexCoord(2, 0.5f, 0.25f, 1);
    m_Device.ImmediateTexCoord(4, 9, 9, 9);
    m_Device.ImmediateNormal(0, 1, 0);
    Vertices(3);
    m_Device.ImmediateEnd();
    m_Device.ImmediateBegin(kPrimitiveTriangles, 0xFFFFFFFFu);
    m_Device.ImmediateTexCoordAll(3, 4, 5);
    Vertices(3);
    m_Device.ImmediateEnd();
    ASSERT_EQ(Draws().size(), 2u);
    for (int i = 0; i < 3; ++i)
    {
        const ImmediateVertexData v = VertexOf(Draws()[0], i);
        EXPECT_EQ(v.color[1], 0.0f);
        EXPECT_EQ(v.texCoords[2][1], 0.25f);
        EXPECT_EQ(v.texCoords[3][0], 0.0f) << "unit 4 changes nothing";
        EXPECT_EQ(v.normal[1], 1.0f);
    }
    const ImmediateVertexData reset = VertexOf(Draws()[1], 2);
    EXPECT_EQ(reset.color[0], 1.0f);
    EXPECT_EQ(reset.color[1], 1.0f) << "a new Begin makes the colour white again";
    EXPECT_EQ(reset.normal[1], 0.0f);
    for (int unit = 0; unit < 4; ++unit)
        EXPECT_EQ(reset.texCoords[unit][2], 5.0f);
}

TEST_F(ImmediateModeTest, TheDeclarationNamesTheWantedChannelsOfTheRecordedLayout)
{
    m_Device.ImmediateBegin(kPrimitiveTriangles, 0x05); // position and colour
    Vertices(3);
    m_Device.ImmediateEnd();
    ASSERT_EQ(Draws().size(), 1u);
    const VertexDeclaration* declaration = Draws()[0].declaration;
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration->key.wantedChannels, 0x05u);
    EXPECT_EQ(declaration->key.channels[2].offset, 24);
    EXPECT_EQ(declaration->key.channels[2].dimension, 4);
    EXPECT_EQ(declaration->key.channels[1].dimension, 0);
    EXPECT_EQ(Draws()[0].channelMask, 0x05u);
}

TEST_F(ImmediateModeTest, WithoutDynamicGeometryNothingIsRecorded)
{
    NullGfxDevice device;
    LogCapture log;
    device.ImmediateBegin(kPrimitiveTriangles, 0xFFFFFFFFu);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    EXPECT_TRUE(log.Entries().empty());
}
} // namespace
