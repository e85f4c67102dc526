// Mesh combining: vertices through each input's matrix, channel unions and lightmap coordinates,
// skinning data, index offsets and winding, the input checks and the 16-bit vertex limit.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Graphics/Mesh/MeshCombine.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
Matrix4x4f Scaled(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Moved(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

CombineInstance Input(Mesh* mesh, const Matrix4x4f& transform)
{
    CombineInstance input;
    input.mesh = mesh;
    input.transform = transform;
    return input;
}

CombineInstances Inputs(std::initializer_list<CombineInstance> list)
{
    CombineInstances out(kMemTempAlloc);
    for (const CombineInstance& input : list)
        out.push_back(input);
    return out;
}

std::vector<Vector3f> Positions(const Mesh& mesh)
{
    std::vector<Vector3f> out(mesh.GetVertexCount());
    mesh.GetVertices(out.data());
    return out;
}

std::vector<std::uint32_t> Indices(const Mesh& mesh, int subMesh)
{
    dynamic_array<std::uint32_t> indices(kMemTempAlloc);
    mesh.GetIndices(indices, subMesh);
    return std::vector<std::uint32_t>(indices.begin(), indices.end());
}

class MeshCombineTest : public MeshTest
{
protected:
    Mesh* Triangle() { return MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}); }
};
} // namespace

TEST_F(MeshCombineTest, InputsMergeWithOffsetIndicesOrStayOneSubMeshEach)
{
    Mesh* a = Triangle();
    Mesh* b = Triangle();
    Mesh* merged = Make<Mesh>();
    CombineMeshes(Inputs({Input(a, Moved(0, 0, 0)), Input(b, Moved(10, 0, 0))}), *merged, true, true);
    EXPECT_EQ(merged->GetVertexCount(), 6u);
    EXPECT_EQ(merged->GetSubMeshCount(), 1u);
    EXPECT_EQ(Indices(*merged, 0), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Positions(*merged)[4], Vector3f(11, 0, 0));
    EXPECT_EQ(merged->GetLocalAABB().GetMax(), Vector3f(11, 1, 0)) << "the bounds are recomputed";

    Mesh* separate = Make<Mesh>();
    CombineMeshes(Inputs({Input(a, Moved(0, 0, 0)), Input(b, Moved(10, 0, 0))}), *separate, false, false);
    ASSERT_EQ(separate->GetSubMeshCount(), 2u);
    EXPECT_EQ(Indices(*separate, 1), (std::vector<std::uint32_t>{3, 4, 5}));
    EXPECT_EQ(Positions(*separate)[4], Vector3f(1, 0, 0)) << "without matrices positions are copied";

    Mesh* empty = Make<Mesh>();
    CombineMeshes(Inputs({}), *empty, true, true);
    EXPECT_EQ(empty->GetVertexCount(), 0u);
    EXPECT_EQ(empty->GetSubMeshCount(), 1u);
}

TEST_F(MeshCombineTest, AMirroringMatrixReversesTheWindingWithOrWithoutMatrices)
{
    Mesh* mesh = Triangle();
    for (const bool useMatrices : {true, false})
    {
        Mesh* combined = Make<Mesh>();
        CombineMeshes(Inputs({Input(mesh, Scaled(-1, 1, 1))}), *combined, true, useMatrices);
        EXPECT_EQ(Indices(*combined, 0), (std::vector<std::uint32_t>{2, 1, 0}));
        EXPECT_EQ(Positions(*combined)[1], useMatrices ? Vector3f(-1, 0, 0) : Vector3f(1, 0, 0));
    }
}

TEST_F(MeshCombineTest, NormalsAndTangentsFollowTheMatrixScale)
{
    Mesh* lit = Triangle();
    const std::vector<Vector3f> normals = {{1, 1, 0}, {0, 0, 0}, {1, 0, 0}};
    const float tangents[12] = {1, 0, 0, -1, 0, 1, 0, 1, 0, 0, 1, 1};
    ASSERT_TRUE(lit->SetNormals(normals.data(), 3));
    ASSERT_TRUE(lit->SetTangents(tangents, 3));
    Mesh* bare = Triangle();

    Mesh* combined = Make<Mesh>();
    CombineMeshes(Inputs({Input(lit, Scaled(1, 4, 1)), Input(bare, Scaled(2, 2, 2))}), *combined, true, true);
    Vector3f normalsBack[6];
    ASSERT_TRUE(combined->GetNormals(normalsBack));
    // Non-uniform scale: the inverse transpose, then unit length; a zero normal stays zero.
    const float expected = 0.25f / std::sqrt(1.0f + 0.0625f);
    EXPECT_NEAR(normalsBack[0].x, 1.0f / std::sqrt(1.0f + 0.0625f), 1e-6f);
    EXPECT_NEAR(normalsBack[0].y, expected, 1e-6f);
    EXPECT_EQ(normalsBack[1], Vector3f(0, 0, 0));
    EXPECT_EQ(normalsBack[3], Vector3f(0, 1, 0)) << "an input without normals gets (0, 1, 0)";
    float tangentsBack[24];
    ASSERT_TRUE(combined->GetTangents(tangentsBack));
    EXPECT_EQ(tangentsBack[3], -1.0f) << "w is copied";
    EXPECT_NEAR(tangentsBack[5], 1.0f, 1e-6f) << "the scaled y axis, normalised";
    EXPECT_EQ(tangentsBack[12], 1.0f) << "an input without tangents gets (1, 0, 0, 1)";
    EXPECT_EQ(tangentsBack[15], 1.0f);
}

TEST_F(MeshCombineTest, LightmapScaleAndOffsetLandInTheSecondUvSet)
{
    Mesh* small = Triangle();
    const float uv2[6] = {0, 0, 1, 0, 0, 1};
    ASSERT_TRUE(small->SetUv(0, uv2, 2, 3));
    Mesh* wide = Triangle();
    const float uv4[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(wide->SetUv(0, uv4, 4, 3));
    CombineInstance lightmapped = Input(small, Moved(0, 0, 0));
    lightmapped.lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.25f, 0);

    Mesh* combined = Make<Mesh>();
    CombineMeshes(Inputs({lightmapped, Input(wide, Moved(0, 0, 0))}), *combined, true, true);
    EXPECT_EQ(combined->GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension, 4);
    EXPECT_EQ(combined->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension, 4)
        << "later sets are at least as wide";
    float set0[24];
    ASSERT_TRUE(combined->GetUv(0, set0, 4));
    EXPECT_EQ(set0[4], 1.0f);
    EXPECT_EQ(set0[6], 0.0f) << "the narrower input's extra components are 0";
    EXPECT_EQ(set0[12], 1.0f);
    EXPECT_EQ(set0[15], 4.0f);
    float set1[24];
    ASSERT_TRUE(combined->GetUv(1, set1, 4));
    EXPECT_EQ(set1[4], 0.75f) << "u x 0.5 + 0.25";
    EXPECT_EQ(set1[5], 0.0f);
    EXPECT_EQ(set1[9], 0.5f);
    EXPECT_EQ(set1[12], 1.0f) << "an input without set 1 falls back to its set 0";
}

TEST_F(MeshCombineTest, SkinsAppendWithBoneIndicesPastTheEarlierBindPoses)
{
    Mesh* first = Triangle();
    Mesh* second = Triangle();
    Matrix4x4f poses[2];
    poses[0] = Moved(1, 0, 0);
    poses[1] = Moved(2, 0, 0);
    first->SetBindposes(poses, 2);
    second->SetBindposes(poses, 1);
    const BoneWeights4 skin[3] = {{{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}},
                                  {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}};
    ASSERT_TRUE(first->SetBoneWeights(skin, 3));
    ASSERT_TRUE(second->SetBoneWeights(skin, 3));
    const std::uint8_t colors[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(second->SetColors32(colors, 3));

    Mesh* combined = Make<Mesh>();
    CombineMeshes(Inputs({Input(first, Moved(0, 0, 0)), Input(second, Moved(0, 0, 0))}), *combined, true, false);
    const SharedMeshData& data = combined->GetMeshData();
    ASSERT_EQ(data.m_Skin.size(), 6u);
    ASSERT_EQ(data.m_BindPose.size(), 3u);
    EXPECT_EQ(data.m_BindPose[2].Get(0, 3), 1.0f);
    EXPECT_EQ(data.m_Skin[3].boneIndex[0], 3) << "offset by the first mesh's two bind poses";
    EXPECT_EQ(data.m_Skin[5].boneIndex[1], 3);
    EXPECT_EQ(combined->GetBoneNameHashes().size(), 3u);
    std::uint8_t colorsBack[24];
    ASSERT_TRUE(combined->GetColors32(colorsBack));
    EXPECT_EQ(colorsBack[0], 0xFF) << "an input without colours is white";
    EXPECT_EQ(colorsBack[12], 1);
}

TEST_F(MeshCombineTest, BadInputsAreReportedAndSkippedAndBadDestinationsChangeNothing)
{
    Mesh* good = Triangle();
    Mesh* hidden = Triangle();
    hidden->SetIsReadable(false);
    Mesh* dest = Triangle();
    CombineInstance badSubMesh = Input(good, Moved(0, 0, 0));
    badSubMesh.subMeshIndex = 3;
    {
        LogCapture log;
        CombineMeshes(Inputs({Input(nullptr, Moved(0, 0, 0)), badSubMesh, Input(hidden, Moved(0, 0, 0)),
                              Input(good, Moved(0, 0, 0))}),
                      *dest, true, true);
        ASSERT_EQ(log.Entries().size(), 3u);
        EXPECT_EQ(log.Entries()[0].message, "Combine mesh instance 0 is null.");
        EXPECT_EQ(log.Entries()[1].message, "Submesh index 3 is invalid for mesh .");
        EXPECT_EQ(log.Entries()[2].message, "Cannot combine mesh that does not allow access: ");
        EXPECT_EQ(dest->GetVertexCount(), 3u) << "the good input alone";
    }
    {
        LogCapture log;
        CombineMeshes(Inputs({Input(good, Moved(5, 0, 0)), Input(dest, Moved(0, 0, 0))}), *dest, true, true);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Cannot combine into a mesh that is also in the CombineInstances input: ");
        EXPECT_EQ(Positions(*dest)[0], Vector3f(0, 0, 0)) << "dest untouched";
    }
    {
        LogCapture log;
        CombineMeshes(Inputs({Input(good, Moved(0, 0, 0))}), *hidden, true, true);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Cannot combine into mesh that does not allow access: ");
    }
}

TEST_F(MeshCombineTest, MoreVerticesThanSixteenBitIndicesReachAreRefused)
{
    std::vector<Vector3f> positions(40000, Vector3f(0, 0, 0));
    Mesh* big = MakeMesh(positions, {0, 1, 39999});
    big->SetName("Big");
    Mesh* dest = Triangle();
    dest->SetName("Dest");
    LogCapture log;
    CombineMeshes(Inputs({Input(big, Moved(0, 0, 0)), Input(big, Moved(0, 0, 0))}), *dest, true, true);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Cannot combine meshes into Dest: 80000 vertices are more than the 65536 that 16-bit indices reach.");
    EXPECT_EQ(dest->GetVertexCount(), 3u);

    // Static batching's own vertex offsets cannot push indices past 65535 either.
    CombineInstance shifted = Input(big, Moved(0, 0, 0));
    shifted.vertexOffset = 30000;
    Mesh* batch = Triangle();
    LogCapture indexLog;
    CombineMeshIndices(Inputs({shifted}), *batch, false, true);
    ASSERT_EQ(indexLog.Entries().size(), 1u);
    EXPECT_TRUE(Indices(*batch, 0).empty());
}
