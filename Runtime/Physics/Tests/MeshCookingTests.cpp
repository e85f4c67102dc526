// Cooking meshes through the module interface: the welded collision data of a mesh, triangle and
// convex kit meshes with their transforms and flips, the cooking parameters restored, the mesh's
// shared shape cache, releases, and the refusals with their messages.

#include <cmath>
#include <random>
#include <vector>

#include "Kits/PhysX/PxMeshes.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Physics/MeshCollisionData.h"
#include "Runtime/Physics/Tests/PhysicsTestFixture.h"

using namespace physicstest;
using namespace physx;

namespace
{
template <class T>
std::vector<T> AsVector(const dynamic_array<T>& values)
{
    return std::vector<T>(values.begin(), values.end());
}

class MeshCookingTest : public PhysicsTest
{
protected:
    static Matrix4x4f Identity()
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
    static PxVec3 Normal(const PxBaseMesh& mesh, PxU32 triangle)
    {
        const PxU32* t = mesh.getTriangles() + triangle * 3;
        const PxVec3* v = mesh.getVertices();
        return (v[t[1]] - v[t[0]]).cross(v[t[2]] - v[t[0]]);
    }
};
} // namespace

TEST_F(MeshCookingTest, ExtractionWeldsDuplicatePositionsAndGathersEverySubMesh)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), d(0, 1, 0), e(0, 0, 1);
    Mesh* mesh = MakeMesh({a, b, Vector3f(-0.0f, 0, 0), d, e}, {{0, 1, 3}, {3, 1, 2}, {4, 3, 0}});
    ASSERT_NE(mesh, nullptr);
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<std::uint16_t> triangles(kMemTempAlloc);
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    ASSERT_TRUE(ExtractCollisionData(*mesh, vertices, triangles, remap));
    EXPECT_EQ(AsVector(vertices), (std::vector<Vector3f>{a, b, d, e}))
        << "-0 and +0 are one position, first kept";
    EXPECT_EQ(AsVector(remap), (std::vector<std::uint16_t>{0, 1, 0, 2, 3}));
    // Every sub-mesh's indices already index the whole mesh: no offset, only the map.
    EXPECT_EQ(AsVector(triangles), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 0, 3, 2, 0}));

    // Without duplicates the map is the identity.
    Mesh* distinct = MakeMesh({a, b, d}, {{0, 1, 2}});
    ASSERT_NE(distinct, nullptr);
    ASSERT_TRUE(ExtractCollisionData(*distinct, vertices, triangles, remap));
    EXPECT_EQ(AsVector(remap), (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(vertices.size(), 3u);
}

TEST_F(MeshCookingTest, StripsBecomeTrianglesWithTheirWindingAndDegenerateOnesDropped)
{
    Mesh* mesh = MakeMesh(
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(2, 0, 0)},
        {{0, 1, 2}, {}, {}});
    ASSERT_NE(mesh, nullptr);
    // Sub-meshes 1 and 2 are strips; the strip at position 1 swaps its first two corners.
    const std::uint16_t strip[] = {2, 1, 3, 4};
    const std::uint16_t degenerate[] = {0, 1, 1, 2};
    ASSERT_TRUE(mesh->SetIndices16(strip, 4, 1, kMeshTopologyTriangleStrip));
    ASSERT_TRUE(mesh->SetIndices16(degenerate, 4, 2, kMeshTopologyTriangleStrip));
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<std::uint16_t> triangles(kMemTempAlloc);
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    ASSERT_TRUE(ExtractCollisionData(*mesh, vertices, triangles, remap));
    EXPECT_EQ(AsVector(triangles), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 3, 1, 4}));
}

TEST_F(MeshCookingTest, ExtractionRefusesWhatItCannotUseWithItsMessage)
{
    struct Case
    {
        const char* name;
        int topology;
        const char* message;
    };
    const Case cases[] = {
        {"quads", kMeshTopologyQuads,
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please use "
         "either "
         "\"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your "
         "model's "
         "Import Settings. Mesh asset path \"\", Mesh name \"Cube\""},
        {"lines", kMeshTopologyLines,
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Lines\". Please use "
         "either "
         "\"TriangleStrip\" or \"Triangles\". Mesh asset path \"\", Mesh name \"Cube\""},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)},
                              {{0, 1, 2, 3}}, c.topology);
        ASSERT_NE(mesh, nullptr);
        LogCapture log;
        dynamic_array<Vector3f> vertices(kMemTempAlloc);
        dynamic_array<std::uint16_t> triangles(kMemTempAlloc);
        dynamic_array<std::uint16_t> remap(kMemTempAlloc);
        EXPECT_FALSE(ExtractCollisionData(*mesh, vertices, triangles, remap)) << c.name;
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].instanceID, mesh->GetInstanceID());
        EXPECT_EQ(entries[0].logType, kLogTypeError);
        EXPECT_EQ(GetPhysicsModuleInterface()->CookMesh(*mesh, false, 0, Identity(), 0, 0.0f), nullptr);
    }

    // A sub-mesh without indices, a non-finite position and an empty mesh.
    Mesh* empty = MakeMesh({}, {});
    ASSERT_NE(empty, nullptr);
    Mesh* nan = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, NAN)}, {{0, 1, 2}});
    ASSERT_NE(nan, nullptr);
    Mesh* noIndices = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {{0, 1, 2}, {}});
    ASSERT_NE(noIndices, nullptr);
    LogCapture log;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<std::uint16_t> triangles(kMemTempAlloc);
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    EXPECT_FALSE(ExtractCollisionData(*empty, vertices, triangles, remap));
    EXPECT_TRUE(log.Entries().empty()) << "no vertices: no message";
    EXPECT_FALSE(ExtractCollisionData(*nan, vertices, triangles, remap));
    EXPECT_FALSE(ExtractCollisionData(*noIndices, vertices, triangles, remap));
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message,
              "Failed extracting collision mesh because vertex at index 2 contains a non-finite "
              "value (0.000000, 0.000000, nan). Mesh asset path \"\", Mesh name \"Cube\"");
    EXPECT_EQ(entries[1].message,
              "Failed getting triangles. Submesh 1 has no indices. Mesh asset path \"\", Mesh "
              "name \"Cube\"");
}

TEST_F(MeshCookingTest, ACubeCooksIntoTwelveTrianglesOverEightCornersAndAnEightCornerHull)
{
    Mesh* cube = MakeCubeMesh();
    ASSERT_NE(cube, nullptr);
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    auto* triangles = static_cast<PxTriangleMesh*>(physics->CookMesh(*cube, false, 0, Identity(), 0, 0.0f));
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->getNbTriangles(), 12u);
    EXPECT_EQ(triangles->getNbVertices(), 8u) << "the 24 corners welded";
    auto* hull = static_cast<PxConvexMesh*>(physics->CookMesh(*cube, true, 0, Identity(), 0, 0.0f));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getNbVertices(), 8u);
    EXPECT_EQ(hull->getNbTriangles(), 12u);
    EXPECT_EQ(m_Physics->getNbTriangleMeshes(), 1u);
    EXPECT_EQ(m_Physics->getNbConvexMeshes(), 1u);
    physics->ReleaseTriangleMesh(triangles);
    physics->ReleaseConvexMesh(hull);
    EXPECT_EQ(m_Physics->getNbTriangleMeshes(), 0u);
    EXPECT_EQ(m_Physics->getNbConvexMeshes(), 0u);
}

TEST_F(MeshCookingTest, TransformsScalePositionsAndOddNegativeScaleFlipsTriangles)
{
    Mesh* cube = MakeCubeMesh();
    ASSERT_NE(cube, nullptr);
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    Matrix4x4f mirror;
    mirror.SetIdentity();
    mirror.Get(0, 0) = -2.0f;
    mirror.Get(0, 3) = 100.0f; // translation is never applied
    struct Case
    {
        int transformType;
        float maxX;
        bool outward;
    };
    // Mirroring x turns the windings inward; the flip of an odd negative scale turns them back.
    const Case cases[] = {{0, 1.0f, true}, {2, 2.0f, false}, {4, 2.0f, true}, {6, 2.0f, true}};
    for (const Case& c : cases)
    {
        auto* mesh =
            static_cast<PxTriangleMesh*>(physics->CookMesh(*cube, false, 0, mirror, c.transformType, 0.0f));
        ASSERT_NE(mesh, nullptr) << c.transformType;
        EXPECT_FLOAT_EQ(mesh->getLocalBounds().maximum.x, c.maxX) << c.transformType;
        for (PxU32 t = 0; t < 12; ++t)
        {
            const PxU32* corners = mesh->getTriangles() + t * 3;
            const PxVec3 centroid = (mesh->getVertices()[corners[0]] + mesh->getVertices()[corners[1]] +
                                     mesh->getVertices()[corners[2]]) *
                                    (1.0f / 3.0f);
            EXPECT_EQ(Normal(*mesh, t).dot(centroid) > 0.0f, c.outward) << c.transformType << " " << t;
        }
        physics->ReleaseTriangleMesh(mesh);
    }
    // A hull is never flipped: it is computed from the points.
    auto* hull = static_cast<PxConvexMesh*>(physics->CookMesh(*cube, true, 0, mirror, 4, 0.0f));
    ASSERT_NE(hull, nullptr);
    for (PxU32 f = 0; f < hull->getNbTriangles(); ++f)
    {
        const PxU32 first = hull->getTriangles()[f * 3];
        EXPECT_GT(Normal(*hull, f).dot(hull->getVertices()[first]), 0.0f)
            << "faces point away from the centre";
    }
    physics->ReleaseConvexMesh(hull);
}

TEST_F(MeshCookingTest, InflationUsesTheSkinWidthAndTheParametersAreRestored)
{
    Mesh* cube = MakeCubeMesh();
    ASSERT_NE(cube, nullptr);
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    const float before = m_Cooking->getParams().skinWidth;
    auto* inflated = static_cast<PxConvexMesh*>(physics->CookMesh(*cube, true, 1, Identity(), 0, 0.5f));
    ASSERT_NE(inflated, nullptr);
    EXPECT_FLOAT_EQ(inflated->getLocalBounds().maximum.y, 1.5f);
    EXPECT_EQ(m_Cooking->getParams().skinWidth, before);
    auto* plain = static_cast<PxConvexMesh*>(physics->CookMesh(*cube, true, 0, Identity(), 0, 0.5f));
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->getLocalBounds().maximum.y, 1.0f)
        << "without inflation the skin width does nothing";
    physics->ReleaseConvexMesh(inflated);
    physics->ReleaseConvexMesh(plain);

    // A flat mesh has no hull: the cooking error names it, and the parameters come back too.
    Mesh* flat = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)},
                          {{0, 1, 2, 2, 1, 3}});
    ASSERT_NE(flat, nullptr);
    LogCapture log;
    EXPECT_EQ(physics->CookMesh(*flat, true, 0, Identity(), 0, 0.25f), nullptr);
    EXPECT_EQ(m_Cooking->getParams().skinWidth, before);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message.rfind(
                  "Failed to create Convex Mesh from source mesh \"Cube\". Source mesh is "
                  "likely have too many smooth surface regions.",
                  0),
              0u);
    EXPECT_EQ(log.Entries()[0].instanceID, flat->GetInstanceID());
}

TEST_F(MeshCookingTest, TheMeshCacheCooksOnceThroughThePublishedInterfaceAndReleasesWithTheMesh)
{
    Mesh* cube = MakeCubeMesh();
    ASSERT_NE(cube, nullptr);
    void* first = cube->GetSharedTriangleCollisionMesh();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cube->GetSharedTriangleCollisionMesh(), first);
    EXPECT_NE(cube->GetSharedConvexCollisionMesh(), nullptr);
    EXPECT_EQ(m_Physics->getNbTriangleMeshes(), 1u);
    EXPECT_EQ(m_Physics->getNbConvexMeshes(), 1u);
    cube->ReleaseCollisionMeshes();
    EXPECT_EQ(m_Physics->getNbTriangleMeshes(), 0u);
    EXPECT_EQ(m_Physics->getNbConvexMeshes(), 0u);
}

TEST_F(MeshCookingTest, AHullOfAPointCloudMeshHoldsEveryPoint)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    std::vector<Vector3f> points;
    std::vector<std::uint16_t> indices;
    for (std::uint16_t i = 0; i < 600; ++i)
    {
        points.push_back(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
        indices.push_back(i);
    }
    Mesh* cloud = MakeMesh(points, {indices});
    ASSERT_NE(cloud, nullptr);
    auto* hull = static_cast<PxConvexMesh*>(
        GetPhysicsModuleInterface()->CookMesh(*cloud, true, 0, Identity(), 0, 0.0f));
    ASSERT_NE(hull, nullptr);
    EXPECT_LE(hull->getNbVertices(), 256u);
    // Brute force: every point lies on the inner side of every face.
    for (PxU32 f = 0; f < hull->getNbTriangles(); ++f)
    {
        PxVec3 n = Normal(*hull, f);
        n = n * (1.0f / n.magnitude());
        const PxVec3& a = hull->getVertices()[hull->getTriangles()[f * 3]];
        for (const Vector3f& p : points)
            ASSERT_LE(n.dot(PxVec3(p.x, p.y, p.z) - a), 1e-4f);
    }
    GetPhysicsModuleInterface()->ReleaseConvexMesh(hull);
}

TEST_F(MeshCookingTest, CookingToBytesGivesTheStoredFormOrAnEmptyArray)
{
    Mesh* cube = MakeCubeMesh();
    ASSERT_NE(cube, nullptr);
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    const PxU32 platformBefore = m_Cooking->getParams().targetPlatform;
    CookMeshToBytes(*cube, false, false, true, bytes);
    EXPECT_EQ(m_Cooking->getParams().targetPlatform, platformBefore);
    ASSERT_FALSE(bytes.empty());
    PxDefaultMemoryInputData input(bytes.data(), static_cast<PxU32>(bytes.size()));
    PxTriangleMesh* mesh = m_Physics->createTriangleMesh(input);
    ASSERT_NE(mesh, nullptr) << "the bytes read back as a cooked mesh";
    EXPECT_EQ(mesh->getNbTriangles(), 12u);
    mesh->release();

    Mesh* lines = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, {{0, 1}}, kMeshTopologyLines);
    ASSERT_NE(lines, nullptr);
    LogCapture log;
    CookMeshToBytes(*lines, true, false, false, bytes);
    EXPECT_TRUE(bytes.empty()) << "emptied although it held bytes";
    EXPECT_EQ(bytes.capacity(), 0u);
    EXPECT_EQ(log.Entries().size(), 1u) << "only the extraction's own message";
}
