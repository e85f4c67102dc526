#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/Mesh/MeshPhysicsShapes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"

namespace
{
// A physics module that hands out distinct tokens as cooked shapes and records every call.
class RecordingPhysics : public PhysicsModuleInterface
{
public:
    struct Cooking
    {
        Mesh* mesh;
        bool convex;
        bool identityTransform;
        bool zeroOptions;
        void* shape;
    };

    void* CookMesh(Mesh& mesh, bool convex, int firstOption, const Matrix4x4f& transform, int secondOption,
                   float tolerance) override
    {
        void* shape = m_FailCooking ? nullptr : &m_Tokens[m_Cookings.size() % kTokenCount];
        m_Cookings.push_back({&mesh, convex, transform.IsIdentity(0.0f),
                              firstOption == 0 && secondOption == 0 && tolerance == 0.0f, shape});
        return shape;
    }
    void ReleaseTriangleMesh(void* shape) override { m_ReleasedTriangles.push_back(shape); }
    void ReleaseConvexMesh(void* shape) override { m_ReleasedConvexes.push_back(shape); }

    static constexpr size_t kTokenCount = 16;
    char m_Tokens[kTokenCount] = {};
    bool m_FailCooking = false;
    std::vector<Cooking> m_Cookings;
    std::vector<void*> m_ReleasedTriangles;
    std::vector<void*> m_ReleasedConvexes;
};

class MeshPhysicsShapesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = GetPhysicsModuleInterface();
        SetPhysicsModuleInterface(&m_Physics);
    }
    void TearDown() override { SetPhysicsModuleInterface(m_Previous); }

    // The cache only passes the mesh on to the physics module, which the test module never reads.
    Mesh& TheMesh() { return *reinterpret_cast<Mesh*>(&m_MeshStandIn); }

    RecordingPhysics m_Physics;
    PhysicsModuleInterface* m_Previous = nullptr;
    int m_MeshStandIn = 0;
    MeshPhysicsShapes m_Shapes;
};

TEST_F(MeshPhysicsShapesTest, EachShapeIsCookedOnceWithAnIdentityTransform)
{
    void* triangles = m_Shapes.GetTriangleShape(TheMesh());
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(m_Shapes.GetTriangleShape(TheMesh()), triangles);
    void* convex = m_Shapes.GetConvexShape(TheMesh());
    ASSERT_NE(convex, nullptr);
    EXPECT_NE(convex, triangles);
    EXPECT_EQ(m_Shapes.GetConvexShape(TheMesh()), convex);

    ASSERT_EQ(m_Physics.m_Cookings.size(), 2u);
    EXPECT_FALSE(m_Physics.m_Cookings[0].convex);
    EXPECT_TRUE(m_Physics.m_Cookings[1].convex);
    for (const RecordingPhysics::Cooking& cooking : m_Physics.m_Cookings)
    {
        EXPECT_EQ(cooking.mesh, &TheMesh());
        EXPECT_TRUE(cooking.identityTransform);
        EXPECT_TRUE(cooking.zeroOptions);
    }
}

TEST_F(MeshPhysicsShapesTest, ReleaseGivesEachShapeBackToItsKindOfRelease)
{
    // Nothing to release yet.
    m_Shapes.ReleaseShapes();
    EXPECT_TRUE(m_Physics.m_ReleasedTriangles.empty());
    EXPECT_TRUE(m_Physics.m_ReleasedConvexes.empty());

    void* triangles = m_Shapes.GetTriangleShape(TheMesh());
    void* convex = m_Shapes.GetConvexShape(TheMesh());
    m_Shapes.ReleaseShapes();
    EXPECT_EQ(m_Physics.m_ReleasedTriangles, std::vector<void*>{triangles});
    EXPECT_EQ(m_Physics.m_ReleasedConvexes, std::vector<void*>{convex});

    // Released shapes are gone: a second release does nothing and a request cooks again.
    m_Shapes.ReleaseShapes();
    EXPECT_EQ(m_Physics.m_ReleasedTriangles.size(), 1u);
    EXPECT_EQ(m_Physics.m_ReleasedConvexes.size(), 1u);
    EXPECT_NE(m_Shapes.GetTriangleShape(TheMesh()), nullptr);
    EXPECT_EQ(m_Physics.m_Cookings.size(), 3u);
}

TEST_F(MeshPhysicsShapesTest, PrepareShapesCooksWhatTheUsageFlagsAskFor)
{
    struct Case
    {
        int usageFlags;
        int triangleCookings;
        int convexCookings;
    };
    const Case cases[] = {{0, 0, 0},
                          {kMeshUsageTriangleShape, 1, 0},
                          {kMeshUsageConvexShape, 0, 1},
                          {kMeshUsageTriangleShape | kMeshUsageConvexShape, 1, 1},
                          {1 | 8, 0, 0}};
    for (const Case& c : cases)
    {
        MeshPhysicsShapes shapes;
        m_Physics.m_Cookings.clear();
        shapes.PrepareShapes(TheMesh(), c.usageFlags);
        // Preparing again cooks nothing more.
        shapes.PrepareShapes(TheMesh(), c.usageFlags);
        int triangles = 0, convexes = 0;
        for (const RecordingPhysics::Cooking& cooking : m_Physics.m_Cookings)
            (cooking.convex ? convexes : triangles) += 1;
        EXPECT_EQ(triangles, c.triangleCookings) << c.usageFlags;
        EXPECT_EQ(convexes, c.convexCookings) << c.usageFlags;
        // The prepared shapes are the ones the getters return.
        const size_t cooked = m_Physics.m_Cookings.size();
        shapes.GetTriangleShape(TheMesh());
        shapes.GetConvexShape(TheMesh());
        EXPECT_EQ(m_Physics.m_Cookings.size(), cooked + 2 - c.triangleCookings - c.convexCookings);
        shapes.ReleaseShapes();
    }
}

TEST_F(MeshPhysicsShapesTest, AFailedCookingIsTriedAgainOnTheNextRequest)
{
    m_Physics.m_FailCooking = true;
    EXPECT_EQ(m_Shapes.GetConvexShape(TheMesh()), nullptr);
    EXPECT_EQ(m_Shapes.GetConvexShape(TheMesh()), nullptr);
    EXPECT_EQ(m_Physics.m_Cookings.size(), 2u);
    m_Shapes.ReleaseShapes();
    EXPECT_TRUE(m_Physics.m_ReleasedConvexes.empty());

    m_Physics.m_FailCooking = false;
    EXPECT_NE(m_Shapes.GetConvexShape(TheMesh()), nullptr);
    EXPECT_EQ(m_Physics.m_Cookings.size(), 3u);
}

TEST_F(MeshPhysicsShapesTest, AChangeWhileShapesExistMakesTheNextRequestCookAgain)
{
    // A change with no shapes records nothing.
    m_Shapes.FlagDirty();
    EXPECT_FALSE(m_Shapes.AreShapesDirty());

    void* oldTriangles = m_Shapes.GetTriangleShape(TheMesh());
    void* oldConvex = m_Shapes.GetConvexShape(TheMesh());
    m_Shapes.FlagDirty();
    EXPECT_TRUE(m_Shapes.AreShapesDirty());
    // The change alone releases nothing.
    EXPECT_TRUE(m_Physics.m_ReleasedTriangles.empty());

    void* newTriangles = m_Shapes.GetTriangleShape(TheMesh());
    EXPECT_FALSE(m_Shapes.AreShapesDirty());
    EXPECT_NE(newTriangles, oldTriangles);
    EXPECT_EQ(m_Physics.m_ReleasedTriangles, std::vector<void*>{oldTriangles});
    EXPECT_EQ(m_Physics.m_ReleasedConvexes, std::vector<void*>{oldConvex});
    // The stale convex shape went with it and is cooked afresh when asked for.
    EXPECT_NE(m_Shapes.GetConvexShape(TheMesh()), oldConvex);
    EXPECT_EQ(m_Physics.m_Cookings.size(), 4u);

    m_Shapes.FlagDirty();
    m_Shapes.ReleaseShapes();
    EXPECT_FALSE(m_Shapes.AreShapesDirty());
}

TEST_F(MeshPhysicsShapesTest, WithoutAPhysicsModuleNothingIsCooked)
{
    void* triangles = m_Shapes.GetTriangleShape(TheMesh());
    SetPhysicsModuleInterface(nullptr);
    // A shape cooked earlier is still handed out; a new one cannot be made.
    EXPECT_EQ(m_Shapes.GetTriangleShape(TheMesh()), triangles);
    EXPECT_EQ(m_Shapes.GetConvexShape(TheMesh()), nullptr);
    m_Shapes.PrepareShapes(TheMesh(), kMeshUsageConvexShape);
    EXPECT_EQ(m_Shapes.GetConvexShape(TheMesh()), nullptr);
    m_Shapes.ReleaseShapes();

    SetPhysicsModuleInterface(&m_Physics);
    EXPECT_TRUE(m_Physics.m_ReleasedTriangles.empty());
    EXPECT_EQ(m_Physics.m_Cookings.size(), 1u);
    // The cache let go of the shape it could not release.
    EXPECT_NE(m_Shapes.GetTriangleShape(TheMesh()), nullptr);
    EXPECT_EQ(m_Physics.m_Cookings.size(), 2u);
}
} // namespace
