// Normals and tangents recomputed from a mesh's triangles, in the formats they are written in.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

TEST_F(MeshTest, RecalculatedNormalsAreFloatUnitSumsOverEverySubMesh)
{
    // A roof of two faces meeting at the ridge (vertices 1 and 2), in two sub-meshes.
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}});
    mesh->SetSubMeshCount(2, false);
    const std::uint16_t left[] = {0, 1, 2, 0, 2, 3};
    const std::uint16_t right[] = {1, 4, 5, 1, 5, 2};
    ASSERT_TRUE(mesh->SetIndices16(left, 6, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices16(right, 6, 1, kMeshTopologyTriangles));
    // Normals stored as halves come back as Float x3.
    const std::vector<Vector3f> stale(6, Vector3f(0, 0, 1));
    ASSERT_TRUE(mesh->SetNormals(stale.data(), 6));
    ASSERT_TRUE(mesh->SetChannelFormat(kShaderChannelNormal, kChannelFormatFloat16, 4));

    mesh->RecalculateNormals();
    const ChannelInfo& channel = mesh->GetVertexData().GetChannel(kShaderChannelNormal);
    EXPECT_EQ(channel.format, kChannelFormatFloat);
    EXPECT_EQ(channel.dimension, 3);
    Vector3f normals[6];
    ASSERT_TRUE(mesh->GetNormals(normals));
    const float h = static_cast<float>(std::sqrt(0.5));
    EXPECT_NEAR(normals[0].x, h, 1e-6f);
    EXPECT_NEAR(normals[0].y, -h, 1e-6f);
    EXPECT_NEAR(normals[4].x, -h, 1e-6f);
    EXPECT_NEAR(normals[4].y, -h, 1e-6f);
    // Ridge vertex 1 lies in one left and two right triangles, each adding its (1, -1, 0) or
    // (-1, -1, 0) cross product.
    const float r = static_cast<float>(1.0 / std::sqrt(10.0));
    EXPECT_NEAR(normals[1].x, -r, 1e-6f);
    EXPECT_NEAR(normals[1].y, -3 * r, 1e-6f);
    EXPECT_NEAR(normals[1].z, 0.0f, 1e-6f);
}

TEST_F(MeshTest, LineSubMeshesAddNothingToTheNormalsAndSayWhy)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    mesh->SetSubMeshCount(2, false);
    const std::uint16_t line[] = {0, 1};
    ASSERT_TRUE(mesh->SetIndices16(line, 2, 1, kMeshTopologyLines));
    LogCapture log;
    mesh->RecalculateNormals();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Failed getting triangles. Submesh topology is lines or points.");
    Vector3f normals[3];
    ASSERT_TRUE(mesh->GetNormals(normals));
    EXPECT_EQ(normals[2], Vector3f(0, 0, 1));
}

TEST_F(MeshTest, TangentsWithoutUvOrNormalsAreTheDefaultAndOtherFormatsBecomeFloat)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    mesh->RecalculateTangents();
    float tangents[12];
    ASSERT_TRUE(mesh->GetTangents(tangents));
    for (int v = 0; v < 3; ++v)
    {
        EXPECT_EQ(tangents[4 * v], 1.0f);
        EXPECT_EQ(tangents[4 * v + 1], 0.0f);
        EXPECT_EQ(tangents[4 * v + 3], 1.0f);
    }

    // Tangents kept as halves are rewritten as Float x4; uv0 and normals are read whatever their
    // formats.
    const float uv[6] = {0, 0, 0, 1, 1, 0};
    ASSERT_TRUE(mesh->SetUv(0, uv, 2, 3));
    ASSERT_TRUE(mesh->SetChannelFormat(kShaderChannelTexCoord0, kChannelFormatFloat16, 2));
    mesh->RecalculateNormals();
    ASSERT_TRUE(mesh->SetChannelFormat(kShaderChannelTangent, kChannelFormatFloat16, 4));
    mesh->RecalculateTangents();
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTangent).format, kChannelFormatFloat);
    ASSERT_TRUE(mesh->GetTangents(tangents));
    // u grows along +y here: the tangent is +y.
    EXPECT_NEAR(tangents[0], 0.0f, 1e-6f);
    EXPECT_NEAR(tangents[1], 1.0f, 1e-6f);
    EXPECT_EQ(std::fabs(tangents[3]), 1.0f);
}
