// The mesh renderer: the meshes it caches and is a user of, its local bounds from the mesh or the
// static-batch sub-meshes, the mesh messages, mesh deletion, and its stored form.

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Geometry/BoundsTransforms.h"
#include "Runtime/Renderers/Tests/MeshRendererTestFixture.h"

using namespace rendertest;

namespace
{
class MeshRendererComponentTest : public MeshRendererTest
{
protected:
    MeshRenderer* MakeRenderer(const char* name = "Shown")
    {
        GameObject* go = Make(name, "MeshRenderer");
        return go != nullptr ? go->QueryComponent<MeshRenderer>() : nullptr;
    }

    static AABB LocalOf(MeshRenderer& renderer)
    {
        AABB local;
        renderer.GetLocalAABB(local);
        return local;
    }

    static bool IsUserOf(Mesh& mesh, MeshRenderer& renderer)
    {
        for (std::int32_t i = 0; i < mesh.GetUsers().GetSize(); ++i)
        {
            if (mesh.GetUsers().GetPeerTarget(i) == &renderer)
                return true;
        }
        return false;
    }
};

const AABB kZero(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
} // namespace

TEST_F(MeshRendererComponentTest, WithoutAMeshTheRendererHasZeroBoundsAndNoMesh)
{
    MeshRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetRendererType(), kRendererTypeMesh);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetSharedMeshID(), 0);
    EXPECT_TRUE(NearBox(kZero, LocalOf(*renderer)));
    EXPECT_EQ(renderer->GetStaticBatchIndex(), 0);
}

TEST_F(MeshRendererComponentTest, TheSharedMeshIsCachedListedAndGivesTheBounds)
{
    MeshRenderer* renderer = MakeRenderer();
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(renderer != nullptr && mesh != nullptr);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetSharedMeshID(), mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    EXPECT_TRUE(IsUserOf(*mesh, *renderer));
    EXPECT_TRUE(NearBox(MinMax(Vector3f(-1, 0, 0), Vector3f(2, 4, 6)), LocalOf(*renderer)));

    Transform& transform = TransformOf(renderer->GetGameObject());
    transform.SetLocalPositionRotationScale(
        Vector3f(1, 2, 3), Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f), Vector3f(2, 2, 2));
    AABB expected;
    TransformAABBSlow(mesh->GetLocalAABB(), transform.GetLocalToWorldMatrix(), expected);
    AABB world;
    renderer->GetWorldAABB(world);
    EXPECT_TRUE(NearBox(expected, world));

    // Another mesh takes the user link over; none leaves both lists.
    Mesh* other = MakeMesh();
    ASSERT_NE(other, nullptr);
    renderer->SetSharedMesh(other->GetInstanceID());
    EXPECT_FALSE(IsUserOf(*mesh, *renderer));
    EXPECT_TRUE(IsUserOf(*other, *renderer));
    renderer->SetSharedMesh(0);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(other->GetUsers().GetSize(), 0);
    EXPECT_TRUE(NearBox(kZero, LocalOf(*renderer)));
}

TEST_F(MeshRendererComponentTest, AnIDThatNamesNoMeshCachesNothing)
{
    MeshRenderer* renderer = MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    for (InstanceID id :
         {renderer->GetGameObject().GetInstanceID(), renderer->GetInstanceID(), InstanceID(-999998)})
    {
        renderer->SetSharedMesh(id);
        EXPECT_EQ(renderer->GetCachedMesh(), nullptr) << id;
        EXPECT_EQ(renderer->GetSharedMeshID(), id) << "the ID is kept";
        EXPECT_TRUE(NearBox(kZero, LocalOf(*renderer)));
    }
}

TEST_F(MeshRendererComponentTest, MeshChangesReachTheRendererThroughTheMeshMessages)
{
    MeshRenderer* renderer = MakeRenderer();
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(renderer != nullptr && mesh != nullptr);
    renderer->SetSharedMesh(mesh->GetInstanceID());

    const AABB set(Vector3f(10, 0, 0), Vector3f(1, 2, 3));
    mesh->SetBounds(set);
    EXPECT_TRUE(NearBox(set, LocalOf(*renderer))) << "bounds message";

    const Vector3f moved[] = {Vector3f(0, 0, 0), Vector3f(8, 8, 8), Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    mesh->SetVertices(moved, 4);
    mesh->RecalculateBounds();
    EXPECT_TRUE(NearBox(MinMax(Vector3f(0, 0, 0), Vector3f(8, 8, 8)), LocalOf(*renderer)));

    // A change of the additional-streams mesh also recomputes from the main mesh.
    Mesh* streams = MakeMesh();
    ASSERT_NE(streams, nullptr);
    renderer->SetAdditionalVertexStreams(streams);
    EXPECT_EQ(renderer->GetCachedAdditionalVertexStreams(), streams);
    EXPECT_EQ(renderer->GetAdditionalVertexStreams(), streams);
    EXPECT_TRUE(IsUserOf(*streams, *renderer));
    streams->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(50, 50, 50)));
    EXPECT_TRUE(NearBox(MinMax(Vector3f(0, 0, 0), Vector3f(8, 8, 8)), LocalOf(*renderer)));
    renderer->SetAdditionalVertexStreams(nullptr);
    EXPECT_EQ(streams->GetUsers().GetSize(), 0);
}

TEST_F(MeshRendererComponentTest, StaticBatchSubMeshesGiveTheLocalBounds)
{
    struct Case
    {
        std::uint16_t first;
        std::uint16_t count;
        AABB expected;
    };
    const AABB whole = MinMax(Vector3f(-1, 0, 0), Vector3f(2, 4, 6));
    const Case cases[] = {
        {0, 0, whole},
        {0, 1, MinMax(Vector3f(0, 0, 0), Vector3f(2, 4, 6))},
        {1, 1, MinMax(Vector3f(-1, 0, 0), Vector3f(0, 0, 5))},
        {0, 2, whole},
        // Ranges reaching past the sub-meshes are clipped to them; one wholly outside is the mesh.
        {1, 3, MinMax(Vector3f(-1, 0, 0), Vector3f(0, 0, 5))},
        {2, 1, whole},
        {7, 2, whole},
    };
    MeshRenderer* renderer = MakeRenderer();
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(renderer != nullptr && mesh != nullptr);
    renderer->SetMaterialCount(4);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    for (const Case& c : cases)
    {
        renderer->SetStaticBatchInfo(c.first, c.count);
        renderer->RefreshLocalAABB();
        EXPECT_TRUE(NearBox(c.expected, LocalOf(*renderer))) << c.first << " + " << c.count;
        EXPECT_EQ(renderer->GetStaticBatchIndex(), c.count != 0 ? mesh->GetInstanceID() : 0);
    }
}

TEST_F(MeshRendererComponentTest, ReplacingTheMeshLeavesTheStaticBatchButTheFirstMeshDoesNot)
{
    MeshRenderer* renderer = MakeRenderer();
    Mesh* mesh = MakeMesh();
    Mesh* other = MakeMesh();
    ASSERT_TRUE(renderer != nullptr && mesh != nullptr && other != nullptr);
    renderer->SetMaterialCount(2);
    renderer->SetStaticBatchInfo(0, 2);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetStaticBatchInfo().subMeshCount, 2) << "a loaded range stays with the first mesh";
    renderer->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetStaticBatchInfo().subMeshCount, 2) << "the same mesh again";
    renderer->SetSharedMesh(other->GetInstanceID());
    EXPECT_FALSE(renderer->IsPartOfStaticBatch());
    EXPECT_EQ(renderer->GetStaticBatchInfo().firstSubMesh, 0);
}

TEST_F(MeshRendererComponentTest, DeletingAMeshClearsBothCachedMeshesAndUnlinksTheRenderer)
{
    for (bool deleteStreams : {false, true})
    {
        MeshRenderer* renderer = MakeRenderer();
        Mesh* mesh = MakeMesh();
        Mesh* streams = MakeMesh();
        ASSERT_TRUE(renderer != nullptr && mesh != nullptr && streams != nullptr);
        renderer->SetSharedMesh(mesh->GetInstanceID());
        renderer->SetAdditionalVertexStreams(streams);
        const InstanceID meshID = mesh->GetInstanceID();
        DestroyMesh(deleteStreams ? streams : mesh);
        Mesh* survivor = deleteStreams ? mesh : streams;
        EXPECT_EQ(renderer->GetCachedMesh(), nullptr) << deleteStreams;
        EXPECT_EQ(renderer->GetCachedAdditionalVertexStreams(), nullptr) << deleteStreams;
        EXPECT_FALSE(IsUserOf(*survivor, *renderer)) << "no link without a cached mesh";
        EXPECT_TRUE(NearBox(kZero, LocalOf(*renderer)));
        EXPECT_EQ(renderer->GetSharedMeshID(), meshID) << "the stored ID stays";

        // The next resolution finds what is still there.
        renderer->UpdateCachedMesh();
        EXPECT_EQ(renderer->GetCachedMesh(), deleteStreams ? mesh : nullptr);
        EXPECT_EQ(renderer->GetCachedAdditionalVertexStreams(), deleteStreams ? nullptr : streams);
        EXPECT_TRUE(IsUserOf(*survivor, *renderer));
    }
}

TEST_F(MeshRendererComponentTest, DestroyingTheRendererLeavesTheMeshUserLists)
{
    MeshRenderer* renderer = MakeRenderer();
    Mesh* mesh = MakeMesh();
    Mesh* streams = MakeMesh();
    ASSERT_TRUE(renderer != nullptr && mesh != nullptr && streams != nullptr);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetAdditionalVertexStreams(streams);
    ASSERT_EQ(mesh->GetUsers().GetSize(), 1);
    DestroyObjectChecked(renderer, true);
    EXPECT_EQ(mesh->GetUsers().GetSize(), 0);
    EXPECT_EQ(streams->GetUsers().GetSize(), 0);
    // Messages sent now reach nobody (a stale link would be a use of freed memory).
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    streams->RecalculateBounds();
}

TEST_F(MeshRendererComponentTest, TheStoredFormAddsTheStreamsMeshAndLeavesTheSharedMeshOut)
{
    MeshRenderer* renderer = MakeRenderer();
    Mesh* mesh = MakeMesh();
    Mesh* streams = MakeMesh();
    ASSERT_TRUE(renderer != nullptr && mesh != nullptr && streams != nullptr);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetAdditionalVertexStreams(streams);

    const TestBytes written = WriteObjectStream(*renderer);
    // The renderer's part (owner, 96 bytes, one slot), then the streams mesh; no shared mesh.
    ASSERT_EQ(written.size(), 12u + 96u + 12u + 12u);
    const TestBytes tail(written.end() - 12, written.end());
    EXPECT_EQ(tail, StreamBytes().Link(streams->GetInstanceID()).Bytes());

    TypeTree tree(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*renderer, tree));
    const std::string description = DescribeTypeTree(tree);
    EXPECT_EQ(description.rfind("Base:MeshRenderer:", 0), 0u) << description;
    const std::string ending = "  m_AdditionalVertexStreams:PPtr<Mesh>:1:12\n"
                               "    m_FileID:int:1:4\n"
                               "    m_PathID:SInt64:1:8\n";
    ASSERT_GE(description.size(), ending.size());
    EXPECT_EQ(description.substr(description.size() - ending.size()), ending);

    // Read into another renderer and woken: the streams mesh is cached, no main mesh.
    MeshRenderer* reader = MakeRenderer("Reader");
    ASSERT_NE(reader, nullptr);
    TestBytes data = written;
    const TestBytes owner = StreamBytes().Link(reader->GetGameObject().GetInstanceID()).Bytes();
    std::copy(owner.begin(), owner.end(), data.begin());
    const TestReadResult read = ReadObjectStream(*reader, data);
    EXPECT_FALSE(read.outOfBounds);
    reader->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(reader->GetCachedAdditionalVertexStreams(), streams);
    EXPECT_EQ(reader->GetCachedMesh(), nullptr);
}
