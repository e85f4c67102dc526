// Mesh::CopyTransformed: geometry copied with positions, normals and tangents moved by a matrix,
// the other channels, indices, sub-meshes and skin copied as they are, bounds unchanged.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"

TEST_F(MeshTest, CopyTransformedMovesPositionsNormalsAndTangentsAndCopiesTheRest)
{
    Mesh* source = MakeMesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2});
    const std::vector<Vector3f> normals = {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}};
    ASSERT_TRUE(source->SetNormals(normals.data(), 3));
    const float tangents[12] = {1, 0, 0, -1, 0, 1, 0, 1, 0, 0, 1, 1};
    ASSERT_TRUE(source->SetTangents(tangents, 3));
    const std::uint8_t colors[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(source->SetColors32(colors, 3));
    const float uv[6] = {0, 0, 1, 0, 0, 1};
    ASSERT_TRUE(source->SetUv(0, uv, 2, 3));
    BoneWeights4 skin[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        skin[i].weight[0] = 1.0f;
        skin[i].boneIndex[0] = i % 2;
    }
    ASSERT_TRUE(source->SetBoneWeights(skin, 3));
    const AABB bounds = source->GetLocalAABB();

    // Scale 2 on every axis, then a move by (10, 0, 0).
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 2.0f;
    m.Get(0, 3) = 10.0f;
    Mesh* target = MakeMesh({{5, 5, 5}});
    ASSERT_TRUE(target->CopyTransformed(*source, m));

    ASSERT_EQ(target->GetVertexCount(), 3u);
    Vector3f positions[3];
    ASSERT_TRUE(target->GetVertices(positions));
    EXPECT_EQ(positions[0].x, 12.0f);
    EXPECT_EQ(positions[1].y, 2.0f);
    EXPECT_EQ(positions[2].x, 10.0f);
    Vector3f backNormals[3];
    ASSERT_TRUE(target->GetNormals(backNormals));
    EXPECT_FLOAT_EQ(backNormals[0].z, 1.0f) << "unit length after the scale";
    EXPECT_EQ(backNormals[1].x, 0.0f);
    EXPECT_EQ(backNormals[1].y, 0.0f);
    EXPECT_EQ(backNormals[1].z, 0.0f) << "a zero normal stays zero";
    float backTangents[12];
    ASSERT_TRUE(target->GetTangents(backTangents));
    EXPECT_FLOAT_EQ(backTangents[0], 1.0f);
    EXPECT_EQ(backTangents[3], -1.0f) << "w is copied";
    std::uint8_t backColors[12];
    ASSERT_TRUE(target->GetColors32(backColors));
    EXPECT_EQ(backColors[11], 12);
    float backUv[6];
    ASSERT_TRUE(target->GetUv(0, backUv, 2));
    EXPECT_EQ(backUv[5], 1.0f);
    dynamic_array<std::uint32_t> indices(kMemTempAlloc);
    target->GetIndices(indices, 0);
    EXPECT_EQ(std::vector<std::uint32_t>(indices.begin(), indices.end()), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(target->GetMeshData().m_Skin.size(), 3u);
    EXPECT_EQ(target->GetMeshData().m_Skin[1].boneIndex[0], 1);
    EXPECT_EQ(target->GetLocalAABB().m_Center.x, bounds.m_Center.x) << "bounds are the caller's to move";
    EXPECT_EQ(target->GetMeshFlags() & kMeshVerticesDirty, kMeshVerticesDirty);
}

TEST_F(MeshTest, CopyTransformedOntoItselfTransformsInPlace)
{
    Mesh* mesh = MakeMesh({{1, 2, 3}, {4, 5, 6}}, {0, 1, 1});
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(1, 3) = -2.0f;
    ASSERT_TRUE(mesh->CopyTransformed(*mesh, m));
    Vector3f positions[2];
    ASSERT_TRUE(mesh->GetVertices(positions));
    EXPECT_EQ(positions[0].y, 0.0f);
    EXPECT_EQ(positions[1].y, 3.0f);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 3u);
}

TEST_F(MeshTest, CopyTransformedTurnsNormalsByTheInverseTransposeAndTangentsByTheMatrix)
{
    const float r = 1.0f / std::sqrt(2.0f);
    const float a = 1.0f / std::sqrt(5.0f);
    const struct
    {
        const char* name;
        float m[3][3];
        Vector3f position, positionOut;
        Vector3f normal, normalOut;
        Vector4f tangent, tangentOut;
    } cases[] = {
        // x += y: the plane x = 0 becomes x = y, whose normal is (1, -1, 0) / sqrt 2; the matrix
        // itself would leave (1, 0, 0).
        {"shear", {{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 3}, {3, 2, 3}, {1, 0, 0}, {r, -r, 0},
         {0, 1, 0, 1}, {r, r, 0, 1}},
        // Twice as wide: the normal leans away from x, the tangent towards it.
        {"non-uniform scale", {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 3}, {2, 2, 3}, {r, r, 0}, {a, 2 * a, 0},
         {r, r, 0, -1}, {2 * a, a, 0, -1}},
        // A mirror in x: the normal and tangent flip with the geometry; w is copied as it was.
        {"negative scale", {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 2, 3}, {-1, 2, 3}, {1, 0, 0}, {-1, 0, 0},
         {1, 0, 0, 1}, {-1, 0, 0, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* source = MakeMesh({c.position});
        ASSERT_TRUE(source->SetNormals(&c.normal, 1));
        const float tangent[4] = {c.tangent.x, c.tangent.y, c.tangent.z, c.tangent.w};
        ASSERT_TRUE(source->SetTangents(tangent, 1));
        Matrix4x4f m;
        m.SetIdentity();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                m.Get(row, column) = c.m[row][column];
        Mesh* target = MakeMesh({{0, 0, 0}});
        ASSERT_TRUE(target->CopyTransformed(*source, m));

        Vector3f position;
        ASSERT_TRUE(target->GetVertices(&position));
        Vector3f normal;
        ASSERT_TRUE(target->GetNormals(&normal));
        float back[4];
        ASSERT_TRUE(target->GetTangents(back));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(position[i], c.positionOut[i]) << "position " << i;
            EXPECT_NEAR(normal[i], c.normalOut[i], 1e-6f) << "normal " << i;
            EXPECT_NEAR(back[i], c.tangentOut[i], 1e-6f) << "tangent " << i;
        }
        EXPECT_EQ(back[3], c.tangentOut.w) << "tangent w";
    }
}
