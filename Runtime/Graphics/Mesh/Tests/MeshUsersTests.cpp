// What a mesh tells others: bounds and their messages, geometry and delete messages to its users,
// the mesh IDs, and the cooked physics shapes made from its triangles.

#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

TEST_F(MeshTest, BoundsCoverAllPositionsAndEachSubMeshItsUsedOnes)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> positions;
        std::vector<std::uint16_t> indices;
        Vector3f center, extent, subCenter, subExtent;
    };
    const Case cases[] = {
        {"two points",
         {Vector3f(0, 0, 0), Vector3f(2, 4, 6)},
         {},
         Vector3f(1, 2, 3),
         Vector3f(1, 2, 3),
         Vector3f(0, 0, 0),
         Vector3f(0, 0, 0)},
        {"sub-mesh of one vertex",
         {Vector3f(0, 0, 0), Vector3f(2, 4, 6), Vector3f(-2, 0, 0)},
         {1, 1, 1},
         Vector3f(0, 2, 3),
         Vector3f(2, 2, 3),
         Vector3f(2, 4, 6),
         Vector3f(0, 0, 0)},
        {"no vertices", {}, {}, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = MakeMesh(c.positions, c.indices);
        mesh->RecalculateBounds();
        EXPECT_EQ(mesh->GetLocalAABB().m_Center, c.center);
        EXPECT_EQ(mesh->GetLocalAABB().m_Extent, c.extent);
        EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Center, c.subCenter);
        EXPECT_EQ(mesh->GetSubMesh(0).localAABB.m_Extent, c.subExtent);
    }
}

TEST_F(MeshTest, BoundsFollowPositionsOnlyWhenTheVertexCountChanges)
{
    Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(2, 2, 2)});
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f(1, 1, 1));
    const std::vector<Vector3f> same = {Vector3f(0, 0, 0), Vector3f(4, 4, 4)};
    ASSERT_TRUE(mesh->SetVertices(same.data(), 2));
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f(1, 1, 1)) << "same count: the bounds stay";
    const std::vector<Vector3f> more = {Vector3f(0, 0, 0), Vector3f(4, 4, 4), Vector3f(-4, 0, 0)};
    ASSERT_TRUE(mesh->SetVertices(more.data(), 3));
    EXPECT_EQ(mesh->GetLocalAABB().m_Center, Vector3f(0, 2, 2));
    EXPECT_EQ(mesh->GetLocalAABB().m_Extent, Vector3f(4, 2, 2));
}

TEST_F(MeshTest, UsersReceiveGeometryBoundsAndDeleteMessagesCarryingTheMesh)
{
    Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)});
    MeshUserProbe* first = Make<MeshUserProbe>();
    MeshUserProbe* second = Make<MeshUserProbe>();
    first->Use(*mesh);
    second->Use(*mesh);

    struct Case
    {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> messages;
    };
    const std::uint16_t triangle[] = {0, 1, 2};
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    const Case cases[] = {
        {"set bounds",
         [&] { mesh->SetBounds(AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2))); },
         {"OnDidModifyMeshBounds"}},
        {"set sub-mesh bounds",
         [&] { mesh->SetSubMeshBounds(0, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))); },
         {"OnDidModifyMeshBounds"}},
        {"normals", [&] { mesh->SetNormals(normals.data(), 3); }, {"OnDidModifyMesh"}},
        {"indices",
         [&] { mesh->SetIndices16(triangle, 3, 0, kMeshTopologyTriangles); },
         {"OnDidModifyMeshBounds", "OnDidModifyMesh"}},
        {"indices without bounds",
         [&] { mesh->SetIndices16(triangle, 3, 0, kMeshTopologyTriangles, false); },
         {"OnDidModifyMesh"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Messages.clear();
        c.change();
        EXPECT_EQ(MessagesTo(first), c.messages);
        EXPECT_EQ(MessagesTo(second), c.messages);
        for (const MeshMessageRecord& record : s_Messages)
        {
            EXPECT_EQ(record.dataType, TypeOf<Mesh>());
            EXPECT_EQ(record.data, reinterpret_cast<std::uint64_t>(mesh));
        }
    }

    // A user that leaves while it is told does not make the others miss the message.
    s_OnMessage[first] = [&] { first->m_Node.Clear(); };
    s_Messages.clear();
    mesh->SetNormals(normals.data(), 3);
    EXPECT_EQ(MessagesTo(first).size(), 1u);
    EXPECT_EQ(MessagesTo(second).size(), 1u);
    EXPECT_FALSE(first->m_Node.IsInList());
    s_OnMessage.clear();

    first->Use(*mesh);
    s_Messages.clear();
    Destroy(mesh);
    EXPECT_EQ(MessagesTo(first), std::vector<std::string>{"OnDidModifyMeshDelete"});
    EXPECT_EQ(MessagesTo(second), std::vector<std::string>{"OnDidModifyMeshDelete"});
    EXPECT_FALSE(first->m_Node.IsInList());
    EXPECT_FALSE(second->m_Node.IsInList());
}

TEST_F(MeshTest, MeshIDsAreGivenAtAwakeAndReusedAfterDestruction)
{
    ASSERT_TRUE(CreateMeshIDGenerator());
    Mesh* first = Make<Mesh>();
    Mesh* second = Make<Mesh>();
    EXPECT_EQ(first->GetMeshID(), 0u);
    first->AwakeFromLoad(0);
    second->AwakeFromLoad(0);
    EXPECT_EQ(first->GetMeshID(), 1u);
    EXPECT_EQ(second->GetMeshID(), 2u);
    first->AwakeFromLoad(0);
    EXPECT_EQ(first->GetMeshID(), 1u) << "a mesh keeps its ID";
    Destroy(first);
    Mesh* third = Make<Mesh>();
    third->AwakeFromLoad(0);
    EXPECT_EQ(third->GetMeshID(), 1u);
    Destroy(second);
    Destroy(third);
    DestroyMeshIDGenerator();
}

TEST_F(MeshTest, CookedShapesComeFromTheTrianglesAndGoStaleWithPositionsOrIndices)
{
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                             Vector3f(1, 1, 0)};
    Mesh* mesh = MakeMesh(positions, {0, 1, 2, 2, 1, 3});
    auto* shape = static_cast<CookedMeshRecord*>(mesh->GetSharedTriangleCollisionMesh());
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(shape->convex);
    EXPECT_EQ(ToVector(shape->triangles), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(shape->positions, positions);
    EXPECT_EQ(mesh->GetSharedTriangleCollisionMesh(), shape);
    ASSERT_NE(mesh->GetSharedConvexCollisionMesh(), nullptr);
    EXPECT_EQ(m_Physics.m_Cooked, 2);

    // Colours alone keep the shapes valid.
    const std::vector<std::uint8_t> colors(16, 0x80);
    ASSERT_TRUE(mesh->SetColors32(colors.data(), 4));
    EXPECT_FALSE(mesh->GetPhysicsShapes().AreShapesDirty());

    // New positions: the next request releases the stale shapes and cooks the new geometry.
    std::vector<Vector3f> moved = positions;
    moved[3] = Vector3f(5, 5, 5);
    ASSERT_TRUE(mesh->SetVertices(moved.data(), 4));
    EXPECT_TRUE(mesh->GetPhysicsShapes().AreShapesDirty());
    shape = static_cast<CookedMeshRecord*>(mesh->GetSharedTriangleCollisionMesh());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->positions, moved);
    EXPECT_EQ(m_Physics.m_ReleasedTriangles, 1);
    EXPECT_EQ(m_Physics.m_ReleasedConvexes, 1);

    const std::uint16_t one[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices16(one, 3, 0, kMeshTopologyTriangles));
    EXPECT_TRUE(mesh->GetPhysicsShapes().AreShapesDirty());
    shape = static_cast<CookedMeshRecord*>(mesh->GetSharedTriangleCollisionMesh());
    EXPECT_EQ(ToVector(shape->triangles), (std::vector<std::uint32_t>{0, 1, 2}));

    // Shapes asked for by the usage flags are cooked on the loading thread's awake.
    Mesh* loaded = MakeMesh(positions, {0, 1, 2});
    loaded->SetMeshUsageFlags(kMeshUsageConvexShape);
    const int cookedBefore = m_Physics.m_Cooked;
    loaded->AwakeFromLoadThreaded();
    EXPECT_EQ(m_Physics.m_Cooked, cookedBefore + 1);

    Destroy(mesh);
    Destroy(loaded);
    EXPECT_TRUE(m_Physics.m_Live.empty()) << "destroying the meshes released every cooked shape";
    EXPECT_EQ(m_Physics.m_WrongKindReleases, 0);
    EXPECT_EQ(m_Physics.m_ReleasedTriangles, 3);
    EXPECT_EQ(m_Physics.m_ReleasedConvexes, 2);
}
