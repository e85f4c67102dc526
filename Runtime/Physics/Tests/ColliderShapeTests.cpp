// The geometry of the sphere, box and capsule colliders: their defaults and resets, how scale and
// their fields size the kit shape, how a live shape follows changes, and the fitting of a new
// collider to the sibling renderer's bounds.

#include <cfloat>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

using namespace physicstest;
using namespace physx;

namespace
{
class ColliderShapeTest : public PhysicsTest
{
protected:
    float SphereRadius(SphereCollider& sphere)
    {
        PxSphereGeometry geometry;
        EXPECT_TRUE(sphere.GetShape()->getSphereGeometry(geometry));
        return geometry.radius;
    }
    PxCapsuleGeometry Capsule(CapsuleCollider& capsule)
    {
        PxCapsuleGeometry geometry;
        EXPECT_TRUE(capsule.GetShape()->getCapsuleGeometry(geometry));
        return geometry;
    }
    PxVec3 BoxHalfExtents(BoxCollider& box)
    {
        PxBoxGeometry geometry;
        EXPECT_TRUE(box.GetShape()->getBoxGeometry(geometry));
        return geometry.halfExtents;
    }
    // A game object with a renderer whose local bounds are bounds, then the collider class added.
    template <class T>
    T* FittedTo(const char* className, const AABB& bounds)
    {
        GameObject* go = Make("Fitted", "BoxRenderer");
        if (go == nullptr)
            return nullptr;
        go->QueryComponent<BoxRenderer>()->SetBounds(bounds);
        return static_cast<T*>(AddComponent(*go, className, nullptr));
    }
};

constexpr float kSqrtHalf = 0.70710677f;
} // namespace

TEST_F(ColliderShapeTest, DefaultsAndResetValues)
{
    SphereCollider* sphere = MakeWith<SphereCollider>("SphereCollider");
    BoxCollider* box = MakeWith<BoxCollider>("BoxCollider");
    CapsuleCollider* capsule = MakeWith<CapsuleCollider>("CapsuleCollider");
    ASSERT_TRUE(sphere != nullptr && box != nullptr && capsule != nullptr);
    EXPECT_EQ(sphere->GetRadius(), 0.5f);
    EXPECT_EQ(sphere->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(box->GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(box->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(capsule->GetRadius(), 0.5f);
    EXPECT_EQ(capsule->GetHeight(), 1.0f);
    EXPECT_EQ(capsule->GetDirection(), 1);
    EXPECT_EQ(capsule->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(SphereRadius(*sphere), 0.5f);
    EXPECT_EQ(BoxHalfExtents(*box), PxVec3(0.5f, 0.5f, 0.5f));
    // Height equal to twice the radius: the straight part sits at its floor.
    EXPECT_FLOAT_EQ(Capsule(*capsule).radius, 0.5f);
    EXPECT_FLOAT_EQ(Capsule(*capsule).halfHeight, 0.000005f);

    sphere->SetRadius(3);
    sphere->SetCenter(Vector3f(1, 2, 3));
    box->SetSize(Vector3f(4, 5, 6));
    box->SetCenter(Vector3f(1, 1, 1));
    capsule->SetRadius(2);
    capsule->SetHeight(7);
    capsule->SetDirection(2);
    capsule->SetCenter(Vector3f(0, 1, 0));
    sphere->Reset();
    box->Reset();
    capsule->Reset();
    EXPECT_EQ(sphere->GetRadius(), 0.5f);
    EXPECT_EQ(sphere->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(box->GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(box->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(capsule->GetRadius(), 0.5f);
    EXPECT_EQ(capsule->GetHeight(), 1.0f);
    EXPECT_EQ(capsule->GetDirection(), 1);
    EXPECT_EQ(capsule->GetCenter(), Vector3f(0, 0, 0));
}

TEST_F(ColliderShapeTest, SphereRadiusTakesTheLargestScaleAndAFloor)
{
    struct Case
    {
        Vector3f scale;
        float radius;
        float expected;
    };
    const Case cases[] = {
        {Vector3f(2, 0.5f, -3), 0.5f, 1.5f}, {Vector3f(1, 1, 1), 0.5f, 0.5f},
        {Vector3f(1, 1, 1), 0.0f, 0.00001f}, {Vector3f(1, 1, 1), -2.0f, 2.0f},
        {Vector3f(1, 1, 1), NAN, 0.00001f},
    };
    SphereCollider* sphere = MakeWith<SphereCollider>("SphereCollider");
    ASSERT_NE(sphere, nullptr);
    Transform& transform = TransformOf(sphere->GetGameObject());
    for (const Case& c : cases)
    {
        transform.SetLocalScale(c.scale);
        sphere->SetRadius(c.radius);
        EXPECT_FLOAT_EQ(sphere->GetScaledRadius(), c.expected) << c.radius;
        EXPECT_FLOAT_EQ(SphereRadius(*sphere), c.expected) << "the live shape follows";
    }
}

TEST_F(ColliderShapeTest, AStaticShapeFollowsScaleAndCentreChangesOfItsTransform)
{
    SphereCollider* sphere = MakeWith<SphereCollider>("SphereCollider");
    ASSERT_NE(sphere, nullptr);
    Transform& transform = TransformOf(sphere->GetGameObject());
    transform.SetPosition(Vector3f(10, 0, 0));
    sphere->SetCenter(Vector3f(0, 1, 0));
    PxRigidActor* actor = sphere->GetShape()->getActor();
    EXPECT_EQ(actor->getGlobalPose().p, PxVec3(10, 1, 0)) << "the actor sits at the centre's world position";
    transform.SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_FLOAT_EQ(SphereRadius(*sphere), 1.0f);
    EXPECT_EQ(actor->getGlobalPose().p, PxVec3(10, 2, 0));
    EXPECT_EQ(sphere->GetShape()->getActor(), actor) << "changes edit the live shape";
}

TEST_F(ColliderShapeTest, BoxHalfExtentsArePositiveAndNeverZero)
{
    struct Case
    {
        Vector3f size;
        Vector3f scale;
        PxVec3 expected;
    };
    const Case cases[] = {
        {Vector3f(2, 4, 6), Vector3f(1, 0.5f, 2), PxVec3(1, 1, 6)},
        {Vector3f(1, 1, 1), Vector3f(-1, 1, 1), PxVec3(0.5f, 0.5f, 0.5f)},
        {Vector3f(0, 1, 1), Vector3f(1, 1, 1), PxVec3(FLT_EPSILON, 0.5f, 0.5f)},
        {Vector3f(NAN, -3, 1), Vector3f(1, 1, 1), PxVec3(FLT_EPSILON, 1.5f, 0.5f)},
    };
    BoxCollider* box = MakeWith<BoxCollider>("BoxCollider");
    ASSERT_NE(box, nullptr);
    for (const Case& c : cases)
    {
        TransformOf(box->GetGameObject()).SetLocalScale(c.scale);
        box->SetSize(c.size);
        EXPECT_EQ(BoxHalfExtents(*box), c.expected);
        const Vector3f half = box->GetScaledHalfExtents();
        EXPECT_EQ(PxVec3(half.x, half.y, half.z), c.expected);
    }
    box->SetSize(Vector3f(1, 1, 1));
    EXPECT_EQ(box->GetScaledHalfExtentsWithScale(Vector3f(-4, 1, 1)).x, 2.0f) << "the extra scale multiplies";
}

TEST_F(ColliderShapeTest, CapsuleDimensionsFollowDirectionScaleAndFloors)
{
    struct Case
    {
        Vector3f scale;
        float radius;
        float height;
        int direction;
        float expectedRadius;
        float expectedLength;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0.5f, 2, 1, 0.5f, 1.0f},
        {Vector3f(2, 3, 4), 0.5f, 2, 1, 2.0f, 2.0f},
        {Vector3f(2, 3, 4), 0.5f, 2, 0, 2.0f, 0.00001f},
        {Vector3f(2, 3, 4), 0.5f, 2, 2, 1.5f, 5.0f},
        {Vector3f(-2, -3, 4), 0.5f, -2, 1, 2.0f, 2.0f},
        {Vector3f(1, 1, 1), 0.0f, 3, 1, 0.00001f, 3.0f},
        // A negative radius floors the radius; the straight part grows by its magnitude.
        {Vector3f(1, 1, 1), -0.5f, 2, 1, 0.00001f, 3.0f},
        {Vector3f(1, 1, 1), 0.5f, 0, 1, 0.5f, 0.00001f},
        // Directions outside 0..2 lie along X.
        {Vector3f(2, 3, 4), 0.5f, 2, 7, 2.0f, 0.00001f},
        {Vector3f(2, 3, 4), 0.5f, 2, -1, 2.0f, 0.00001f},
    };
    CapsuleCollider* capsule = MakeWith<CapsuleCollider>("CapsuleCollider");
    ASSERT_NE(capsule, nullptr);
    for (const Case& c : cases)
    {
        TransformOf(capsule->GetGameObject()).SetLocalScale(c.scale);
        capsule->SetRadius(c.radius);
        capsule->SetHeight(c.height);
        capsule->SetDirection(c.direction);
        const ScaledCapsuleSize size = capsule->GetScaledDimensions();
        EXPECT_FLOAT_EQ(size.radius, c.expectedRadius) << c.direction << " " << c.radius;
        EXPECT_FLOAT_EQ(size.cylinderLength, c.expectedLength) << c.direction << " " << c.radius;
        capsule->Create();
        EXPECT_FLOAT_EQ(Capsule(*capsule).radius, c.expectedRadius);
        EXPECT_FLOAT_EQ(Capsule(*capsule).halfHeight, c.expectedLength * 0.5f);
    }
}

TEST_F(ColliderShapeTest, CapsuleDirectionTurnsTheKitAxisOntoTheChosenOne)
{
    struct Case
    {
        int direction;
        Quaternionf rotation;
        PxVec3 axis;
    };
    const Case cases[] = {
        {0, Quaternionf(0, 0, 0, 1), PxVec3(1, 0, 0)},
        {1, Quaternionf(0, 0, -kSqrtHalf, kSqrtHalf), PxVec3(0, -1, 0)},
        {2, Quaternionf(0, kSqrtHalf, 0, kSqrtHalf), PxVec3(0, 0, -1)},
        {5, Quaternionf(0, 0, 0, 1), PxVec3(1, 0, 0)},
    };
    CapsuleCollider* capsule = MakeWith<CapsuleCollider>("CapsuleCollider");
    ASSERT_NE(capsule, nullptr);
    TransformOf(capsule->GetGameObject()).SetPosition(Vector3f(0, 5, 0));
    capsule->SetCenter(Vector3f(1, 0, 0));
    for (const Case& c : cases)
    {
        capsule->SetDirection(c.direction);
        const Quaternionf q = capsule->GetDirectionRotation();
        EXPECT_EQ(q.x, c.rotation.x);
        EXPECT_EQ(q.y, c.rotation.y);
        EXPECT_EQ(q.z, c.rotation.z);
        EXPECT_EQ(q.w, c.rotation.w);
        // The static actor takes the turn and the centre's world position.
        const PxTransform pose = capsule->GetShape()->getActor()->getGlobalPose();
        const PxVec3 axis = pose.q.rotate(PxVec3(1, 0, 0));
        EXPECT_NEAR(axis.x, c.axis.x, 1e-6f) << c.direction;
        EXPECT_NEAR(axis.y, c.axis.y, 1e-6f) << c.direction;
        EXPECT_NEAR(axis.z, c.axis.z, 1e-6f) << c.direction;
        EXPECT_EQ(pose.p, PxVec3(1, 5, 0));
    }
    const Matrix4x4f world = capsule->GetWorldPoseMatrix();
    EXPECT_EQ(world.Get(0, 3), 1.0f);
    EXPECT_EQ(world.Get(1, 3), 5.0f);
}

TEST_F(ColliderShapeTest, CapsuleHeightChangesResizeTheLiveShapeAndTheModuleSetsOnlyNewHeights)
{
    CapsuleCollider* capsule = MakeWith<CapsuleCollider>("CapsuleCollider");
    ASSERT_NE(capsule, nullptr);
    PxShape* shape = capsule->GetShape();
    capsule->SetHeight(4);
    EXPECT_EQ(capsule->GetShape(), shape) << "the same shape, its geometry replaced";
    EXPECT_FLOAT_EQ(Capsule(*capsule).halfHeight, 1.5f);
    // A new radius keeps the total length.
    capsule->SetRadius(1);
    EXPECT_FLOAT_EQ(Capsule(*capsule).radius, 1.0f);
    EXPECT_FLOAT_EQ(Capsule(*capsule).halfHeight, 1.0f);

    PhysicsModule module;
    PhysicsModuleInterface& physics = module;
    physics.SetCapsuleColliderHeight(*capsule, 2.0f);
    EXPECT_EQ(capsule->GetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(Capsule(*capsule).halfHeight, 0.00001f * 0.5f) << "2 - 2 x radius 1 is at the floor";
    // An unchanged height leaves the shape alone, even one edited behind the collider's back.
    shape->setGeometry(PxCapsuleGeometry(1.0f, 3.0f));
    physics.SetCapsuleColliderHeight(*capsule, 2.0f);
    EXPECT_FLOAT_EQ(Capsule(*capsule).halfHeight, 3.0f);

    // Without a shape the height is only stored.
    capsule->SetEnabled(false);
    physics.SetCapsuleColliderHeight(*capsule, 6.0f);
    EXPECT_EQ(capsule->GetHeight(), 6.0f);
    capsule->SetEnabled(true);
    EXPECT_FLOAT_EQ(Capsule(*capsule).halfHeight, 2.0f);
}

TEST_F(ColliderShapeTest, NewCollidersFitTheRendererBounds)
{
    const AABB bounds(Vector3f(0, 1, 0), Vector3f(0.5f, 1, 0.25f));
    SphereCollider* sphere = FittedTo<SphereCollider>("SphereCollider", bounds);
    BoxCollider* box = FittedTo<BoxCollider>("BoxCollider", bounds);
    CapsuleCollider* capsule = FittedTo<CapsuleCollider>("CapsuleCollider", bounds);
    ASSERT_TRUE(sphere != nullptr && box != nullptr && capsule != nullptr);
    EXPECT_EQ(sphere->GetRadius(), 1.0f) << "the largest half size";
    EXPECT_EQ(sphere->GetCenter(), Vector3f(0, 1, 0));
    EXPECT_EQ(box->GetSize(), Vector3f(1, 2, 0.5f));
    EXPECT_EQ(box->GetCenter(), Vector3f(0, 1, 0));
    EXPECT_EQ(capsule->GetRadius(), 0.5f);
    EXPECT_EQ(capsule->GetHeight(), 2.0f);
    EXPECT_EQ(capsule->GetCenter(), Vector3f(0, 1, 0));
    EXPECT_EQ(capsule->GetDirection(), 1);
    EXPECT_EQ(BoxHalfExtents(*box), PxVec3(0.5f, 1, 0.25f)) << "the shape is made from the fitted size";
    EXPECT_EQ(box->GetShape()->getActor()->getGlobalPose().p, PxVec3(0, 1, 0));

    // Bounds with zero extents count as none.
    const AABB empty(Vector3f(3, 3, 3), Vector3f(0, 0, 0));
    SphereCollider* unfitted = FittedTo<SphereCollider>("SphereCollider", empty);
    BoxCollider* unfittedBox = FittedTo<BoxCollider>("BoxCollider", empty);
    CapsuleCollider* unfittedCapsule = FittedTo<CapsuleCollider>("CapsuleCollider", empty);
    ASSERT_TRUE(unfitted != nullptr && unfittedBox != nullptr && unfittedCapsule != nullptr);
    EXPECT_EQ(unfitted->GetRadius(), 0.5f);
    EXPECT_EQ(unfitted->GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(unfittedBox->GetSize(), Vector3f(1, 1, 1));
    EXPECT_EQ(unfittedCapsule->GetHeight(), 1.0f);
    EXPECT_EQ(unfittedCapsule->GetCenter(), Vector3f(0, 0, 0));
}

TEST_F(ColliderShapeTest, ABoxFitsTheMeshItsGameObjectDraws)
{
    Mesh* mesh = MakeMesh({Vector3f(0, 0, -1), Vector3f(2, 0, 1), Vector3f(0, 4, 0), Vector3f(2, 4, -1)},
                          {{0, 1, 2, 2, 1, 3}});
    ASSERT_NE(mesh, nullptr);
    GameObject* go = Make("Drawn", "MeshFilter");
    ASSERT_NE(go, nullptr);
    ASSERT_NE(AddComponent(*go, "MeshRenderer", nullptr), nullptr);
    go->QueryComponent<MeshFilter>()->SetSharedMeshObject(mesh);
    auto* box = static_cast<BoxCollider*>(AddComponent(*go, "BoxCollider", nullptr));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetSize(), Vector3f(2, 4, 2));
    EXPECT_EQ(box->GetCenter(), Vector3f(1, 2, 0));
    EXPECT_EQ(BoxHalfExtents(*box), PxVec3(1, 2, 1));
}
