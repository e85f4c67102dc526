// The mesh collider: taking the filter's mesh, shared and baked kit meshes by the transform's
// scale, the readable rule, the trigger rules, following its mesh's changes and deletion, the
// skin width and its stored form.

#include <cmath>

#include "Kits/PhysX/PxMeshes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace physicstest;
using namespace physx;

namespace
{
class MeshColliderTest : public PhysicsTest
{
protected:
    // A game object with a mesh filter holding a cube, then the mesh collider added.
    MeshCollider* MakeCollider(Mesh*& outMesh, const char* name = "MeshCollider")
    {
        outMesh = MakeCubeMesh();
        GameObject* go = Make(name, "MeshFilter");
        if (outMesh == nullptr || go == nullptr)
            return nullptr;
        go->QueryComponent<MeshFilter>()->SetSharedMeshObject(outMesh);
        return static_cast<MeshCollider*>(AddComponent(*go, "MeshCollider", nullptr));
    }
    static PxMeshScale ShapeScale(const MeshCollider& collider)
    {
        PxTriangleMeshGeometry triangles;
        if (collider.GetShape()->getTriangleMeshGeometry(triangles))
            return triangles.scale;
        PxConvexMeshGeometry convex;
        EXPECT_TRUE(collider.GetShape()->getConvexMeshGeometry(convex));
        return convex.scale;
    }
};
} // namespace

TEST_F(MeshColliderTest, ANewColliderTakesTheFiltersMeshAndItsSharedTriangleMesh)
{
    Mesh* mesh = nullptr;
    MeshCollider* collider = MakeCollider(mesh);
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->GetSharedMesh(), mesh->GetInstanceID());
    EXPECT_FALSE(collider->GetConvex());
    EXPECT_FALSE(collider->GetInflateMesh());
    EXPECT_FLOAT_EQ(collider->GetSkinWidth(), 0.01f);
    ASSERT_NE(collider->GetShape(), nullptr);
    PxTriangleMeshGeometry geometry;
    ASSERT_TRUE(collider->GetShape()->getTriangleMeshGeometry(geometry));
    EXPECT_EQ(geometry.triangleMesh, mesh->GetSharedTriangleCollisionMesh()) << "the mesh's cache owns it";
    EXPECT_TRUE(collider->UsesSharedPhysXMesh());
    EXPECT_EQ(geometry.scale.scale, PxVec3(1, 1, 1));
    EXPECT_EQ(collider->GetShape()->getFlags(), 0x0B) << "a static triangle shape simulates";
    EXPECT_FALSE(collider->IsMeshDirty());

    // Without a filter, a new collider has no mesh and no shape.
    GameObject* bare = Make("Bare", "MeshCollider");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->QueryComponent<MeshCollider>()->GetSharedMesh(), 0);
    EXPECT_EQ(bare->QueryComponent<MeshCollider>()->GetShape(), nullptr);
}

TEST_F(MeshColliderTest, ScaleIsSharedWhenTheKitCanExpressItAndBakedOtherwise)
{
    struct Case
    {
        Vector3f scale;
        bool baked;
        PxVec3 meshScale;
    };
    const Case cases[] = {
        {Vector3f(2, 2, 2), false, PxVec3(2, 2, 2)},
        {Vector3f(1, 2, 3), false, PxVec3(1, 2, 3)},
        {Vector3f(-1, 1, 1), true, PxVec3(1, 1, 1)},
        // The transform counts an odd number of mirrored axes as non-uniform: the mirror is baked.
        {Vector3f(-2, -2, -2), true, PxVec3(1, 1, 1)},
        {Vector3f(1, 1, -3), true, PxVec3(1, 1, 1)},
    };
    Mesh* mesh = nullptr;
    MeshCollider* collider = MakeCollider(mesh);
    ASSERT_NE(collider, nullptr);
    for (const Case& c : cases)
    {
        TransformOf(collider->GetGameObject()).SetLocalScale(c.scale);
        EXPECT_EQ(collider->NeedsBakedScale(), c.baked) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        EXPECT_EQ(collider->UsesSharedPhysXMesh(), !c.baked);
        EXPECT_EQ(ShapeScale(*collider).scale, c.meshScale);
        if (c.baked)
        {
            const PxBounds3 box =
                static_cast<PxTriangleMesh*>(collider->GetOwnedPhysXMesh())->getLocalBounds();
            EXPECT_FLOAT_EQ(box.maximum.x - box.minimum.x, 2.0f * std::fabs(c.scale.x))
                << "the scale is baked in";
            EXPECT_FLOAT_EQ(box.maximum.z - box.minimum.z, 2.0f * std::fabs(c.scale.z));
        }
        else
            EXPECT_EQ(collider->GetOwnedPhysXMesh(), nullptr);
    }
    // A child turned inside a non-uniformly scaled parent is skewed: baked.
    GameObject* parent = Make("Parent");
    ASSERT_NE(parent, nullptr);
    Transform& child = TransformOf(collider->GetGameObject());
    child.SetLocalScale(Vector3f(1, 1, 1));
    child.SetParent(&TransformOf(*parent));
    child.SetLocalRotation(Quaternionf(0, 0, 0.38268343f, 0.92387953f)); // 45 degrees about z
    EXPECT_TRUE(collider->UsesSharedPhysXMesh());
    // Only a scale change rebuilds the geometry.
    TransformOf(*parent).SetLocalScale(Vector3f(2, 1, 1));
    EXPECT_TRUE(collider->NeedsBakedScale());
    EXPECT_FALSE(collider->UsesSharedPhysXMesh());
    // Back to a plain scale: the shape returns to the shared mesh and the owned one is released.
    child.SetParent(nullptr);
    child.SetLocalRotation(Quaternionf(0, 0, 0, 1));
    child.SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_TRUE(collider->UsesSharedPhysXMesh());
    EXPECT_EQ(m_Physics->getNbTriangleMeshes(), 1u) << "only the cache's mesh is left";
}

TEST_F(MeshColliderTest, BakingNeedsAReadableMesh)
{
    Mesh* mesh = MakeCubeMesh();
    ASSERT_NE(mesh, nullptr);
    mesh->SetIsReadable(false);
    GameObject* go = Make("Mirrored", "MeshFilter");
    ASSERT_NE(go, nullptr);
    TransformOf(*go).SetLocalScale(Vector3f(-1, 1, 1));
    go->QueryComponent<MeshFilter>()->SetSharedMeshObject(mesh);
    LogCapture log;
    auto* collider = static_cast<MeshCollider*>(AddComponent(*go, "MeshCollider", nullptr));
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_GE(CountMessages(
                  log, "This MeshCollider requires the mesh to be marked as readable in order to be usable "
                       "with the given transform."),
              1);
    // A scale the kit can express needs no baking: the shape comes with the next transform change.
    TransformOf(*go).SetLocalScale(Vector3f(1, 1, 1));
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_TRUE(collider->UsesSharedPhysXMesh());
}

TEST_F(MeshColliderTest, ConcaveCollidersAreNeverTriggers)
{
    Mesh* mesh = nullptr;
    MeshCollider* collider = MakeCollider(mesh);
    ASSERT_NE(collider, nullptr);
    LogCapture log;
    collider->SetIsTrigger(true);
    EXPECT_FALSE(collider->GetIsTrigger());
    collider->SetConvex(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->getGeometryType(), PxGeometryType::eCONVEXMESH);
    collider->SetIsTrigger(true);
    EXPECT_TRUE(collider->GetIsTrigger());
    EXPECT_EQ(collider->GetShape()->getFlags() & PxShapeFlag::eTRIGGER_SHAPE, PxShapeFlag::eTRIGGER_SHAPE);
    collider->SetConvex(false);
    EXPECT_TRUE(collider->GetConvex());
    EXPECT_EQ(CountMessages(log, "Triggers on concave MeshColliders are not supported"), 2);

    // Convexity changes on a disabled collider wait for it to be enabled.
    collider->SetIsTrigger(false);
    collider->SetEnabled(false);
    collider->SetConvex(false);
    EXPECT_EQ(collider->GetShape(), nullptr);
    collider->SetEnabled(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->getGeometryType(), PxGeometryType::eTRIANGLEMESH);
}

TEST_F(MeshColliderTest, TheShapeFollowsItsMeshOnlyWhenAskedAndLeavesWithIt)
{
    Mesh* mesh = nullptr;
    MeshCollider* collider = MakeCollider(mesh);
    ASSERT_NE(collider, nullptr);
    PxShape* shape = collider->GetShape();
    const Vector3f bigger[] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0)};
    const std::uint16_t triangle[] = {0, 1, 2};
    Mesh* other = MakeMesh({bigger[0], bigger[1], bigger[2]}, {{triangle[0], triangle[1], triangle[2]}});
    ASSERT_NE(other, nullptr);
    // Changing the cube marks the collider; the shape stays until the mesh is assigned again.
    Vector3f moved[24];
    ASSERT_TRUE(mesh->GetVertices(moved));
    for (Vector3f& p : moved)
        p = p * 2.0f;
    ASSERT_TRUE(mesh->SetVertices(moved, 24));
    EXPECT_TRUE(collider->IsMeshDirty());
    EXPECT_EQ(collider->GetShape(), shape);
    collider->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_FALSE(collider->IsMeshDirty());
    ASSERT_NE(collider->GetShape(), nullptr);
    // The cache's meshes are stale: the collider cooks the new geometry for itself.
    EXPECT_FALSE(collider->UsesSharedPhysXMesh());
    EXPECT_FLOAT_EQ(static_cast<PxTriangleMesh*>(collider->GetOwnedPhysXMesh())->getLocalBounds().maximum.x,
                    2.0f);
    // The same, unchanged mesh again does nothing.
    shape = collider->GetShape();
    collider->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(collider->GetShape(), shape);

    collider->SetSharedMesh(other->GetInstanceID());
    ASSERT_NE(collider->GetShape(), nullptr);
    PxTriangleMeshGeometry geometry;
    ASSERT_TRUE(collider->GetShape()->getTriangleMeshGeometry(geometry));
    EXPECT_EQ(geometry.triangleMesh->getNbTriangles(), 1u);
    // Deleting the mesh's object takes the shape at once.
    m_Meshes.erase(std::find(m_Meshes.begin(), m_Meshes.end(), other->GetInstanceID()));
    DeleteObject(other);
    EXPECT_EQ(collider->GetShape(), nullptr);
}

TEST_F(MeshColliderTest, InflatedHullsAreBakedAndRebuiltForANewSkinWidth)
{
    Mesh* mesh = nullptr;
    MeshCollider* collider = MakeCollider(mesh);
    ASSERT_NE(collider, nullptr);
    collider->SetConvex(true);
    collider->SetInflateMesh(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->UsesSharedPhysXMesh()) << "inflation always bakes";
    auto* hull = static_cast<PxConvexMesh*>(collider->GetOwnedPhysXMesh());
    ASSERT_NE(hull, nullptr);
    EXPECT_FLOAT_EQ(hull->getLocalBounds().maximum.x, 1.01f);
    collider->SetSkinWidth(0.5f);
    hull = static_cast<PxConvexMesh*>(collider->GetOwnedPhysXMesh());
    EXPECT_FLOAT_EQ(hull->getLocalBounds().maximum.x, 1.5f);
    PxShape* shape = collider->GetShape();
    collider->SetSkinWidth(0.5f);
    EXPECT_EQ(collider->GetShape(), shape) << "the width it was cooked with changes nothing";
    struct Case
    {
        float value;
        float stored;
    };
    const Case cases[] = {{0.0f, 1.0000000490448792e-20f},
                          {-3.0f, 1.0000000490448792e-20f},
                          {NAN, 1.0000000490448792e-20f},
                          {INFINITY, 3.4028232635611926e38f}};
    collider->SetEnabled(false);
    for (const Case& c : cases)
    {
        collider->SetSkinWidth(c.value);
        EXPECT_EQ(collider->GetSkinWidth(), c.stored) << c.value;
    }
    EXPECT_EQ(m_Physics->getNbConvexMeshes(), 1u) << "the disabled collider released its baked hull";
}

TEST_F(MeshColliderTest, StoredFormHoldsConvexInflateSkinWidthAndTheMeshReference)
{
    Mesh* mesh = nullptr;
    MeshCollider* collider = MakeCollider(mesh);
    ASSERT_NE(collider, nullptr);
    collider->SetConvex(true);
    collider->SetSkinWidth(0.25f);
    TypeTree tree(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*collider, tree));
    const std::string described = DescribeTypeTree(tree);
    EXPECT_EQ(described.substr(described.find("  m_Enabled")), "  m_Enabled:bool:16641:1\n"
                                                               "  m_Convex:bool:0:1\n"
                                                               "  m_InflateMesh:bool:16384:1\n"
                                                               "  m_SkinWidth:float:0:4\n"
                                                               "  m_Mesh:PPtr<Mesh>:0:12\n"
                                                               "    m_FileID:int:1:4\n"
                                                               "    m_PathID:SInt64:1:8\n");
    EXPECT_NE(described.find(":v2\n"), std::string::npos);

    const TestBytes written = WriteObjectStream(*collider);
    GameObject* readerObject = Make("Reader", "MeshCollider");
    ASSERT_NE(readerObject, nullptr);
    MeshCollider* reader = readerObject->QueryComponent<MeshCollider>();
    EXPECT_FALSE(ReadObjectStream(*reader, WithOwner(written, readerObject->GetInstanceID())).outOfBounds);
    EXPECT_TRUE(reader->GetConvex());
    EXPECT_FLOAT_EQ(reader->GetSkinWidth(), 0.25f);
    EXPECT_EQ(reader->GetSharedMesh(), mesh->GetInstanceID());
    reader->AwakeFromLoad(0);
    ASSERT_NE(reader->GetShape(), nullptr) << "awaking a loaded collider makes its shape";
    EXPECT_EQ(reader->GetShape()->getGeometryType(), PxGeometryType::eCONVEXMESH);
}
