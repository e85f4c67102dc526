// Mesh geometry: a new mesh, positions and channels set and read back with their refusals,
// copy-on-write of the shared block, dirty bits and the dynamic mark.

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
const std::vector<Vector3f> kQuad = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0),
                                     Vector3f(0, 1, 0)};
} // namespace

TEST_F(MeshTest, NewMeshHasOneEmptyTriangleSubMeshAndBothDirtyBits)
{
    Mesh* mesh = Make<Mesh>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetTypeInfo()->name, "Mesh");
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    EXPECT_EQ(subMesh.topology, kMeshTopologyTriangles);
    EXPECT_EQ(subMesh.indexCount, 0u);
    EXPECT_EQ(subMesh.localAABB.m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 0u);
    EXPECT_TRUE(mesh->GetIsReadable());
    EXPECT_EQ(mesh->GetMeshFlags(), kMeshVerticesDirty | kMeshIndicesDirty);
    EXPECT_EQ(mesh->GetLocalAABB().m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(mesh->GetMeshID(), 0u);
    EXPECT_EQ(mesh->GetMeshData().GetRefCount(), 1);
}

TEST_F(MeshTest, PositionsAndChannelsReadBackAsSet)
{
    Mesh* mesh = MakeMesh(kQuad);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_EQ(mesh->GetAvailableChannels(), 1u << kShaderChannelVertex);
    std::vector<Vector3f> positions(4);
    ASSERT_TRUE(mesh->GetVertices(positions.data()));
    EXPECT_EQ(positions, kQuad);

    const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
    ASSERT_TRUE(mesh->SetNormals(normals.data(), 4));
    const std::vector<float> uv = {0, 0, 1, 0, 1, 1, 0, 1};
    ASSERT_TRUE(mesh->SetUv(0, uv.data(), 2, 4));
    const std::vector<float> uv3 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(mesh->SetUv(1, uv3.data(), 3, 4));
    const std::vector<std::uint8_t> colors = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(mesh->SetColors32(colors.data(), 4));
    const std::vector<float> tangents(16, 0.5f);
    ASSERT_TRUE(mesh->SetTangents(tangents.data(), 4));

    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension, 3);
    std::vector<Vector3f> readNormals(4);
    ASSERT_TRUE(mesh->GetNormals(readNormals.data()));
    EXPECT_EQ(readNormals, normals);
    std::vector<float> readUv(8);
    ASSERT_TRUE(mesh->GetUv(0, readUv.data(), 2));
    EXPECT_EQ(readUv, uv);
    std::vector<float> readUv3(12);
    ASSERT_TRUE(mesh->GetUv(1, readUv3.data(), 3));
    EXPECT_EQ(readUv3, uv3);
    std::vector<std::uint8_t> readColors(16);
    ASSERT_TRUE(mesh->GetColors32(readColors.data()));
    EXPECT_EQ(readColors, colors);
    std::vector<float> readTangents(16);
    ASSERT_TRUE(mesh->GetTangents(readTangents.data()));
    EXPECT_EQ(readTangents, tangents);
    // Adding channels re-laid the vertices out; the positions survived it.
    ASSERT_TRUE(mesh->GetVertices(positions.data()));
    EXPECT_EQ(positions, kQuad);

    // Growing keeps the old vertices and gives the new ones defaults: colour white, the rest 0.
    std::vector<Vector3f> more = kQuad;
    more.push_back(Vector3f(5, 5, 5));
    ASSERT_TRUE(mesh->SetVertices(more.data(), 5));
    std::vector<std::uint8_t> grownColors(20);
    ASSERT_TRUE(mesh->GetColors32(grownColors.data()));
    EXPECT_EQ(std::vector<std::uint8_t>(grownColors.begin(), grownColors.begin() + 16), colors);
    EXPECT_EQ(std::vector<std::uint8_t>(grownColors.begin() + 16, grownColors.end()),
              std::vector<std::uint8_t>(4, 0xFF));
    std::vector<Vector3f> grownNormals(5);
    ASSERT_TRUE(mesh->GetNormals(grownNormals.data()));
    EXPECT_EQ(grownNormals[3], Vector3f(0, 0, 1));
    EXPECT_EQ(grownNormals[4], Vector3f(0, 0, 0));

    // A null array removes the channel.
    ASSERT_TRUE(mesh->SetUv(1, nullptr, 3, 0));
    EXPECT_FALSE(mesh->HasChannel(kShaderChannelTexCoord1));
    EXPECT_FALSE(mesh->GetUv(1, readUv3.data(), 3));
}

TEST_F(MeshTest, RefusedGeometryChangesLeaveTheMeshAsItWas)
{
    Mesh* mesh = MakeMesh(kQuad, {0, 1, 2, 0, 2, 3});
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    std::vector<Vector3f> many(65536, Vector3f(1, 2, 3));
    struct Case
    {
        const char* name;
        std::function<bool()> change;
        const char* message;
        bool withInstanceID;
    };
    const Case cases[] = {
        {"too many vertices", [&] { return mesh->SetVertices(many.data(), 65536); },
         "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", true},
        {"fewer vertices than the indices use", [&] { return mesh->SetVertices(kQuad.data(), 3); },
         "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
         "triangles array.",
         true},
        {"normals of another length", [&] { return mesh->SetNormals(normals.data(), 3); },
         "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array.",
         false},
        {"uv of another length", [&] { return mesh->SetUv(2, &normals[0].x, 3, 3); },
         "Mesh.uv3 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array.",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(c.change());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].instanceID, c.withInstanceID ? mesh->GetInstanceID() : 0);
        EXPECT_EQ(mesh->GetVertexCount(), 4u);
        EXPECT_EQ(mesh->GetAvailableChannels(), 1u << kShaderChannelVertex);
    }
    // The largest count a 16-bit index can reach is taken.
    std::vector<Vector3f> largest(65535, Vector3f(1, 2, 3));
    EXPECT_TRUE(mesh->SetVertices(largest.data(), 65535));
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);
}

TEST_F(MeshTest, WritesCopyTheSharedBlockOnlyWhileSomeoneElseHoldsIt)
{
    Mesh* mesh = MakeMesh(kQuad, {0, 1, 2});
    const SharedMeshData* own = &mesh->GetMeshData();
    const std::vector<Vector3f> moved(4, Vector3f(9, 9, 9));
    ASSERT_TRUE(mesh->SetVertices(moved.data(), 4));
    EXPECT_EQ(&mesh->GetMeshData(), own) << "nobody else holds the block: no copy";

    SharedMeshData* held = mesh->AcquireSharedMeshData();
    EXPECT_EQ(held->GetRefCount(), 2);
    ASSERT_TRUE(mesh->SetVertices(kQuad.data(), 4));
    ASSERT_TRUE(mesh->SetIndices16(std::vector<std::uint16_t>{3, 2, 1}.data(), 3, 0, kMeshTopologyTriangles));
    EXPECT_NE(&mesh->GetMeshData(), held);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(mesh->GetMeshData().GetRefCount(), 1);

    // The holder still reads the old geometry.
    std::vector<Vector3f> oldPositions(4);
    ASSERT_TRUE(CopyChannelToArray(held->m_VertexData, kShaderChannelVertex,
                                   kDefaultChannelFormats.formats[0], oldPositions.data()));
    EXPECT_EQ(oldPositions, moved);
    ASSERT_EQ(held->m_IndexBuffer.size(), 6u);
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(held->m_IndexBuffer.data())[0], 0);
    std::vector<Vector3f> newPositions(4);
    ASSERT_TRUE(mesh->GetVertices(newPositions.data()));
    EXPECT_EQ(newPositions, kQuad);
    EXPECT_EQ(mesh->GetSubMeshIndexPointer(0)[0], 3);
    held->Release();
}

TEST_F(MeshTest, AReaderOnAnotherThreadKeepsItsBlockWhileTheMeshIsEdited)
{
    std::vector<Vector3f> positions;
    for (int i = 0; i < 256; ++i)
        positions.push_back(Vector3f(static_cast<float>(i), 1, 2));
    Mesh* mesh = MakeMesh(positions);
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    std::atomic<bool> editing{false};
    std::atomic<int> mismatches{0};
    std::thread reader(
        [&]
        {
            while (!editing.load())
                std::this_thread::yield();
            std::vector<Vector3f> seen(positions.size());
            for (int pass = 0; pass < 20; ++pass)
            {
                CopyChannelToArray(held->m_VertexData, kShaderChannelVertex,
                                   kDefaultChannelFormats.formats[0], seen.data());
                if (seen != positions)
                    ++mismatches;
            }
            // The reader drops the last reference to the old block: it is freed here.
            held->Release();
        });
    editing.store(true);
    std::vector<Vector3f> moved = positions;
    for (int edit = 0; edit < 20; ++edit)
    {
        moved[static_cast<size_t>(edit)] = Vector3f(-1, -1, -1);
        EXPECT_TRUE(mesh->SetVertices(moved.data(), static_cast<std::uint32_t>(moved.size())));
    }
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    std::vector<Vector3f> current(positions.size());
    ASSERT_TRUE(mesh->GetVertices(current.data()));
    EXPECT_EQ(current, moved);
    EXPECT_EQ(mesh->GetMeshData().GetRefCount(), 1);
}

TEST_F(MeshTest, MarkDynamicAnnouncesEveryChannelOnce)
{
    Mesh* mesh = MakeMesh(kQuad);
    MeshUserProbe* user = Make<MeshUserProbe>();
    user->Use(*mesh);
    s_Messages.clear();
    mesh->MarkDynamic();
    EXPECT_EQ(mesh->GetMeshFlags() & kMeshDynamic, kMeshDynamic);
    EXPECT_EQ(MessagesTo(user), std::vector<std::string>{"OnDidModifyMesh"});
    s_Messages.clear();
    mesh->MarkDynamic();
    EXPECT_TRUE(s_Messages.empty());
}
