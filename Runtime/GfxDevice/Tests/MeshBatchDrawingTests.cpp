// Mesh batch drawing over a recording device: static-batch runs drawn with merged ranges, runs of
// small meshes transformed by jobs into one dynamic chunk (vertices and indices read back from the
// chunk), the limits that keep a mesh out of a dynamic batch, and the single draws of the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BatchIndices.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshBatchDrawing.h"
#include "Runtime/GfxDevice/Tests/RecordingGeometryBuffer.h"
#include "Runtime/GfxDevice/opengles/Tests/GLProgramTestSupport.h"
#include "Runtime/Graphics/InstancingProps.h"
#include "Runtime/Graphics/Mesh/MeshGpuBuffers.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormatManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Renderers/VertexTransformer.h"

namespace
{
constexpr std::uint32_t kPosition = 1u << kShaderChannelVertex;
constexpr std::uint32_t kNormal = 1u << kShaderChannelNormal;
constexpr std::uint32_t kColor = 1u << kShaderChannelColor;
constexpr std::uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
constexpr std::uint32_t kUV1 = 1u << kShaderChannelTexCoord1;

// Records what batching asks of the device, in order.
class BatchTestDevice : public RecordingGfxDevice
{
public:
    struct DrawCall
    {
        GfxBuffer* indexBuffer;
        std::vector<DrawBuffersRange> ranges;
        std::uint32_t channels;
    };
    void SetWorldMatrixAndType(const Matrix4x4f& world, int type) override
    {
        RecordingGfxDevice::SetWorldMatrixAndType(world, type);
        events.push_back("world " + std::to_string(world.Get(0, 3)) + " " + std::to_string(type));
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource*, int, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*, std::uint32_t channels) override
    {
        draws.push_back(
            DrawCall{indexBuffer, std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), channels});
        events.push_back("draw");
    }
    void SetDynamicGeometryDrawInProgress(int state) override
    {
        events.push_back("progress " + std::to_string(state));
    }
    void SetShaderPropertiesShared(const ShaderPropertyStore&) override { events.push_back("properties"); }
    bool IsShaderActive(int stage) const override { return stage == kShaderStageHull && hullActive; }
    std::uint32_t GetDefaultVertexChannels() const override { return defaultChannels; }

    bool hullActive = false;
    std::uint32_t defaultChannels = 0;
    std::vector<DrawCall> draws;
    std::vector<std::string> events;
};

struct SubMeshRange
{
    int topology;
    std::uint32_t firstIndex;
    std::uint32_t indexCount;
    std::uint32_t firstVertex;
    std::uint32_t vertexCount;
};

// One mesh as a draw sees it: its data block, device buffers and rendering record.
struct TestMesh
{
    SharedMeshData* data = nullptr;
    MeshGpuBuffers* buffers = nullptr;
    MeshRenderingData record{};
    std::unique_ptr<GfxBuffer> indexBuffer;
    std::unique_ptr<GfxBuffer> vertexBuffer;
};

std::vector<std::string> s_SingleDraws;
void RecordSingleDraw(const RenderNode* nodes, std::uint32_t nodeIndex, std::uint32_t, std::int32_t subMesh)
{
    (void)nodes;
    s_SingleDraws.push_back(std::to_string(nodeIndex) + ":" + std::to_string(subMesh));
}

class MeshBatchDrawingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps()->nativeQuadsAvailable = false;
        if (GetJobQueue() == nullptr)
        {
            ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 3));
            m_OwnQueue = true;
        }
        SetCurrentThreadGfxDevice(&m_Device);
        // As the meshes' start-up installs it: a dynamic batch gives its references back this way.
        SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
        s_SingleDraws.clear();
    }
    void TearDown() override
    {
        m_Device.EndAllGeometryJobs();
        m_Device.DestroyDynamicGeometryBuffer();
        for (TestMesh& mesh : m_Meshes)
        {
            // Every reference a batch took has come back: the mesh's own and the record's are left.
            EXPECT_EQ(mesh.data->GetRefCount(), 2);
            mesh.record.Release();
            mesh.data->Release();
            mesh.buffers->Release();
        }
        SetCurrentThreadGfxDevice(nullptr);
        SetSharedMeshDataRelease(nullptr);
        if (m_OwnQueue)
            DestroyJobQueue();
    }

    // A single-stream mesh of vertexCount vertices with the channels (positions (v, 0, 0), the rest
    // numbered), its indices and sub-meshes; colour in the given format.
    TestMesh& AddMesh(std::uint32_t channels, std::uint32_t vertexCount,
                      const std::vector<std::uint16_t>& indices, const std::vector<SubMeshRange>& subMeshes,
                      std::uint8_t colorFormat = kChannelFormatColor)
    {
        TestMesh& mesh = m_Meshes.emplace_back();
        mesh.data = SharedMeshData::Create(kMemVertexData);
        ChannelFormats formats = kDefaultChannelFormats;
        formats.formats[kShaderChannelColor] = ChannelFormat{colorFormat, 4};
        const StreamChannelMasks streams = {{channels, 0, 0, 0}};
        EXPECT_TRUE(mesh.data->m_VertexData.Resize(vertexCount, channels, 0, streams, formats));
        VertexData& vertices = mesh.data->m_VertexData;
        for (std::uint32_t v = 0; v < vertexCount; ++v)
        {
            std::uint8_t* vertex = vertices.GetDataPtr() + std::size_t(v) * vertices.GetStream(0).stride;
            const float position[3] = {float(v), 0.0f, 0.0f};
            std::memcpy(vertex + vertices.GetChannel(kShaderChannelVertex).offset, position, 12);
            for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
            {
                if ((channels & (1u << channel)) != 0)
                    std::memset(vertex + vertices.GetChannel(channel).offset, int(v + 1),
                                vertices.GetChannel(channel).GetByteSize());
            }
        }
        mesh.data->m_IndexBuffer.resize(indices.size() * 2);
        std::memcpy(mesh.data->m_IndexBuffer.data(), indices.data(), indices.size() * 2);
        for (const SubMeshRange& range : subMeshes)
        {
            SubMesh subMesh = SubMesh::Empty();
            subMesh.topology = range.topology;
            subMesh.firstByte = range.firstIndex * 2;
            subMesh.indexCount = range.indexCount;
            subMesh.firstVertex = range.firstVertex;
            subMesh.vertexCount = range.vertexCount;
            mesh.data->m_SubMeshes.push_back(subMesh);
        }
        mesh.indexBuffer = std::make_unique<GfxBuffer>(GfxBufferDesc{
            static_cast<std::uint32_t>(indices.size() * 2), kGfxBufferTargetIndex, kGfxBufferUsageStatic, 2});
        mesh.vertexBuffer = std::make_unique<GfxBuffer>();
        mesh.buffers = MeshGpuBuffers::Create(kMemVertexData);
        mesh.buffers->indexBuffer = mesh.indexBuffer.get();
        mesh.buffers->vertexStreams[0] =
            VertexStreamSource{mesh.vertexBuffer.get(), vertices.GetStream(0).stride};
        VertexChannelLayout layout[8] = {};
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            const ChannelInfo& info = vertices.GetChannel(channel);
            layout[channel] = VertexChannelLayout{info.stream, info.offset, info.format, info.dimension};
        }
        mesh.buffers->vertexFormat = GetVertexFormatManager().GetVertexFormat(layout);
        mesh.data->AddRef();
        mesh.buffers->AddRef();
        mesh.record = MeshRenderingData{mesh.data, nullptr, mesh.buffers, nullptr, 0, nullptr, nullptr};
        return mesh;
    }

    // Quads as two triangles over vertices 0-3 of the mesh: a small triangle mesh.
    TestMesh& AddQuadMesh(std::uint32_t channels = kPosition)
    {
        return AddMesh(channels, 4, {0, 1, 2, 0, 2, 3}, {{kPrimitiveTriangles, 0, 6, 0, 4}});
    }

    RenderNode& AddNode(TestMesh& mesh, float x, std::uint16_t staticBatchId = 0, std::uint32_t key = 0)
    {
        RenderNode& node = m_Nodes.emplace_back();
        node = RenderNode{};
        node.worldMatrix.SetIdentity();
        node.worldMatrix.Get(0, 3) = x;
        node.transformType = 0;
        node.staticBatchId = staticBatchId;
        node.staticBatchKey = key;
        node.rendererType = kRenderNodeMeshRenderer;
        node.meshRenderingData = &mesh.record;
        node.drawFunc = &RecordSingleDraw;
        node.batchDrawFunc = &DrawMeshNodeBatch;
        return node;
    }

    void Draw(const std::vector<MeshNodeBatchEntry>& entries, std::uint32_t channels, bool dynamic = true)
    {
        MeshNodeBatch batch{entries.data(), static_cast<std::uint32_t>(entries.size()), dynamic, nullptr};
        m_Nodes.front().batchDrawFunc(m_Nodes.data(), batch, channels);
        m_Device.EndAllGeometryJobs();
    }

    std::vector<MeshNodeBatchEntry> AllNodes(std::uint32_t subMesh = 0) const
    {
        std::vector<MeshNodeBatchEntry> entries;
        for (std::uint32_t i = 0; i < m_Nodes.size(); ++i)
            entries.push_back({i, subMesh});
        return entries;
    }

    BatchTestDevice m_Device;
    std::deque<TestMesh> m_Meshes;
    std::vector<RenderNode> m_Nodes;
    bool m_OwnQueue = false;
};

TEST_F(MeshBatchDrawingTest, ContiguousStaticBatchSubMeshesMergeIntoOneRange)
{
    // Three triangle sub-meshes one after the other in the index data, then one further on.
    std::vector<std::uint16_t> indices(24);
    for (std::uint16_t i = 0; i < 24; ++i)
        indices[i] = i % 12;
    TestMesh& mesh = AddMesh(kPosition, 12, indices,
                             {{kPrimitiveTriangles, 0, 3, 0, 3},
                              {kPrimitiveTriangles, 3, 6, 3, 6},
                              {kPrimitiveTriangles, 9, 3, 2, 2},
                              {kPrimitiveTriangles, 18, 6, 9, 3}});
    for (int i = 0; i < 4; ++i)
        AddNode(mesh, 5.0f, 1, 77);
    Draw({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, kPosition);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    const std::vector<DrawBuffersRange>& ranges = m_Device.draws[0].ranges;
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(ranges[0].firstIndexByte, 0u);
    EXPECT_EQ(ranges[0].indexCount, 12u);
    EXPECT_EQ(ranges[0].firstVertex, 0u);
    EXPECT_EQ(ranges[0].vertexCount, 9u);
    EXPECT_EQ(ranges[1].firstIndexByte, 36u);
    EXPECT_EQ(ranges[1].indexCount, 6u);
    EXPECT_EQ(m_Device.draws[0].indexBuffer, mesh.indexBuffer.get());
    EXPECT_EQ(m_Device.events,
              (std::vector<std::string>{"progress 1", "world 5.000000 0", "draw", "progress 0"}));
    EXPECT_TRUE(s_SingleDraws.empty());
}

TEST_F(MeshBatchDrawingTest, QuadSubMeshesDrawFromTheirTriangleListsUnlessTessellated)
{
    TestMesh& mesh = AddMesh(kPosition, 8, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 0, 2, 3},
                             {{kPrimitiveQuads, 0, 4, 0, 4}, {kPrimitiveQuads, 4, 4, 4, 4}});
    mesh.data->m_SubMeshes[0].convertedFirstByte = 16;
    mesh.data->m_SubMeshes[0].convertedIndexCount = 6;
    mesh.data->m_SubMeshes[1].convertedFirstByte = 28;
    mesh.data->m_SubMeshes[1].convertedIndexCount = 0;
    AddNode(mesh, 0.0f, 3, 1);
    AddNode(mesh, 0.0f, 3, 1);
    Draw(AllNodes(0), kPosition);
    Draw({{0, 0}, {1, 1}}, kPosition);
    m_Device.hullActive = true;
    Draw({{0, 0}, {1, 1}}, kPosition);
    ASSERT_EQ(m_Device.draws.size(), 3u);
    // The same sub-mesh twice: its triangle list once after the other is not contiguous.
    ASSERT_EQ(m_Device.draws[0].ranges.size(), 2u);
    EXPECT_EQ(m_Device.draws[0].ranges[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(m_Device.draws[0].ranges[0].firstIndexByte, 16u);
    EXPECT_EQ(m_Device.draws[0].ranges[0].indexCount, 6u);
    // Triangle lists that follow each other merge.
    ASSERT_EQ(m_Device.draws[1].ranges.size(), 1u);
    EXPECT_EQ(m_Device.draws[1].ranges[0].indexCount, 6u);
    // Tessellated: the quads themselves, contiguous, in one range.
    ASSERT_EQ(m_Device.draws[2].ranges.size(), 1u);
    EXPECT_EQ(m_Device.draws[2].ranges[0].topology, kPrimitiveQuads);
    EXPECT_EQ(m_Device.draws[2].ranges[0].firstIndexByte, 0u);
    EXPECT_EQ(m_Device.draws[2].ranges[0].indexCount, 8u);
    EXPECT_EQ(m_Device.draws[2].ranges[0].vertexCount, 8u);
}

TEST_F(MeshBatchDrawingTest, AStaticRunEndsAtAnotherBatchKeyAndRangesPastTheIndexBufferAreLeftOut)
{
    TestMesh& mesh = AddMesh(kPosition, 6, {0, 1, 2, 3, 4, 5},
                             {{kPrimitiveTriangles, 0, 3, 0, 3},
                              {kPrimitiveTriangles, 3, 3, 3, 3},
                              {kPrimitiveTriangles, 3, 30, 0, 6}});
    AddNode(mesh, 1.0f, 1, 10);
    AddNode(mesh, 2.0f, 1, 10);
    AddNode(mesh, 3.0f, 1, 11);
    Draw({{0, 0}, {1, 2}, {2, 1}}, kPosition);
    ASSERT_EQ(m_Device.draws.size(), 2u);
    // The second entry's range reaches past the 12 index bytes.
    ASSERT_EQ(m_Device.draws[0].ranges.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].ranges[0].indexCount, 3u);
    ASSERT_EQ(m_Device.draws[1].ranges.size(), 1u);
    EXPECT_EQ(m_Device.draws[1].ranges[0].firstIndexByte, 6u);
    EXPECT_EQ(m_Device.events[1], "world 1.000000 0");
    EXPECT_EQ(m_Device.events[5], "world 3.000000 0");
}

TEST_F(MeshBatchDrawingTest, SmallMeshesAreTransformedIntoOneDynamicChunk)
{
    TestMesh& a = AddQuadMesh(kPosition | kUV0);
    TestMesh& b = AddQuadMesh(kPosition | kUV0);
    AddNode(a, 10.0f);
    AddNode(b, 20.0f);
    Draw(AllNodes(), kPosition | kUV0);
    EXPECT_TRUE(s_SingleDraws.empty());
    EXPECT_TRUE(m_Device.draws.empty());
    const std::vector<RecordingGeometryBuffer::Draw>& chunks = m_Device.Geometry().draws;
    ASSERT_EQ(chunks.size(), 1u);
    const RecordingGeometryBuffer::Draw& chunk = chunks[0];
    ASSERT_EQ(chunk.stride, 20);
    ASSERT_EQ(chunk.records.size(), 1u);
    EXPECT_EQ(chunk.records[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(chunk.records[0].indexCount, 12);
    EXPECT_EQ(chunk.records[0].vertexCount, 8);
    EXPECT_EQ(chunk.indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    ASSERT_EQ(chunk.vertices.size(), 8u * 20u);
    for (int v = 0; v < 8; ++v)
    {
        float position[3];
        std::memcpy(position, chunk.vertices.data() + v * 20, 12);
        EXPECT_EQ(position[0], float(v % 4) + (v < 4 ? 10.0f : 20.0f)) << v;
        std::uint8_t uv[8];
        std::memcpy(uv, chunk.vertices.data() + v * 20 + 12, 8);
        EXPECT_EQ(uv[0], std::uint8_t(v % 4 + 1)) << v;
    }
    EXPECT_EQ(m_Device.events, (std::vector<std::string>{"progress 2", "world 0.000000 0", "progress 0"}));
}

TEST_F(MeshBatchDrawingTest, StripsAreStitchedAndQuadsBecomeTrianglesInADynamicBatch)
{
    TestMesh& first = AddMesh(kPosition, 3, {0, 1, 2}, {{kPrimitiveTriangleStrip, 0, 3, 0, 3}});
    TestMesh& second = AddMesh(kPosition, 4, {0, 1, 2, 3}, {{kPrimitiveTriangleStrip, 0, 4, 0, 4}});
    AddNode(first, 0.0f);
    AddNode(second, 0.0f);
    AddNode(first, 0.0f);
    Draw(AllNodes(), kPosition);
    ASSERT_EQ(m_Device.Geometry().draws.size(), 1u);
    EXPECT_EQ(m_Device.Geometry().draws[0].records[0].topology, kPrimitiveTriangleStrip);
    EXPECT_EQ(m_Device.Geometry().draws[0].indices,
              (std::vector<std::uint16_t>{0, 1, 2, 2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8, 9, 9}));

    m_Nodes.clear();
    TestMesh& quads = AddMesh(kPosition, 4, {0, 1, 2, 3}, {{kPrimitiveQuads, 0, 4, 0, 4}});
    AddNode(quads, 0.0f);
    AddNode(quads, 0.0f);
    Draw(AllNodes(), kPosition);
    ASSERT_EQ(m_Device.Geometry().draws.size(), 2u);
    EXPECT_EQ(m_Device.Geometry().draws[1].records[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(m_Device.Geometry().draws[1].indices,
              (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(MeshBatchDrawingTest, MeshesBeyondTheDynamicBatchingLimitsDrawOneByOne)
{
    const struct
    {
        const char* what;
        std::uint32_t vertices;
        std::uint32_t channels;
        std::uint32_t wanted;
    } cases[] = {
        {"301 vertices", 301, kPosition, kPosition},
        {"300 vertices with four attributes", 300, kPosition | kNormal | kColor | kUV0,
         kPosition | kNormal | kColor | kUV0},
        {"300 vertices with three attributes", 300, kPosition | kNormal | kUV0, kPosition | kNormal | kUV0},
    };
    for (const auto& c : cases)
    {
        m_Nodes.clear();
        s_SingleDraws.clear();
        const std::size_t chunksBefore = m_Device.Geometry().draws.size();
        std::vector<std::uint16_t> indices = {0, 1, 2};
        TestMesh& one =
            AddMesh(c.channels, c.vertices, indices, {{kPrimitiveTriangles, 0, 3, 0, c.vertices}});
        TestMesh& two =
            AddMesh(c.channels, c.vertices, indices, {{kPrimitiveTriangles, 0, 3, 0, c.vertices}});
        AddNode(one, 0.0f);
        AddNode(two, 0.0f);
        Draw(AllNodes(), c.wanted);
        const bool batched = m_Device.Geometry().draws.size() > chunksBefore;
        EXPECT_EQ(batched, c.vertices * std::uint32_t(std::popcount(c.wanted)) <= 900 && c.vertices <= 300)
            << c.what;
        EXPECT_EQ(s_SingleDraws.size(), batched ? 0u : 2u) << c.what;
    }
}

TEST_F(MeshBatchDrawingTest, ColourFormatsThatDifferRunsOfOneAndBadIndicesDrawOneByOne)
{
    TestMesh& bytes = AddQuadMesh(kPosition | kColor);
    TestMesh& floats = AddMesh(kPosition | kColor, 4, {0, 1, 2, 0, 2, 3}, {{kPrimitiveTriangles, 0, 6, 0, 4}},
                               kChannelFormatFloat);
    // An index below the sub-mesh's first vertex, and a range past the index data.
    TestMesh& below = AddMesh(kPosition, 8, {4, 5, 3}, {{kPrimitiveTriangles, 0, 3, 4, 4}});
    TestMesh& past = AddMesh(kPosition, 4, {0, 1, 2}, {{kPrimitiveTriangles, 0, 6, 0, 4}});
    AddNode(bytes, 0.0f);
    AddNode(floats, 0.0f);
    AddNode(below, 0.0f);
    AddNode(past, 0.0f);
    AddNode(below, 0.0f);
    Draw(AllNodes(), kPosition | kColor);
    EXPECT_TRUE(m_Device.Geometry().draws.empty());
    EXPECT_EQ(s_SingleDraws, (std::vector<std::string>{"0:0", "1:0", "2:0", "3:0", "4:0"}));
    // Each single draw sets its node's matrix with its transform type first.
    EXPECT_EQ(m_Device.events.size(), 5u);
}

TEST_F(MeshBatchDrawingTest, NodesWithoutMeshesOrSubMeshesAndOtherRendererTypesAreSkipped)
{
    TestMesh& mesh = AddQuadMesh();
    TestMesh& empty = AddMesh(kPosition, 4, {0, 1, 2}, {});
    AddNode(mesh, 0.0f).rendererType = 5;
    AddNode(empty, 0.0f);
    AddNode(mesh, 0.0f).meshRenderingData = nullptr;
    AddNode(mesh, 0.0f).rendererType = kRenderNodeFirstIntermediateRenderer | 0x40;
    Draw(AllNodes(), kPosition);
    EXPECT_EQ(s_SingleDraws, (std::vector<std::string>{"3:0"}));
}

TEST_F(MeshBatchDrawingTest, TheFirstNodesPropertiesAreSetOnceAndDefaultChannelsAreWritten)
{
    m_Device.defaultChannels = kNormal | kColor;
    TestMesh& a = AddQuadMesh();
    TestMesh& b = AddQuadMesh();
    // The device only passes the block on; any address serves.
    alignas(16) static std::uint8_t block[64];
    const ShaderPropertyStore* sheet = reinterpret_cast<const ShaderPropertyStore*>(block);
    AddNode(a, 0.0f).customProperties = sheet;
    AddNode(b, 0.0f).customProperties = sheet;
    Draw(AllNodes(), kPosition | kNormal | kColor);
    ASSERT_EQ(m_Device.Geometry().draws.size(), 1u);
    // Once for the batch, once before the chunk's draw.
    EXPECT_EQ(std::count(m_Device.events.begin(), m_Device.events.end(), "properties"), 2);
    const RecordingGeometryBuffer::Draw& chunk = m_Device.Geometry().draws[0];
    ASSERT_EQ(chunk.stride, 12 + 12 + 4);
    float normal[3];
    std::memcpy(normal, chunk.vertices.data() + 12, 12);
    EXPECT_EQ(normal[2], -1.0f);
    std::uint32_t color = 0;
    std::memcpy(&color, chunk.vertices.data() + 24, 4);
    EXPECT_EQ(color, 0xFFFFFFFFu);
}

TEST_F(MeshBatchDrawingTest, AnInstancedBatchDrawsItsSubMeshWithEveryInstanceAndWithoutCapacityNodeByNode)
{
    SetShaderPropertyNameInterner(&InternTestName);
    GraphicsCaps& caps = *GetGraphicsCaps();
    const std::uint32_t savedFeatures = caps.shaderFeatureBits;
    caps.shaderFeatureBits |= kShaderFeatureInstancing;
    CacheGPUInstancingSupport();
    ASSERT_TRUE(IsGPUInstancingSupported());
    InstancingProps props;
    props.maxInstanceCount = 2;
    props.builtinFlags = kInstancingObjectToWorld;
    props.instancedPropertyCount = 1;
    props.bytesPerInstance = 64;
    TestMesh& mesh = AddQuadMesh();
    for (int i = 0; i < 3; ++i)
        AddNode(mesh, float(i)).geometryKey = 7;
    const std::vector<MeshNodeBatchEntry> entries = AllNodes();
    const MeshNodeBatch batch{entries.data(), 3, true, &props};
    m_Nodes.front().batchDrawFunc(m_Nodes.data(), batch, kPosition);
    ASSERT_EQ(m_Device.draws.size(), 2u) << "two array sets of at most 2 instances";
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m_Device.draws[i].indexBuffer, mesh.indexBuffer.get());
        ASSERT_EQ(m_Device.draws[i].ranges.size(), 1u);
        EXPECT_EQ(m_Device.draws[i].ranges[0].indexCount, 6u);
        EXPECT_EQ(m_Device.draws[i].ranges[0].instanceCount, i == 0 ? 2u : 1u);
    }
    EXPECT_EQ(std::count(m_Device.events.begin(), m_Device.events.end(), "properties"), 2);
    EXPECT_TRUE(s_SingleDraws.empty());

    props.maxInstanceCount = 0;
    m_Device.draws.clear();
    m_Nodes.front().batchDrawFunc(m_Nodes.data(), batch, kPosition);
    EXPECT_TRUE(m_Device.draws.empty());
    EXPECT_EQ(s_SingleDraws, (std::vector<std::string>{"0:0", "1:0", "2:0"}));

    // A device without instancing draws even a pass with capacity node by node.
    props.maxInstanceCount = 2;
    caps.shaderFeatureBits = savedFeatures & ~kShaderFeatureInstancing;
    CacheGPUInstancingSupport();
    s_SingleDraws.clear();
    m_Nodes.front().batchDrawFunc(m_Nodes.data(), batch, kPosition);
    EXPECT_TRUE(m_Device.draws.empty());
    EXPECT_EQ(s_SingleDraws, (std::vector<std::string>{"0:0", "1:0", "2:0"}));
    caps.shaderFeatureBits = savedFeatures;
    CacheGPUInstancingSupport();
    SetShaderPropertyNameInterner(nullptr);
}

TEST_F(MeshBatchDrawingTest, LongRunsSplitIntoGroupsAndJobsThatAllLandInTheirChunks)
{
    TestMesh& mesh =
        AddMesh(kPosition, 30, std::vector<std::uint16_t>(90, 7), {{kPrimitiveTriangles, 0, 90, 0, 30}});
    for (int i = 0; i < 100; ++i)
        AddNode(mesh, float(i));
    Draw(AllNodes(), kPosition);
    EXPECT_TRUE(s_SingleDraws.empty());
    const std::vector<RecordingGeometryBuffer::Draw>& chunks = m_Device.Geometry().draws;
    // 88 entries to a group.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].records[0].vertexCount, 88 * 30);
    EXPECT_EQ(chunks[1].records[0].vertexCount, 12 * 30);
    for (std::size_t c = 0; c < 2; ++c)
    {
        const std::size_t items = c == 0 ? 88 : 12;
        ASSERT_EQ(chunks[c].indices.size(), items * 90);
        for (std::size_t i = 0; i < chunks[c].indices.size(); ++i)
            ASSERT_EQ(chunks[c].indices[i], (i / 90) * 30 + 7) << c << " " << i;
        for (std::size_t item = 0; item < items; ++item)
        {
            float position[3];
            std::memcpy(position, chunks[c].vertices.data() + (item * 30 + 29) * 12, 12);
            ASSERT_EQ(position[0], 29.0f + float(c * 88 + item));
        }
    }
}

TEST_F(MeshBatchDrawingTest, LayoutsAreBatchableWithFloatDirectionsAndWholeWordsOfTexCoords)
{
    ChannelInfoArray channels = {};
    channels.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    channels.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat16, 2};
    EXPECT_TRUE(IsVertexLayoutBatchable(channels));
    channels.channels[kShaderChannelTexCoord1] = ChannelInfo{0, 16, kChannelFormatUNorm8, 2};
    EXPECT_FALSE(IsVertexLayoutBatchable(channels));
    channels.channels[kShaderChannelTexCoord1] = ChannelInfo{0, 16, kChannelFormatUNorm8, 4};
    EXPECT_TRUE(IsVertexLayoutBatchable(channels));
    channels.channels[kShaderChannelNormal] = ChannelInfo{0, 20, kChannelFormatFloat16, 4};
    EXPECT_FALSE(IsVertexLayoutBatchable(channels));

    ChannelFormats a = kDefaultChannelFormats;
    ChannelFormats b = kDefaultChannelFormats;
    b.formats[kShaderChannelTexCoord1].dimension = 3;
    EXPECT_TRUE(ChannelFormatsMatch(a, kColor | kUV0, b));
    EXPECT_FALSE(ChannelFormatsMatch(a, kColor | kUV1, b));
    b.formats[kShaderChannelNormal].format = kChannelFormatFloat16;
    EXPECT_TRUE(ChannelFormatsMatch(a, kNormal, b));
}
} // namespace
