// The collider base through its concrete classes: the shape on the collider's own static actor,
// its flags and filter data, and the state changes that destroy and make it again.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysicsMessages.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

using namespace physicstest;
using namespace physx;

namespace
{
class ColliderTest : public PhysicsTest
{
};
} // namespace

TEST_F(ColliderTest, NewCollidersGetAStaticShapeThatNamesThem)
{
    struct Case
    {
        const char* className;
        PxGeometryType geometry;
    };
    const Case cases[] = {{"SphereCollider", PxGeometryType::eSPHERE},
                          {"BoxCollider", PxGeometryType::eBOX},
                          {"CapsuleCollider", PxGeometryType::eCAPSULE}};
    for (const Case& c : cases)
    {
        GameObject* go = Make(c.className, c.className);
        ASSERT_NE(go, nullptr) << c.className;
        // The layer change reaches the shape through the "OnLayersChanged" handler.
        go->SetLayer(5);
        Collider* collider = go->QueryComponent<Collider>();
        ASSERT_NE(collider, nullptr) << c.className;
        EXPECT_TRUE(collider->GetEnabled());
        EXPECT_FALSE(collider->GetIsTrigger());
        PxShape* shape = collider->GetShape();
        ASSERT_NE(shape, nullptr) << c.className;
        EXPECT_EQ(shape->getGeometryType(), c.geometry);
        EXPECT_EQ(shape->userData, collider);
        EXPECT_EQ(shape->getActor()->userData, nullptr) << "the collider's own static actor";
        EXPECT_EQ(shape->getActor()->getScene(), m_Scene);
        EXPECT_EQ(shape->getActor()->getConcreteType(), PxConcreteType::eRIGID_STATIC);
        EXPECT_EQ(shape->getFlags(), 0x0B);
        EXPECT_EQ(shape->getRestOffset(), 0.0f);
        EXPECT_EQ(shape->getMaterial(),
                  [&]
                  {
                      PxMaterial* first = nullptr;
                      m_Physics->getMaterials(&first, 1);
                      return first;
                  }());
        const PxFilterData simulation = shape->getSimulationFilterData();
        const PxFilterData query = shape->getQueryFilterData();
        EXPECT_EQ(simulation.word0, 5u);
        EXPECT_EQ(simulation.word2, kFilterStaticActor);
        EXPECT_EQ(Collider::JoinWordsToPointer(simulation.word1, simulation.word3), collider);
        EXPECT_EQ(query.word0, 5u);
        EXPECT_EQ(query.word2, 0u);
        EXPECT_EQ(Collider::JoinWordsToPointer(query.word1, query.word3), collider);
    }
    EXPECT_EQ(m_Physics->getNbShapes(), 3u);
    EXPECT_EQ(m_Scene->getNbActors(), 3u);
}

TEST_F(ColliderTest, DisablingAndDeactivatingTakeTheShapeAwayAndEnablingBringsItBack)
{
    SphereCollider* sphere = MakeWith<SphereCollider>("SphereCollider");
    ASSERT_NE(sphere, nullptr);
    PxShape* first = sphere->GetShape();
    ASSERT_NE(first, nullptr);
    sphere->SetEnabled(true);
    EXPECT_EQ(sphere->GetShape(), first) << "no change, no new shape";
    sphere->SetEnabled(false);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    EXPECT_EQ(m_Physics->getNbShapes(), 0u);
    EXPECT_EQ(m_Scene->getNbActors(), 0u);
    sphere->SetEnabled(true);
    EXPECT_NE(sphere->GetShape(), nullptr);

    sphere->GetGameObject().Deactivate(0);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    sphere->SetEnabled(false);
    sphere->SetEnabled(true);
    EXPECT_EQ(sphere->GetShape(), nullptr) << "an inactive game object keeps its colliders without shapes";
    sphere->AwakeFromLoad(0);
    EXPECT_EQ(sphere->GetShape(), nullptr);
}

TEST_F(ColliderTest, TriggerAndContactOffsetFollowTheirRules)
{
    BoxCollider* box = MakeWith<BoxCollider>("BoxCollider");
    ASSERT_NE(box, nullptr);
    box->SetIsTrigger(true);
    EXPECT_EQ(box->GetShape()->getFlags(),
              PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eVISUALIZATION);
    box->SetIsTrigger(false);
    EXPECT_EQ(box->GetShape()->getFlags(), 0x0B);

    LogCapture log;
    box->SetContactOffset(0.05f);
    EXPECT_FLOAT_EQ(box->GetContactOffset(), 0.05f);
    EXPECT_FLOAT_EQ(box->GetShape()->getContactOffset(), 0.05f);
    for (float bad : {0.0f, -1.0f, NAN})
    {
        box->SetContactOffset(bad);
        EXPECT_FLOAT_EQ(box->GetContactOffset(), 0.05f);
    }
    EXPECT_EQ(CountMessages(log, "Contact offset must be greater than zero"), 3);
    box->SetEnabled(false);
    box->SetContactOffset(-2.0f);
    box->SetContactOffset(0.5f);
    EXPECT_FLOAT_EQ(box->GetContactOffset(), 0.05f) << "without a shape nothing is checked or stored";
    EXPECT_EQ(CountMessages(log, "Contact offset must be greater than zero"), 3);
}

TEST_F(ColliderTest, IgnoredCollidersStaySortedAndLeaveWithTheirCollider)
{
    SphereCollider* a = MakeWith<SphereCollider>("SphereCollider", "A");
    SphereCollider* b = MakeWith<SphereCollider>("SphereCollider", "B");
    SphereCollider* c = MakeWith<SphereCollider>("SphereCollider", "C");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    a->SetIgnoreCollision(*b, true);
    a->SetIgnoreCollision(*b, true);
    a->SetIgnoreCollision(*c, true);
    a->SetIgnoreCollision(*a, true);
    c->SetIgnoreCollision(*a, true);
    EXPECT_TRUE(a->IgnoresCollisionWith(*b));
    EXPECT_TRUE(a->IgnoresCollisionWith(*c));
    EXPECT_FALSE(a->IgnoresCollisionWith(*a));
    a->SetIgnoreCollision(*b, false);
    a->SetIgnoreCollision(*b, false);
    EXPECT_FALSE(a->IgnoresCollisionWith(*b));
    EXPECT_TRUE(a->IgnoresCollisionWith(*c));

    // Destroying c dissolves the pairs on both sides: a no longer holds a pointer to it.
    const InstanceID aID = a->GetInstanceID();
    DestroyObjectChecked(&c->GetGameObject(), false);
    a = static_cast<SphereCollider*>(InstanceIDToObject(aID, false));
    ASSERT_NE(a, nullptr);
    SphereCollider* d = MakeWith<SphereCollider>("SphereCollider", "D");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(a->IgnoresCollisionWith(*d));
}

TEST_F(ColliderTest, BoundsWithoutAShapeAreAPointAndClosestPointsUseTheWorldBox)
{
    GameObject* go = Make("Sphere", "SphereCollider");
    ASSERT_NE(go, nullptr);
    TransformOf(*go).SetPosition(Vector3f(1, 2, 3));
    SphereCollider* sphere = go->QueryComponent<SphereCollider>();
    AABB bounds = sphere->GetBounds();
    EXPECT_EQ(bounds.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(bounds.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    Vector3f point;
    float sqr;
    sphere->ClosestPointOnBounds(Vector3f(1, 2, 10), point, sqr);
    EXPECT_EQ(point, Vector3f(1, 2, 3.5f));
    EXPECT_FLOAT_EQ(sqr, 6.5f * 6.5f);
    sphere->ClosestPointOnBounds(Vector3f(1, 2.25f, 3), point, sqr);
    EXPECT_EQ(point, Vector3f(1, 2.25f, 3)) << "inside the box";
    EXPECT_EQ(sqr, 0.0f);

    sphere->SetEnabled(false);
    bounds = sphere->GetBounds();
    EXPECT_EQ(bounds.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(bounds.m_Extent, Vector3f(0, 0, 0));
    sphere->ClosestPointOnBounds(Vector3f(1, 2, 5), point, sqr);
    EXPECT_EQ(point, Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(sqr, 4.0f);

    BoxCollider* box = MakeWith<BoxCollider>("BoxCollider");
    ASSERT_NE(box, nullptr);
    const float s = std::sqrt(0.5f);
    TransformOf(box->GetGameObject()).SetRotation(Quaternionf(0, 0, s, s));
    box->SetSize(Vector3f(4, 2, 2));
    const AABB turned = box->GetBounds();
    EXPECT_NEAR(turned.m_Extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.m_Extent.y, 2.0f, 1e-5f) << "the base box follows the shape's world pose";
}

TEST_F(ColliderTest, AMaterialNamingNothingLeavesTheDefaultMaterialOnTheShape)
{
    SphereCollider* sphere = MakeWith<SphereCollider>("SphereCollider");
    ASSERT_NE(sphere, nullptr);
    PhysicMaterialReference material;
    material.m_Reference.SetInstanceID(-12);
    sphere->SetMaterial(material);
    EXPECT_EQ(sphere->GetMaterial().GetInstanceID(), -12);
    PxMaterial* fallback = nullptr;
    m_Physics->getMaterials(&fallback, 1);
    EXPECT_EQ(sphere->GetShape()->getMaterial(), fallback) << "a material naming nothing uses the default";
}

TEST_F(ColliderTest, StaticShapesAskForContactReportsOfTheMessagesTheirGameObjectHandles)
{
    ASSERT_GE(kOnCollisionStay.messageID, 0);
    struct Case
    {
        std::uint32_t mask;
        std::uint32_t pairFlags;
    };
    const Case cases[] = {
        {0, 0},
        {MessageMaskBit(kOnCollisionEnter), 0x214},
        {MessageMaskBit(kOnCollisionExit), 0x214},
        {MessageMaskBit(kOnCollisionStay), 0x21C},
        {MessageMaskBit(kOnCollisionEnter) | MessageMaskBit(kOnCollisionStay), 0x21C},
    };
    SphereCollider* sphere = MakeWith<SphereCollider>("SphereCollider");
    ASSERT_NE(sphere, nullptr);
    sphere->GetGameObject().SetLayer(3);
    for (const Case& c : cases)
    {
        EXPECT_EQ(Collider::PairFlagsForMessageMask(c.mask), c.pairFlags);
        sphere->SupportedMessageMaskChanged(c.mask);
        EXPECT_EQ(sphere->GetShape()->getSimulationFilterData().word0, 3u | (c.pairFlags << 8)) << c.mask;
        EXPECT_EQ(sphere->GetShape()->getQueryFilterData().word0, 3u) << "query data are not touched";
    }
}
