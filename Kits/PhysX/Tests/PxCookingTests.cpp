#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Kits/PhysX/PxConvexHull.h"
#include "Kits/PhysX/PxCooking.h"

using namespace physx;

namespace
{
class RecordingErrors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode, const char* message, const char*, int) override
    {
        messages.push_back(message);
    }
    std::vector<std::string> messages;
};

class KitCookingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Physics = PxCreatePhysics(PX_PHYSICS_VERSION, &m_Errors);
        ASSERT_NE(m_Physics, nullptr);
        m_Cooking = PxCreateCooking(PX_PHYSICS_VERSION, *m_Physics, PxCookingParams());
        ASSERT_NE(m_Cooking, nullptr);
    }
    void TearDown() override
    {
        m_Cooking->release();
        m_Physics->release();
    }

    PxTriangleMesh* CookTriangles(const std::vector<PxVec3>& points, const std::vector<PxU16>& indices,
                                  PxU16 flags)
    {
        PxTriangleMeshDesc desc;
        desc.points = {sizeof(PxVec3), static_cast<PxU32>(points.size()), points.data()};
        desc.triangles = {6, static_cast<PxU32>(indices.size() / 3), indices.data()};
        desc.flags = static_cast<PxU16>(PxMeshFlag::e16_BIT_INDICES | flags);
        PxDefaultMemoryOutputStream out;
        if (!m_Cooking->cookTriangleMesh(desc, out))
            return nullptr;
        PxDefaultMemoryInputData in(out.getData(), out.getSize());
        return m_Physics->createTriangleMesh(in);
    }

    PxConvexMesh* CookHull(const std::vector<PxVec3>& points, PxU16 flags = PxConvexFlag::eCOMPUTE_CONVEX)
    {
        PxConvexMeshDesc desc;
        desc.points = {sizeof(PxVec3), static_cast<PxU32>(points.size()), points.data()};
        desc.flags = flags;
        PxDefaultMemoryOutputStream out;
        if (!m_Cooking->cookConvexMesh(desc, out))
            return nullptr;
        PxDefaultMemoryInputData in(out.getData(), out.getSize());
        return m_Physics->createConvexMesh(in);
    }

    RecordingErrors m_Errors;
    PxPhysics* m_Physics = nullptr;
    PxCooking* m_Cooking = nullptr;
};

// A unit cube: 8 corners, 12 outward-wound triangles.
const std::vector<PxVec3> kCubeCorners = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                          {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
const std::vector<PxU16> kCubeTriangles = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                           2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};

PxVec3 Normal(const PxBaseMesh& mesh, PxU32 triangle)
{
    const PxU32* t = mesh.getTriangles() + triangle * 3;
    const PxVec3* v = mesh.getVertices();
    return (v[t[1]] - v[t[0]]).cross(v[t[2]] - v[t[0]]);
}

// Every face of a hull has all points on its inner side: the defining property, checked point by point.
void ExpectContainsAll(const PxBaseMesh& hull, const std::vector<PxVec3>& points, float tolerance)
{
    for (PxU32 f = 0; f < hull.getNbTriangles(); ++f)
    {
        PxVec3 n = Normal(hull, f);
        n = n * (1.0f / n.magnitude());
        const PxVec3& a = hull.getVertices()[hull.getTriangles()[f * 3]];
        for (const PxVec3& p : points)
            ASSERT_LE(n.dot(p - a), tolerance) << "face " << f;
    }
}
} // namespace

TEST_F(KitCookingTest, TriangleMeshOfACubeKeepsItsTwelveTrianglesAndFlipsOnRequest)
{
    PxTriangleMesh* mesh = CookTriangles(kCubeCorners, kCubeTriangles, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNbVertices(), 8u);
    EXPECT_EQ(mesh->getNbTriangles(), 12u);
    EXPECT_EQ(m_Physics->getNbTriangleMeshes(), 1u);
    // Outward winding is kept: the first triangle lies on z = -1 and faces -z.
    EXPECT_LT(Normal(*mesh, 0).z, 0.0f);

    PxTriangleMesh* flipped = CookTriangles(kCubeCorners, kCubeTriangles, PxMeshFlag::eFLIPNORMALS);
    ASSERT_NE(flipped, nullptr);
    for (PxU32 t = 0; t < 12; ++t)
    {
        const PxVec3 a = Normal(*mesh, t), b = Normal(*flipped, t);
        EXPECT_FLOAT_EQ(a.dot(b), -a.dot(a)) << "triangle " << t;
    }
    mesh->release();
    flipped->release();
    EXPECT_EQ(m_Physics->getNbTriangleMeshes(), 0u);
}

TEST_F(KitCookingTest, TriangleCookingRefusesBadInput)
{
    struct Case
    {
        const char* name;
        std::vector<PxVec3> points;
        std::vector<PxU16> indices;
    };
    const Case cases[] = {
        {"index past the points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}},
        {"only degenerate triangles", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 1, 2, 2, 0}},
        {"non-finite point", {{0, 0, 0}, {NAN, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
        {"no triangles", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}},
    };
    for (const Case& c : cases)
    {
        m_Errors.messages.clear();
        EXPECT_EQ(CookTriangles(c.points, c.indices, 0), nullptr) << c.name;
        EXPECT_EQ(m_Errors.messages.size(), 1u) << c.name;
    }
    // Degenerate triangles among good ones are dropped.
    PxTriangleMesh* mesh = CookTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 0, 1}, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNbTriangles(), 1u);
    mesh->release();
    EXPECT_EQ(m_Physics->getNbTriangleMeshes(), 0u);
}

TEST_F(KitCookingTest, HullOfAPointCloudMatchesABruteForceCheck)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    std::vector<PxVec3> points;
    for (int i = 0; i < 300; ++i)
        points.push_back(PxVec3(coordinate(random), coordinate(random), coordinate(random) * 0.5f));
    PxConvexMesh* hull = CookHull(points);
    ASSERT_NE(hull, nullptr);
    EXPECT_LE(hull->getNbVertices(), 256u);
    ExpectContainsAll(*hull, points, 1e-4f);
    // Every hull vertex is an input point, and in any direction the farthest input point is as far
    // as the farthest hull vertex.
    for (PxU32 i = 0; i < hull->getNbVertices(); ++i)
    {
        bool found = false;
        for (const PxVec3& p : points)
            found = found || p == hull->getVertices()[i];
        EXPECT_TRUE(found) << "vertex " << i;
    }
    std::normal_distribution<float> gauss;
    for (int d = 0; d < 200; ++d)
    {
        const PxVec3 dir(gauss(random), gauss(random), gauss(random));
        float best = -1e30f, bestHull = -1e30f;
        for (const PxVec3& p : points)
            best = std::fmax(best, dir.dot(p));
        for (PxU32 i = 0; i < hull->getNbVertices(); ++i)
            bestHull = std::fmax(bestHull, dir.dot(hull->getVertices()[i]));
        EXPECT_NEAR(bestHull, best, 1e-4f * dir.magnitude());
    }
    // Closed surface: every directed edge is matched by its reverse.
    const PxU32* t = hull->getTriangles();
    const PxU32 n = hull->getNbTriangles();
    EXPECT_EQ(hull->getNbVertices() * 2, n + 4) << "Euler's formula for a triangulated sphere";
    for (PxU32 f = 0; f < n; ++f)
    {
        for (int e = 0; e < 3; ++e)
        {
            const PxU32 a = t[f * 3 + e], b = t[f * 3 + (e + 1) % 3];
            int reverse = 0;
            for (PxU32 g = 0; g < n * 3; g += 3)
                for (int k = 0; k < 3; ++k)
                    reverse += (t[g + k] == b && t[g + (k + 1) % 3] == a) ? 1 : 0;
            EXPECT_EQ(reverse, 1);
        }
    }
    hull->release();
}

TEST_F(KitCookingTest, HullStopsAtTheVertexLimitAndInflatesBySkinWidth)
{
    // 1000 points on a sphere are all extreme; the hull keeps at most 256 of them.
    std::mt19937 random(3);
    std::normal_distribution<float> gauss;
    std::vector<PxVec3> sphere;
    for (int i = 0; i < 1000; ++i)
    {
        PxVec3 p(gauss(random), gauss(random), gauss(random));
        sphere.push_back(p * (1.0f / p.magnitude()));
    }
    PxConvexMesh* limited = CookHull(sphere);
    ASSERT_NE(limited, nullptr);
    EXPECT_LE(limited->getNbVertices(), 256u);
    EXPECT_GE(limited->getNbVertices(), 200u);
    limited->release();

    PxCookingParams params = m_Cooking->getParams();
    params.skinWidth = 0.25f;
    m_Cooking->setParams(params);
    PxConvexMesh* inflated =
        CookHull(kCubeCorners, PxConvexFlag::eCOMPUTE_CONVEX | PxConvexFlag::eINFLATE_CONVEX);
    ASSERT_NE(inflated, nullptr);
    const PxBounds3 box = inflated->getLocalBounds();
    EXPECT_FLOAT_EQ(box.maximum.x, 1.25f);
    EXPECT_FLOAT_EQ(box.minimum.z, -1.25f);
    inflated->release();
    PxConvexMesh* plain = CookHull(kCubeCorners);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getNbVertices(), 8u);
    EXPECT_FLOAT_EQ(plain->getLocalBounds().maximum.x, 1.0f);
    plain->release();
    EXPECT_EQ(m_Physics->getNbConvexMeshes(), 0u);
}

TEST_F(KitCookingTest, HullRefusesPointsWithoutVolume)
{
    const std::vector<PxVec3> flat = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}};
    const std::vector<PxVec3> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<PxVec3> same = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    EXPECT_EQ(CookHull(flat), nullptr);
    EXPECT_EQ(CookHull(three), nullptr);
    EXPECT_EQ(CookHull(same), nullptr);
    EXPECT_EQ(CookHull(kCubeCorners, 0), nullptr) << "a hull must be asked to be computed";
}

TEST_F(KitCookingTest, CookedDataThatEndsEarlyOrIsOfAnotherKindIsRefused)
{
    PxTriangleMeshDesc desc;
    desc.points = {sizeof(PxVec3), 8, kCubeCorners.data()};
    desc.triangles = {6, 12, kCubeTriangles.data()};
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    PxDefaultMemoryOutputStream out;
    ASSERT_TRUE(m_Cooking->cookTriangleMesh(desc, out));
    for (PxU32 length : {0u, 8u, 16u, out.getSize() - 1})
    {
        PxDefaultMemoryInputData in(out.getData(), length);
        EXPECT_EQ(m_Physics->createTriangleMesh(in), nullptr) << length;
    }
    PxDefaultMemoryInputData asConvex(out.getData(), out.getSize());
    EXPECT_EQ(m_Physics->createConvexMesh(asConvex), nullptr);
    EXPECT_EQ(m_Physics->getNbTriangleMeshes(), 0u);
    EXPECT_EQ(m_Physics->getNbConvexMeshes(), 0u);
}
