// The mesh's stored form through the real visitors: the byte layout against a hand-built stream,
// the native, byte-swapped and safe readers, the type tree, older layouts, compressed data and
// stored data that does not fit together.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// What the hand-built stream holds. The defaults describe the mesh of MakeStoredMesh.
struct StoredMesh
{
    std::string name = "tri";
    std::uint32_t firstByte = 0;
    std::uint32_t indexCount = 3;
    std::vector<std::uint16_t> indices = {0, 1, 2};
    std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 4, 0)};
    std::uint8_t compression = 0;
    std::uint32_t skinCount = 0;
    std::int32_t usageFlags = 4;
};

void AddBox(StreamBytes& stream, const Vector3f& center, const Vector3f& extent)
{
    stream.U32(Bits(center.x)).U32(Bits(center.y)).U32(Bits(center.z));
    stream.U32(Bits(extent.x)).U32(Bits(extent.y)).U32(Bits(extent.z));
}

// The stored form of a mesh with one triangle sub-mesh and positions only, field by field.
TestBytes BuildStream(const StoredMesh& m, bool bigEndian = false, bool oddIndexBytes = false)
{
    StreamBytes s(bigEndian);
    s.Str(m.name);
    s.I32(1).U32(m.firstByte).U32(m.indexCount).I32(kMeshTopologyTriangles).U32(0).U32(3);
    AddBox(s, Vector3f(1, 2, 0), Vector3f(1, 2, 0));
    s.Align();
    for (int i = 0; i < 4; ++i) // blend shapes: vertices, shapes, channels, full weights
        s.I32(0).Align();
    s.I32(0).Align();                      // bind poses
    s.I32(0).Align();                      // bone name hashes
    s.U32(0);                              // root bone name hash
    s.U8(m.compression).U8(1).U8(0).U8(0); // compression, readable, keep vertices, keep indices
    s.Align();
    // The index buffer is bytes: its 16-bit words are in the data's byte order.
    s.I32(static_cast<std::int32_t>(m.indices.size() * 2 - (oddIndexBytes ? 1 : 0)));
    for (size_t i = 0; i < m.indices.size(); ++i)
    {
        const std::uint16_t index = m.indices[i];
        const bool last = i + 1 == m.indices.size();
        if (bigEndian)
            s.U8(static_cast<std::uint8_t>(index >> 8)).U8(static_cast<std::uint8_t>(index));
        else if (last && oddIndexBytes)
            s.U8(static_cast<std::uint8_t>(index));
        else
            s.U8(static_cast<std::uint8_t>(index)).U8(static_cast<std::uint8_t>(index >> 8));
    }
    s.Align();
    s.I32(static_cast<std::int32_t>(m.skinCount));
    for (std::uint32_t i = 0; i < m.skinCount; ++i)
        s.U32(Bits(1.0f)).U32(0).U32(0).U32(0).I32(0).I32(0).I32(0).I32(0);
    s.Align();
    // Vertex data: positions only.
    s.U32(1).U32(static_cast<std::uint32_t>(m.positions.size())).I32(8);
    s.U8(0).U8(0).U8(kChannelFormatFloat).U8(3);
    for (int i = 1; i < 8; ++i)
        s.U8(0).U8(0).U8(0).U8(0);
    s.Align().I32(static_cast<std::int32_t>(m.positions.size() * 12));
    for (const Vector3f& p : m.positions)
    {
        for (float component : {p.x, p.y, p.z})
        {
            const std::uint32_t bits = Bits(component);
            for (int b = 0; b < 4; ++b)
                s.U8(static_cast<std::uint8_t>(bits >> (8 * (bigEndian ? 3 - b : b))));
        }
    }
    s.Align();
    // Empty compressed mesh: float, float, float, float, int, int, int, float, int, int, then UV info.
    for (bool isFloat : {true, true, true, true, false, false, false, true, false, false})
    {
        s.U32(0);
        if (isFloat)
            s.U32(0).U32(0);
        s.I32(0).Align().U8(0).Align();
    }
    s.U32(0);
    AddBox(s, Vector3f(1, 2, 0), Vector3f(1, 2, 0));
    s.I32(m.usageFlags);
    s.I32(0).Align().I32(0).Align(); // baked collision shapes
    return s.Bytes();
}

void ExpectStoredGeometry(Mesh& mesh, const StoredMesh& m)
{
    EXPECT_STREQ(mesh.GetName(), m.name.c_str());
    ASSERT_EQ(mesh.GetVertexCount(), m.positions.size());
    std::vector<Vector3f> positions(m.positions.size());
    ASSERT_TRUE(mesh.GetVertices(positions.data()));
    EXPECT_EQ(positions, m.positions);
    ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
    dynamic_array<std::uint32_t> indices(kMemTempAlloc);
    mesh.GetIndices(indices, 0);
    EXPECT_EQ(std::vector<std::uint32_t>(indices.begin(), indices.end()),
              std::vector<std::uint32_t>(m.indices.begin(), m.indices.end()));
    EXPECT_EQ(mesh.GetLocalAABB().m_Center, Vector3f(1, 2, 0));
    EXPECT_EQ(mesh.GetSubMesh(0).localAABB.m_Extent, Vector3f(1, 2, 0));
    EXPECT_EQ(mesh.GetMeshUsageFlags(), m.usageFlags);
}
} // namespace

class MeshTransferTest : public MeshTest
{
protected:
    Mesh* MakeStoredMesh()
    {
        const StoredMesh m;
        Mesh* mesh = MakeMesh(m.positions, m.indices);
        mesh->SetName(m.name.c_str());
        mesh->SetMeshUsageFlags(m.usageFlags);
        return mesh;
    }
};

TEST_F(MeshTransferTest, StreamFormMatchesTheHandBuiltLayoutAndReadsBack)
{
    const StoredMesh stored;
    Mesh* source = MakeStoredMesh();
    const TestBytes written = WriteObjectStream(*source);
    EXPECT_EQ(written, BuildStream(stored));

    Mesh* read = Make<Mesh>();
    LogCapture log;
    const TestReadResult result = ReadObjectStream(*read, written);
    EXPECT_EQ(result.consumed, written.size());
    EXPECT_FALSE(result.outOfBounds);
    ExpectStoredGeometry(*read, stored);
    EXPECT_TRUE(log.Entries().empty());

    // Writing a mesh whose block another reader holds leaves that reader's block alone.
    SharedMeshData* held = source->AcquireSharedMeshData();
    EXPECT_EQ(WriteObjectStream(*source), written);
    EXPECT_NE(&source->GetMeshData(), held);
    held->Release();
}

TEST_F(MeshTransferTest, SwappedReaderTurnsIndicesAndVertexComponentsAround)
{
    StoredMesh stored;
    // A big value shows the byte order of the index words: stored as 01 02 it reads as 258.
    std::vector<Vector3f> many(300, Vector3f(1, 1, 1));
    many[0] = Vector3f(0, 0, 0);
    many[1] = Vector3f(2, 0, 0);
    many[258] = Vector3f(0, 4, 0);
    stored.positions = many;
    stored.indices = {0, 1, 258};
    Mesh* read = Make<Mesh>();
    LogCapture log;
    const TestBytes big = BuildStream(stored, true);
    const TestReadResult result = ReadObjectStream<SwappedStreamReadTransfer>(*read, big);
    EXPECT_EQ(result.consumed, big.size());
    ExpectStoredGeometry(*read, stored);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MeshTransferTest, TypeTreeDescribesEveryFieldAndTheSafeReaderUsesIt)
{
    Mesh* source = MakeStoredMesh();
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*source, tree));
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "Mesh");
    EXPECT_EQ(root.GetNode().m_Version, 8);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    const std::vector<std::string> expected = {
        "m_Name:string",
        "m_SubMeshes:vector",
        "m_Shapes:BlendShapeData",
        "m_BindPose:vector",
        "m_BoneNameHashes:vector",
        "m_RootBoneNameHash:unsigned int",
        "m_MeshCompression:UInt8",
        "m_IsReadable:bool",
        "m_KeepVertices:bool",
        "m_KeepIndices:bool",
        "m_IndexBuffer:vector",
        "m_Skin:vector",
        "m_VertexData:VertexData",
        "m_CompressedMesh:CompressedMesh",
        "m_LocalAABB:AABB",
        "m_MeshUsageFlags:int",
        "m_BakedConvexCollisionMesh:vector",
        "m_BakedTriangleCollisionMesh:vector",
    };
    EXPECT_EQ(fields, expected);
    const TypeTreeIterator subMesh = root.FindChildByPath("m_SubMeshes.Array.data");
    ASSERT_FALSE(subMesh.IsNull());
    EXPECT_STREQ(subMesh.Type(), "SubMesh");
    EXPECT_EQ(subMesh.GetNode().m_Version, 2);
    EXPECT_EQ(subMesh.GetNode().m_ByteSize, 44);
    const TypeTreeIterator centerX = root.FindChildByPath("m_LocalAABB.m_Center.x");
    ASSERT_FALSE(centerX.IsNull());
    EXPECT_EQ(centerX.GetNode().m_MetaFlag & (0x200000 | 0x1), 0x200000u | 0x1u);
    const TypeTreeIterator bindPose = root.FindChildByPath("m_BindPose.Array.data");
    ASSERT_FALSE(bindPose.IsNull());
    EXPECT_STREQ(bindPose.FirstChild().Next().Name(), "e01");
    EXPECT_EQ(bindPose.GetNode().m_ByteSize, 64);

    const TestBytes written = WriteObjectStream(*source);
    Mesh* read = Make<Mesh>();
    LogCapture log;
    const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, written);
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    ExpectStoredGeometry(*read, StoredMesh());
    EXPECT_TRUE(log.Entries().empty());
}

namespace
{
// A sub-mesh as stored before topologies existed.
struct StoredSubMeshV1
{
    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
    std::uint32_t firstByte = 0;
    std::uint32_t indexCount = 4;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 3;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    std::uint32_t isTriStrip = 7;
};

// A mesh of layout version 5: per-channel arrays instead of vertex data.
struct StoredVersion5Mesh
{
    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(normals, "m_Normals");
        transfer.Transfer(localAABB, "m_LocalAABB");
    }
    core::string name{"old", kMemString};
    dynamic_array<StoredSubMeshV1> subMeshes = dynamic_array<StoredSubMeshV1>(kMemTempAlloc);
    dynamic_array<std::uint8_t> indexBuffer = dynamic_array<std::uint8_t>(kMemTempAlloc);
    dynamic_array<Vector3f> vertices = dynamic_array<Vector3f>(kMemTempAlloc);
    dynamic_array<Vector2f> uv = dynamic_array<Vector2f>(kMemTempAlloc);
    dynamic_array<Vector3f> normals = dynamic_array<Vector3f>(kMemTempAlloc);
    AABB localAABB = AABB(Vector3f(3, 3, 3), Vector3f(1, 1, 1));
};

// Compressed data whose quantised copy is missing.
struct StoredCompressedMesh
{
    static const char* GetTypeString() { return "Mesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(8);
        transfer.Transfer(compression, "m_MeshCompression");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
    }
    std::uint8_t compression = 2;
    dynamic_array<std::uint8_t> indexBuffer = dynamic_array<std::uint8_t>(kMemTempAlloc);
};

template <typename Stored>
void SafeReadStored(Mesh& mesh, Stored& stored)
{
    StoredForm form;
    MakeStoredForm(stored, form);
    const ObjectSafeReadResult result = SafeReadObjectStream(mesh, form.tree, form.bytes);
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
}
} // namespace

TEST_F(MeshTransferTest, SafeReaderUpgradesOlderLayouts)
{
    StoredVersion5Mesh stored;
    stored.subMeshes.resize(1);
    const std::uint16_t strip[] = {0, 1, 2, 0};
    stored.indexBuffer.assign(reinterpret_cast<const std::uint8_t*>(strip),
                              reinterpret_cast<const std::uint8_t*>(strip) + 8);
    stored.vertices = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    stored.uv = {Vector2f(0.5f, 0.5f), Vector2f(1, 1)};
    Mesh* mesh = Make<Mesh>();
    LogCapture log;
    SafeReadStored(*mesh, stored);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_STREQ(mesh->GetName(), "old");
    ASSERT_EQ(mesh->GetVertexCount(), 3u);
    EXPECT_EQ(mesh->GetAvailableChannels(), (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));
    std::vector<Vector3f> positions(3);
    ASSERT_TRUE(mesh->GetVertices(positions.data()));
    EXPECT_EQ(positions, std::vector<Vector3f>(stored.vertices.begin(), stored.vertices.end()));
    std::vector<float> uv(6, -1.0f);
    ASSERT_TRUE(mesh->GetUv(0, uv.data(), 2));
    EXPECT_EQ(uv, (std::vector<float>{0.5f, 0.5f, 1, 1, 0, 0})) << "the third uv stays as the resize left it";
    EXPECT_EQ(mesh->GetSubMesh(0).topology, kMeshTopologyTriangleStrip);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 4u);
    EXPECT_EQ(mesh->GetLocalAABB().m_Center, Vector3f(3, 3, 3));
    EXPECT_EQ(mesh->GetTriangleCount(), 2u);
}

TEST_F(MeshTransferTest, CompressedDataKeepsThePreviousGeometryAndCopiesCarryTheBuffers)
{
    // A safe read of compressed data without its quantised copy changes no buffer.
    Mesh* mesh = MakeStoredMesh();
    StoredCompressedMesh compressed;
    compressed.indexBuffer = {9, 0, 9, 0, 9, 0};
    {
        LogCapture log;
        SafeReadStored(*mesh, compressed);
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_EQ(mesh->GetMeshCompression(), 2);
    ExpectStoredGeometry(*mesh, StoredMesh());

    // A compressed level is stored as its quantised copy and read back from it.
    StoredMesh stored;
    stored.compression = 2;
    const TestBytes written = WriteObjectStream(*mesh);
    EXPECT_NE(written, BuildStream(stored));
    Mesh* decoded = Make<Mesh>();
    ReadObjectStream(*decoded, written);
    EXPECT_EQ(decoded->GetMeshCompression(), 2);
    ASSERT_EQ(decoded->GetVertexCount(), 3u);
    std::vector<Vector3f> positions(3);
    ASSERT_TRUE(decoded->GetVertices(positions.data()));
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(positions[v][c], stored.positions[v][c], 4.0f / 65535);
    EXPECT_EQ(decoded->GetTotalIndexCount(), 3u);
    stored.compression = 0;

    // Plain reads of level-1 data take only the quantised copy; object copies take the buffers.
    stored.compression = 1;
    const TestBytes levelOne = BuildStream(stored);
    Mesh* plain = Make<Mesh>();
    {
        // The stored sub-mesh refers to indices that only the quantised copy would give.
        LogCapture log;
        ReadObjectStream(*plain, levelOne);
    }
    EXPECT_EQ(plain->GetVertexCount(), 0u);
    EXPECT_EQ(plain->GetTotalIndexCount(), 0u);
    Mesh* copy = Make<Mesh>();
    ReadObjectStream(*copy, levelOne, kTransferCopyThroughMemory);
    ExpectStoredGeometry(*copy, stored);
}

TEST_F(MeshTransferTest, StoredDataThatDoesNotFitTogetherIsRepairedWithAnError)
{
    const std::string emptied =
        "Mesh submesh 0 has a bad topology or indices outside its buffers; it was emptied.";
    const std::string rebuilt = "Mesh submesh ranges overlap or leave gaps; the index buffer was rebuilt.";
    struct Case
    {
        const char* name;
        StoredMesh stored;
        std::vector<std::string> messages;
        std::uint32_t indexCount;
        std::uint32_t skinCount;
    };
    std::vector<Case> cases;
    cases.push_back({"index outside the vertices", StoredMesh(), {emptied}, 0, 0});
    cases.back().stored.indices = {0, 1, 3};
    cases.push_back({"range past the index buffer", StoredMesh(), {emptied, rebuilt}, 0, 0});
    cases.back().stored.indexCount = 6;
    cases.push_back({"range that does not start at 0", StoredMesh(), {rebuilt}, 1, 0});
    cases.back().stored.firstByte = 4;
    cases.back().stored.indexCount = 1;
    cases.push_back(
        {"odd index bytes",
         StoredMesh(),
         {"Mesh index buffer has an odd byte count; its last byte was dropped.", emptied, rebuilt},
         0,
         0});
    cases.back().stored.indices = {0, 1, 2};
    cases.push_back({"bone weights for fewer vertices",
                     StoredMesh(),
                     {"Mesh bone weights do not match its vertex count; they were dropped."},
                     3,
                     0});
    cases.back().stored.skinCount = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = Make<Mesh>();
        LogCapture log;
        ReadObjectStream(*mesh, BuildStream(c.stored, false, std::string(c.name) == "odd index bytes"));
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.Entries())
        {
            messages.push_back(entry.message);
            EXPECT_EQ(entry.instanceID, mesh->GetInstanceID());
        }
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, c.indexCount);
        EXPECT_EQ(mesh->GetVertexCount(), 3u);
        EXPECT_EQ(mesh->GetMeshData().m_Skin.size(), c.skinCount);
        // Whatever was repaired, the mesh can be edited safely.
        const std::uint16_t triangle[] = {0, 1, 2};
        EXPECT_TRUE(mesh->SetIndices16(triangle, 3, 0, kMeshTopologyTriangles));
        EXPECT_EQ(mesh->GetTotalIndexCount(), 3u);
    }
}
