// Layout descriptions by VertexDataType and the raw copies of whole vertex streams: the codes both
// ways, the refusals of a layout (checked before anything is written), streams read without
// marking the mesh changed and written in ranges.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Graphics/Mesh/VertexLayout.h"
#include "Runtime/Logging/Tests/LogCapture.h"

TEST(VertexLayout, TypesAndFormatsConvertBothWays)
{
    LogCapture log;
    EXPECT_EQ(FormatToVertexDataType({kChannelFormatColor, 3}), kVertexDataTypeColor);
    EXPECT_EQ(FormatToVertexDataType({kChannelFormatFloat, 0}), kVertexDataTypeNone);
    EXPECT_EQ(FormatToVertexDataType({kChannelFormatFloat16, 4}), kVertexDataTypeHalf4);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(FormatToVertexDataType({kChannelFormatFloat16, 3}), kVertexDataTypeNone);
    EXPECT_EQ(FormatToVertexDataType({kChannelFormatUNorm8, 4}), kVertexDataTypeNone);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Format does not match a VertexDataType");

    for (std::uint32_t type = 1; type < kVertexDataTypeCount; ++type)
    {
        const ChannelFormat format = VertexDataTypeToFormat(type);
        EXPECT_EQ(FormatToVertexDataType(format), type);
    }
    const ChannelFormat unknown = VertexDataTypeToFormat(8);
    EXPECT_EQ(unknown.format, kChannelFormatFloat);
    EXPECT_EQ(unknown.dimension, 0);
    EXPECT_EQ(log.Entries().back().message, "Unknown VertexDataType");
}

TEST(VertexLayout, LayoutsAreBuiltOrRefusedWithoutAnyChange)
{
    VertexStreamDesc streams[5];
    streams[0].types[kShaderChannelVertex] = kVertexDataTypeFloat3;
    streams[0].types[kShaderChannelTexCoord0] = kVertexDataTypeFloat2;
    streams[1].types[kShaderChannelColor] = kVertexDataTypeColor;
    StreamChannelMasks masks = {};
    ChannelFormats formats = {};
    ASSERT_TRUE(BuildVertexLayout(streams, 2, masks, formats));
    EXPECT_EQ(masks.masks[0], 0x9u);
    EXPECT_EQ(masks.masks[1], 0x4u);
    EXPECT_EQ(formats.formats[kShaderChannelColor].format, kChannelFormatColor);
    EXPECT_EQ(formats.formats[kShaderChannelTexCoord0].dimension, 2);

    LogCapture log;
    StreamChannelMasks again = {};
    ChannelFormats againFormats = {};
    streams[1].types[kShaderChannelTexCoord0] = kVertexDataTypeFloat2;
    EXPECT_FALSE(BuildVertexLayout(streams, 2, again, againFormats));
    EXPECT_EQ(log.Entries().back().message, "Channel was already defined in another vertex stream: texcoord");
    EXPECT_EQ(again.masks[0], 0u) << "a refused layout writes nothing";

    streams[1].types[kShaderChannelTexCoord0] = 9;
    EXPECT_FALSE(BuildVertexLayout(streams, 2, again, againFormats));
    EXPECT_EQ(log.Entries().back().message, "Unknown VertexDataType");
    EXPECT_EQ(again.masks[1], 0u) << "no mask bit for a type that is not one";

    streams[1].types[kShaderChannelTexCoord0] = 0;
    streams[0].types[kShaderChannelVertex] = kVertexDataTypeFloat2;
    EXPECT_FALSE(BuildVertexLayout(streams, 2, again, againFormats));
    EXPECT_EQ(log.Entries().back().message, "Vertex layout requires Float3 or Float4 positions");
    EXPECT_FALSE(BuildVertexLayout(streams, 5, again, againFormats));
    EXPECT_EQ(log.Entries().back().message, "Invalid number of vertex streams");
    EXPECT_FALSE(BuildVertexLayout(streams, 0, again, againFormats));
}

TEST_F(MeshTest, TheDescriptionOfAMeshLayoutCountsItsStreams)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 1, 1}});
    const float uv[4] = {0, 0, 1, 1};
    ASSERT_TRUE(mesh->SetUv(1, uv, 2, 2));
    ChannelInfoArray channels = mesh->GetVertexData().GetChannels();
    channels.channels[kShaderChannelColor] = ChannelInfo{1, 0, kChannelFormatColor, 4};
    VertexStreamDesc streams[kMaxVertexStreams];
    std::uint32_t streamCount = 9;
    EXPECT_EQ(DescribeVertexLayout(channels, streams, streamCount), 2u);
    EXPECT_EQ(streamCount, 2u);
    EXPECT_EQ(streams[0].types[kShaderChannelVertex], kVertexDataTypeFloat3);
    EXPECT_EQ(streams[0].types[kShaderChannelTexCoord1], kVertexDataTypeFloat2);
    EXPECT_EQ(streams[1].types[kShaderChannelColor], kVertexDataTypeColor);
    EXPECT_EQ(streams[0].types[kShaderChannelNormal], kVertexDataTypeNone);
}

TEST_F(MeshTest, AStreamReadMarksNothingAndItsSizesAreChecked)
{
    Mesh* mesh = MakeMesh({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    MeshUserProbe* user = Make<MeshUserProbe>();
    user->Use(*mesh);
    s_Messages.clear();
    const std::uint8_t flags = mesh->GetMeshFlags();
    const std::size_t stride = mesh->GetVertexData().GetStream(0).stride;
    ASSERT_EQ(stride, 12u);
    std::vector<float> out(9);
    GetVertexData(mesh, out.data(), stride, 3, 0);
    EXPECT_EQ(out[7], 8.0f);
    EXPECT_EQ(mesh->GetMeshFlags(), flags);
    EXPECT_TRUE(MessagesTo(user).empty());

    LogCapture log;
    std::fill(out.begin(), out.end(), -1.0f);
    GetVertexData(mesh, out.data(), 16, 3, 0);
    EXPECT_EQ(log.Entries().back().message, "Array in GetVertexData() has wrong element size. Got 16 but expected 12.");
    GetVertexData(mesh, out.data(), 12, 2, 0);
    EXPECT_EQ(log.Entries().back().message, "Array in GetVertexData() has wrong size. Got 2 but expected 3.");
    GetVertexData(mesh, out.data(), 12, 3, 4);
    EXPECT_EQ(log.Entries().back().message, "Invalid stream index in GetVertexData");
    EXPECT_EQ(log.Entries().back().instanceID, mesh->GetInstanceID());
    EXPECT_EQ(out[0], -1.0f);
}

TEST_F(MeshTest, StreamWritesReplaceARangeAndAnnounceTheStreamsChannels)
{
    std::vector<Vector3f> positions(15, Vector3f(0, 0, 0));
    Mesh* mesh = MakeMesh(positions);
    MeshUserProbe* user = Make<MeshUserProbe>();
    user->Use(*mesh);
    s_Messages.clear();
    std::vector<Vector3f> values(6);
    for (int i = 0; i < 6; ++i)
        values[i] = Vector3f(static_cast<float>(i + 1), 0, 0);
    SetVertexData(mesh, values.data(), sizeof(Vector3f), 5, 10, 0);
    std::vector<Vector3f> back(15);
    ASSERT_TRUE(mesh->GetVertices(back.data()));
    EXPECT_EQ(back[9].x, 0.0f);
    EXPECT_EQ(back[10].x, 1.0f);
    EXPECT_EQ(back[14].x, 5.0f);
    EXPECT_EQ(MessagesTo(user), std::vector<std::string>{"OnDidModifyMesh"});

    LogCapture log;
    SetVertexData(mesh, values.data(), sizeof(Vector3f), 6, 10, 0);
    EXPECT_EQ(log.Entries().back().message, "Invalid count in SetVertexDataRange()");
    SetVertexData(mesh, values.data(), sizeof(Vector3f), 0, 16, 0);
    EXPECT_EQ(log.Entries().back().message, "Invalid destOffset in SetVertexDataRange()");
    SetVertexData(mesh, values.data(), 16, 1, 0, 0);
    EXPECT_EQ(log.Entries().back().message, "Array in SetVertexData() has wrong element size. Got 16 but expected 12.");
    SetVertexData(mesh, values.data(), 12, 1, 0, 7);
    EXPECT_EQ(log.Entries().back().message, "Invalid stream index in SetVertexData");
    ASSERT_TRUE(mesh->GetVertices(back.data()));
    EXPECT_EQ(back[0].x, 0.0f);
    EXPECT_EQ(back[14].x, 5.0f);
}

TEST_F(MeshTest, StreamCopiesAreRefusedOnceTheVertexBytesAreReleased)
{
    Mesh* mesh = MakeMesh({{1, 2, 3}, {4, 5, 6}});
    // As an upload that frees the processor copy leaves it: layout and count stay, the bytes go.
    mesh->GetWritableMeshData().m_VertexData.Deallocate();
    ASSERT_EQ(mesh->GetVertexCount(), 2u);
    LogCapture log;
    float values[6] = {9, 9, 9, 9, 9, 9};
    GetVertexData(mesh, values, 12, 2, 0);
    SetVertexData(mesh, values, 12, 2, 0, 0);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "The mesh's vertex data was released; GetVertexData has nothing to copy");
    EXPECT_EQ(log.Entries()[1].message, "The mesh's vertex data was released; SetVertexData has nowhere to copy to");
    EXPECT_EQ(values[0], 9.0f);
}
