#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/PhysX/PxCooking.h"
#include "Kits/PhysX/PxGeometryQuery.h"

using namespace physx;

namespace
{
class CountingErrors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode, const char* message, const char*, int) override
    {
        messages.push_back(message);
    }
    std::vector<std::string> messages;
};

class KitShapeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Physics = PxCreatePhysics(PX_PHYSICS_VERSION, &m_Errors);
        ASSERT_NE(m_Physics, nullptr);
        m_Material = m_Physics->createMaterial(0.6f, 0.6f, 0.0f);
        m_Scene = m_Physics->createScene();
    }
    void TearDown() override
    {
        m_Scene->release();
        m_Physics->release();
    }

    PxConvexMesh* MakeTetrahedron()
    {
        const PxVec3 points[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *m_Physics, PxCookingParams());
        PxConvexMeshDesc desc;
        desc.points = {sizeof(PxVec3), 4, points};
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        PxDefaultMemoryOutputStream out;
        EXPECT_TRUE(cooking->cookConvexMesh(desc, out));
        cooking->release();
        PxDefaultMemoryInputData in(out.getData(), out.getSize());
        return m_Physics->createConvexMesh(in);
    }

    CountingErrors m_Errors;
    PxPhysics* m_Physics = nullptr;
    PxMaterial* m_Material = nullptr;
    PxScene* m_Scene = nullptr;
};
} // namespace

TEST_F(KitShapeTest, ShapesHoldTheirMeshUntilTheActorGoes)
{
    PxConvexMesh* mesh = MakeTetrahedron();
    ASSERT_NE(mesh, nullptr);
    PxRigidStatic* actor = m_Physics->createRigidStatic(PxTransform());
    PxShape* shape = actor->createShape(PxConvexMeshGeometry(mesh, PxMeshScale()), &m_Material, 1, 0x0B);
    ASSERT_NE(shape, nullptr);
    m_Scene->addActor(*actor);
    EXPECT_EQ(m_Physics->getNbShapes(), 1u);
    EXPECT_EQ(mesh->getReferenceCount(), 2u);
    mesh->release(); // the creator's reference
    EXPECT_EQ(m_Physics->getNbConvexMeshes(), 1u) << "the shape still holds it";
    actor->release();
    EXPECT_EQ(m_Scene->getNbActors(), 0u);
    EXPECT_EQ(m_Physics->getNbShapes(), 0u);
    EXPECT_EQ(m_Physics->getNbConvexMeshes(), 0u);
}

TEST_F(KitShapeTest, GeometryChangesKeepTheTypeAndRefuseInvalidRecords)
{
    PxRigidStatic* actor = m_Physics->createRigidStatic(PxTransform());
    PxShape* shape = actor->createShape(PxSphereGeometry(0.5f), &m_Material, 1, 0x0B);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->setGeometry(PxSphereGeometry(2.0f)));
    EXPECT_FALSE(shape->setGeometry(PxBoxGeometry(PxVec3(1, 1, 1))));
    EXPECT_FALSE(shape->setGeometry(PxSphereGeometry(0.0f)));
    EXPECT_EQ(m_Errors.messages.size(), 2u);
    PxSphereGeometry sphere;
    ASSERT_TRUE(shape->getSphereGeometry(sphere));
    EXPECT_FLOAT_EQ(sphere.radius, 2.0f);
    PxCapsuleGeometry capsule;
    EXPECT_FALSE(shape->getCapsuleGeometry(capsule));
    EXPECT_EQ(actor->createShape(PxCapsuleGeometry(-1.0f, 1.0f), &m_Material, 1, 0x0B), nullptr);
    actor->detachShape(*shape);
    EXPECT_EQ(actor->getNbShapes(), 0u);
    EXPECT_EQ(m_Physics->getNbShapes(), 0u);
    actor->release();
}

TEST_F(KitShapeTest, WorldBoundsFollowPoseAndGeometry)
{
    const float s = std::sqrt(0.5f);
    const PxQuat quarterTurnZ(0, 0, s, s);
    struct Case
    {
        const char* name;
        PxGeometryHolder geometry;
        PxTransform pose;
        PxVec3 min, max;
    };
    const Case cases[] = {
        {"sphere",
         PxGeometryHolder(PxSphereGeometry(2)),
         PxTransform(PxVec3(1, 0, 0), PxQuat()),
         {-1, -2, -2},
         {3, 2, 2}},
        {"capsule along x",
         PxGeometryHolder(PxCapsuleGeometry(0.5f, 1)),
         PxTransform(),
         {-1.5f, -0.5f, -0.5f},
         {1.5f, 0.5f, 0.5f}},
        {"capsule turned onto y",
         PxGeometryHolder(PxCapsuleGeometry(0.5f, 1)),
         PxTransform(PxVec3(), quarterTurnZ),
         {-0.5f, -1.5f, -0.5f},
         {0.5f, 1.5f, 0.5f}},
        {"box turned",
         PxGeometryHolder(PxBoxGeometry(PxVec3(2, 1, 3))),
         PxTransform(PxVec3(0, 0, 1), quarterTurnZ),
         {-1, -2, -2},
         {1, 2, 4}},
    };
    for (const Case& c : cases)
    {
        const PxBounds3 b = PxGeometryQuery::getWorldBounds(c.geometry.any(), c.pose, 1.0f);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(b.minimum[i], c.min[i], 1e-5f) << c.name << " axis " << i;
            EXPECT_NEAR(b.maximum[i], c.max[i], 1e-5f) << c.name << " axis " << i;
        }
    }
}
