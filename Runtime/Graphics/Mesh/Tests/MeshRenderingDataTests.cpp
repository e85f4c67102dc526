// Mesh rendering data: the references a draw keeps, the streams and declaration a draw binds (the
// skinned replacement, a second mesh's streams, last frame's positions as normals, default streams,
// never past four slots), and the range of one sub-mesh with quads and strips drawn from their
// triangle lists as tessellation asks. The mesh's device buffers stand in as test objects.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshGpuBuffers.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

namespace
{
// A device that answers the tessellation question and hands out default-value buffers.
class DrawTestDevice : public NullGfxDevice
{
public:
    // Its own buffers are given back while its DeleteBuffer still runs.
    ~DrawTestDevice() override { ReleaseDefaultVertexBuffers(); }
    bool IsShaderActive(int stage) const override { return stage == activeStage; }
    std::uint32_t GetDefaultVertexChannels() const override { return defaultChannels; }
    // The default-value buffers the device makes for itself, kept for the checks.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void*, std::uint32_t) override
    {
        created.push_back(std::make_unique<GfxBuffer>(desc));
        return created.back().get();
    }
    void DeleteBuffer(GfxBuffer* buffer) override { deleted.push_back(buffer); }

    int activeStage = 0;
    std::uint32_t defaultChannels = 0;
    std::vector<std::unique_ptr<GfxBuffer>> created;
    std::vector<GfxBuffer*> deleted;
};

// Positions and normals in stream 0, texture coordinates in stream 1.
const VertexChannelLayout kMeshLayout[8] = {
    {0, 0, kChannelFormatFloat, 3},
    {0, 12, kChannelFormatFloat, 3},
    {},
    {1, 0, kChannelFormatFloat, 2},
    {},
    {},
    {},
    {},
};
// A second mesh's colours.
const VertexChannelLayout kColorLayout[8] = {{}, {}, {0, 0, kChannelFormatColor, 4}, {}, {}, {}, {}, {}};

class MeshRenderingDataTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        SetCurrentThreadGfxDevice(&m_Device);
        // As the graphics start does before anything draws.
        ResolveStaticVertexFormats();
    }
    void TearDown() override
    {
        SetCurrentThreadGfxDevice(nullptr);
        MeshTest::TearDown();
    }

    // A mesh "uploaded" into the test's buffers: streams of the given strides, an index buffer;
    // four vertices, or none.
    Mesh* MakeUploadedMesh(std::vector<std::uint32_t> strides, const VertexFormat& format,
                           bool withVertices = true)
    {
        Mesh* mesh =
            withVertices ? MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2}) : Make<Mesh>();
        MeshGpuBuffers* holder = mesh->AcquireGpuBuffers();
        for (size_t i = 0; i < strides.size(); ++i)
            holder->vertexStreams[i] = VertexStreamSource{&m_Streams[m_NextStream++], strides[i]};
        holder->indexBuffer = &m_Index;
        holder->vertexFormat = &format;
        holder->Release();
        return mesh;
    }

    // Replaces the mesh's sub-meshes with ones of the given topologies; each has its own range and a
    // triangle-list copy beside it.
    static void SetSubMeshes(Mesh& mesh, const std::vector<int>& topologies)
    {
        dynamic_array<SubMesh>& subMeshes = mesh.GetWritableMeshData().m_SubMeshes;
        subMeshes.clear();
        for (size_t i = 0; i < topologies.size(); ++i)
        {
            SubMesh s = SubMesh::Empty();
            const std::uint32_t k = static_cast<std::uint32_t>(i);
            s.topology = topologies[i];
            s.firstByte = 100 * k;
            s.indexCount = 10 + k;
            s.convertedFirstByte = 1000 + 100 * k;
            s.convertedIndexCount = 30 + k;
            s.firstVertex = k;
            s.vertexCount = 4;
            subMeshes.push_back(s);
        }
    }

    DrawTestDevice m_Device;
    VertexFormat m_Format{kMeshLayout};
    VertexFormat m_ColorFormat{kColorLayout};
    GfxBuffer m_Streams[8];
    int m_NextStream = 0;
    GfxBuffer m_Index;
};

struct RecordScope
{
    MeshRenderingData data;
    ~RecordScope() { data.Release(); }
};

TEST_F(MeshRenderingDataTest, AMeshNeverUploadedOrWithoutVerticesIsNotDrawn)
{
    Mesh* never = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    Mesh* empty = MakeUploadedMesh({12}, m_Format, false);
    ASSERT_EQ(empty->GetVertexCount(), 0u);
    for (Mesh* mesh : {never, empty})
    {
        RecordScope record;
        record.data.Init(*mesh, nullptr, 0, nullptr, nullptr);
        MeshBuffers out;
        out.vertexStreamCount = 3;
        out.indexBuffer = &m_Index;
        EXPECT_FALSE(record.data.GetMeshBuffers(0x1, out, false));
        EXPECT_EQ(out.vertexStreamCount, 0);
        EXPECT_EQ(out.indexBuffer, nullptr);
        EXPECT_EQ(out.vertexDecl, nullptr);
        DrawBuffersRange range = {7, 7, 7, 7, 7, 7, 7, 7};
        EXPECT_FALSE(record.data.GetMeshBuffersAndRange(0x1, 0, out, range));
        EXPECT_EQ(range.topology, 7);
        EXPECT_EQ(range.indexCount, 7u);
    }
}

TEST_F(MeshRenderingDataTest, TheMeshsStreamsIndexBufferAndDeclaration)
{
    Mesh* mesh = MakeUploadedMesh({24, 8}, m_Format);
    RecordScope record;
    record.data.Init(*mesh, nullptr, 42, nullptr, nullptr);
    EXPECT_EQ(record.data.rendererInstanceID, 42);
    MeshBuffers out;
    ASSERT_TRUE(record.data.GetMeshBuffers(0x0B, out, false));
    EXPECT_EQ(out.indexBuffer, &m_Index);
    ASSERT_EQ(out.vertexStreamCount, 2);
    EXPECT_EQ(out.vertexStreams[0].buffer, &m_Streams[0]);
    EXPECT_EQ(out.vertexStreams[0].stride, 24u);
    EXPECT_EQ(out.vertexStreams[1].stride, 8u);
    ASSERT_NE(out.vertexDecl, nullptr);
    const VertexDeclarationKey& key = out.vertexDecl->key;
    EXPECT_EQ(key.wantedChannels, 0x0Bu);
    EXPECT_EQ(key.channels[1].offset, 12);
    EXPECT_EQ(key.channels[3].stream, 1);
    EXPECT_EQ(key.channels[2].dimension, 0);
    // The same draw again gets the same declaration from the device.
    MeshBuffers again;
    ASSERT_TRUE(record.data.GetMeshBuffers(0x0B, again, false));
    EXPECT_EQ(again.vertexDecl, out.vertexDecl);
}

TEST_F(MeshRenderingDataTest, SkinnedVerticesReplaceTheFirstStreamAndLastFramesPositionsBindAsNormals)
{
    Mesh* mesh = MakeUploadedMesh({24, 8}, m_Format);
    GfxBuffer skinnedBuffer, previousBuffer;
    SharedGfxBuffer* skinned = SharedGfxBuffer::Create(&skinnedBuffer, kMemGfxDevice);
    SharedGfxBuffer* previous = SharedGfxBuffer::Create(&previousBuffer, kMemGfxDevice);
    {
        RecordScope record;
        record.data.Init(*mesh, nullptr, 0, skinned, previous);
        EXPECT_EQ(skinned->GetRefCount(), 2);
        MeshBuffers out;
        ASSERT_TRUE(record.data.GetMeshBuffers(0x09, out, false));
        ASSERT_EQ(out.vertexStreamCount, 2);
        EXPECT_EQ(out.vertexStreams[0].buffer, &skinnedBuffer);
        EXPECT_EQ(out.vertexStreams[0].stride, 24u);
        EXPECT_EQ(out.vertexStreams[1].buffer, &m_Streams[1]);
        EXPECT_EQ(out.vertexDecl->key.wantedChannels, 0x09u);

        ASSERT_TRUE(record.data.GetMeshBuffers(0x09, out, true));
        ASSERT_EQ(out.vertexStreamCount, 3);
        EXPECT_EQ(out.vertexStreams[2].buffer, &previousBuffer);
        EXPECT_EQ(out.vertexStreams[2].stride, 24u);
        // Asked with the normal channel, read from the normals-only layout after the mesh's streams.
        EXPECT_EQ(out.vertexDecl->key.wantedChannels, 0x0Bu);
        EXPECT_EQ(out.vertexDecl->key.channels[1].offset, 12) << "the mesh's own normals come first";

        // The range set-up never binds last frame's positions.
        DrawBuffersRange range;
        ASSERT_TRUE(record.data.GetMeshBuffersAndRange(0x09, 0, out, range));
        EXPECT_EQ(out.vertexStreamCount, 2);
    }
    EXPECT_EQ(skinned->GetRefCount(), 1);
    skinned->Release();
    previous->Release();
    // The last release deleted each buffer through the current device.
    EXPECT_EQ(m_Device.deleted, (std::vector<GfxBuffer*>{&skinnedBuffer, &previousBuffer}));
}

TEST_F(MeshRenderingDataTest, LastFramesPositionsWithoutAFreeSlotChangeNothing)
{
    // A mesh without normals, so the normals-only layout would make a difference.
    const VertexChannelLayout positionsOnly[8] = {
        {0, 0, kChannelFormatFloat, 3}, {}, {}, {1, 0, kChannelFormatFloat, 2}};
    VertexFormat format(positionsOnly);
    Mesh* mesh = MakeUploadedMesh({12, 8, 4, 4}, format);
    GfxBuffer previousBuffer;
    SharedGfxBuffer* previous = SharedGfxBuffer::Create(&previousBuffer, kMemGfxDevice);
    RecordScope record;
    record.data.Init(*mesh, nullptr, 0, nullptr, previous);
    MeshBuffers out;
    ASSERT_TRUE(record.data.GetMeshBuffers(0x09, out, true));
    EXPECT_EQ(out.vertexStreamCount, 4);
    EXPECT_EQ(out.vertexDecl->key.wantedChannels, 0x09u);
    EXPECT_EQ(out.vertexDecl->key.channels[1].dimension, 0);
    previous->Release();
}

TEST_F(MeshRenderingDataTest, ASecondMeshAddsItsStreamsAndChannelsOnlyWhenItHasStreams)
{
    Mesh* mesh = MakeUploadedMesh({24, 8}, m_Format);
    Mesh* colors = MakeUploadedMesh({4}, m_ColorFormat);
    const std::uint8_t rgba[16] = {};
    ASSERT_TRUE(colors->SetColors32(rgba, 4));
    Mesh* without = MakeUploadedMesh({}, m_ColorFormat);
    m_Device.defaultChannels = 0x04;
    {
        RecordScope record;
        record.data.Init(*mesh, colors, 0, nullptr, nullptr);
        MeshBuffers out;
        ASSERT_TRUE(record.data.GetMeshBuffers(0x05, out, false));
        ASSERT_EQ(out.vertexStreamCount, 3);
        EXPECT_EQ(out.vertexStreams[2].stride, 4u);
        // The colours come from the second mesh's stream, numbered after the streams of the mesh's
        // layout, and no default stream stands in for them.
        EXPECT_EQ(out.vertexDecl->key.channels[2].stream, 2);
        EXPECT_EQ(out.vertexDecl->key.channels[2].format, kChannelFormatColor);
    }
    {
        RecordScope record;
        record.data.Init(*mesh, without, 0, nullptr, nullptr);
        MeshBuffers out;
        ASSERT_TRUE(record.data.GetMeshBuffers(0x05, out, false));
        // Colours are missing: the device's default stream takes their place.
        ASSERT_EQ(out.vertexStreamCount, 3);
        ASSERT_EQ(m_Device.created.size(), 1u);
        EXPECT_EQ(out.vertexStreams[2].buffer, m_Device.created[0].get());
        EXPECT_EQ(out.vertexStreams[2].stride, 8u);
        // Made for the mesh's four vertices.
        EXPECT_EQ(m_Device.created[0]->GetSize(), 32u);
        // The declaration reads the colour from that stream: white.
        const VertexChannelLayout& color = out.vertexDecl->key.channels[2];
        EXPECT_EQ(color.stream, 2);
        EXPECT_EQ(color.offset, 0);
        EXPECT_EQ(color.format, kChannelFormatColor);
        EXPECT_EQ(color.dimension, 4);
    }
}

TEST_F(MeshRenderingDataTest, NoDrawEverBindsMoreThanFourStreams)
{
    Mesh* mesh = MakeUploadedMesh({12, 8, 4}, m_Format);
    Mesh* extra = MakeUploadedMesh({4, 4}, m_ColorFormat);
    GfxBuffer previousBuffer;
    SharedGfxBuffer* previous = SharedGfxBuffer::Create(&previousBuffer, kMemGfxDevice);
    m_Device.defaultChannels = 0xFF;
    RecordScope record;
    record.data.Init(*mesh, extra, 0, nullptr, previous);
    MeshBuffers out;
    ASSERT_TRUE(record.data.GetMeshBuffers(0xFF, out, true));
    EXPECT_EQ(out.vertexStreamCount, 4);
    EXPECT_EQ(out.vertexStreams[3].buffer, &m_Streams[3]);
    DrawBuffersRange range;
    ASSERT_TRUE(record.data.GetMeshBuffersAndRange(0xFF, 0, out, range));
    EXPECT_EQ(out.vertexStreamCount, 4);
    previous->Release();
}

TEST_F(MeshRenderingDataTest, TheSubMeshRangeWithQuadsAndStripsAsTessellationAsks)
{
    Mesh* mesh = MakeUploadedMesh({12}, m_Format);
    SetSubMeshes(*mesh, {kMeshTopologyTriangles, kMeshTopologyTriangleStrip, kMeshTopologyQuads,
                         kMeshTopologyLines, kMeshTopologyLineStrip, kMeshTopologyPoints});
    struct Case
    {
        int subMesh;
        int activeStage;
        int topology;
        std::uint32_t firstByte, indexCount, firstVertex;
    };
    const Case cases[] = {
        // Without tessellation quads are drawn from their triangle list, strips as strips.
        {0, 0, kPrimitiveTriangles, 0, 10, 0},
        {1, 0, kPrimitiveTriangleStrip, 100, 11, 1},
        {2, 0, kPrimitiveTriangles, 1200, 32, 2},
        // With a hull or a domain program quads stay quads and strips become triangle lists.
        {1, kShaderStageHull, kPrimitiveTriangles, 1100, 31, 1},
        {2, kShaderStageHull, kPrimitiveQuads, 200, 12, 2},
        {1, kShaderStageDomain, kPrimitiveTriangles, 1100, 31, 1},
        {2, kShaderStageDomain, kPrimitiveQuads, 200, 12, 2},
        // A vertex program alone is no tessellation.
        {2, kShaderStageVertex, kPrimitiveTriangles, 1200, 32, 2},
        {3, kShaderStageHull, kPrimitiveLines, 300, 13, 3},
        {4, 0, kPrimitiveLineStrip, 400, 14, 4},
        {5, kShaderStageDomain, kPrimitivePoints, 500, 15, 5},
        {0, kShaderStageHull, kPrimitiveTriangles, 0, 10, 0},
        // Past the end, and negative, draw the last sub-mesh.
        {7, 0, kPrimitivePoints, 500, 15, 5},
        {-1, 0, kPrimitivePoints, 500, 15, 5},
    };
    RecordScope record;
    record.data.Init(*mesh, nullptr, 0, nullptr, nullptr);
    for (const Case& c : cases)
    {
        m_Device.activeStage = c.activeStage;
        MeshBuffers out;
        DrawBuffersRange range = {9, 9, 9, 9, 9, 9, 9, 9};
        ASSERT_TRUE(record.data.GetMeshBuffersAndRange(0x1, c.subMesh, out, range)) << c.subMesh;
        EXPECT_EQ(range.topology, c.topology) << c.subMesh << " stage " << c.activeStage;
        EXPECT_EQ(range.firstIndexByte, c.firstByte) << c.subMesh << " stage " << c.activeStage;
        EXPECT_EQ(range.indexCount, c.indexCount) << c.subMesh << " stage " << c.activeStage;
        EXPECT_EQ(range.firstVertex, c.firstVertex);
        EXPECT_EQ(range.vertexCount, 4u);
        EXPECT_EQ(range.baseVertex, 0u);
        EXPECT_EQ(range.instanceCount, 0u);
        EXPECT_EQ(range.reserved, 0u);
    }
}

TEST_F(MeshRenderingDataTest, AMeshWithoutSubMeshesGivesNoRange)
{
    Mesh* mesh = MakeUploadedMesh({12}, m_Format);
    mesh->GetWritableMeshData().m_SubMeshes.clear();
    RecordScope record;
    record.data.Init(*mesh, nullptr, 0, nullptr, nullptr);
    MeshBuffers out;
    DrawBuffersRange range = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(record.data.GetMeshBuffersAndRange(0x1, 0, out, range));
    EXPECT_EQ(range.topology, 9);
    EXPECT_TRUE(record.data.GetMeshBuffers(0x1, out, false));
}

TEST_F(MeshRenderingDataTest, RecordsHoldTheBlocksTheyWereMadeWithUntilReleased)
{
    Mesh* mesh = MakeUploadedMesh({12}, m_Format);
    const SharedMeshData* block = &mesh->GetMeshData();
    MeshRenderingData first, second;
    first.Init(*mesh, nullptr, 0, nullptr, nullptr);
    second.Init(*mesh, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(block->GetRefCount(), 3);
    EXPECT_EQ(first.meshBuffers->GetRefCount(), 3);
    EXPECT_EQ(first.additionalSharedMeshData, nullptr);
    EXPECT_EQ(first.skinnedVertexBuffer, nullptr);
    // The mesh copies its block before changing it; the records keep reading the old one.
    mesh->UnshareMeshData();
    EXPECT_NE(&mesh->GetMeshData(), block);
    EXPECT_EQ(block->GetRefCount(), 2);
    first.Release();
    EXPECT_EQ(block->GetRefCount(), 1);
    EXPECT_EQ(second.sharedMeshData, block);
    second.Release();
    // Only the mesh's own reference is left on its holder.
    MeshGpuBuffers* holder = mesh->AcquireGpuBuffers();
    EXPECT_EQ(holder->GetRefCount(), 2);
    holder->Release();
}

TEST(ShaderChannelFromName, TheEightChannelNamesExactly)
{
    const struct
    {
        const char* name;
        int channel;
    } cases[] = {
        {"vertex", 0},    {"normal", 1},     {"color", 2},    {"texcoord", 3},  {"texcoord1", 4},
        {"texcoord2", 5}, {"texcoord3", 6},  {"tangent", 7},  {"Normal", -1},   {"uv", -1},
        {"", -1},         {"texcoord0", -1}, {"vertex ", -1}, {"tangents", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShaderChannelFromName(core::string(c.name)), c.channel) << c.name;
}
} // namespace
