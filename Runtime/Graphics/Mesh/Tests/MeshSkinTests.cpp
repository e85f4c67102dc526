// Bone weights: the skinned stream layout, the two-bone and one-bone forms, the bone index check
// and its cache, and the bone-weight device buffers.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
BoneWeights4 Weights(float a, float b, float c, float d, std::int32_t i0, std::int32_t i1 = 0)
{
    return BoneWeights4{{a, b, c, d}, {i0, i1, 0, 0}};
}
} // namespace

TEST_F(MeshTest, BoneWeightsMoveChannelsToTheSkinnedLayoutAndKeepTheirValues)
{
    Mesh* mesh = MakeMesh({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const std::vector<Vector3f> normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    const std::uint8_t colors[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const float uv[6] = {0.5f, 0.25f, 1, 2, 3, 4};
    ASSERT_TRUE(mesh->SetNormals(normals.data(), 3));
    ASSERT_TRUE(mesh->SetColors32(colors, 3));
    ASSERT_TRUE(mesh->SetUv(0, uv, 2, 3));
    ASSERT_EQ(mesh->GetVertexData().GetStreamIndex(kShaderChannelColor), 0);

    const BoneWeights4 skin[3] = {Weights(1, 0, 0, 0, 0), Weights(0.5f, 0.5f, 0, 0, 0, 1), Weights(1, 0, 0, 0, 1)};
    s_Messages.clear();
    MeshUserProbe* user = Make<MeshUserProbe>();
    user->Use(*mesh);
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    EXPECT_EQ(MessagesTo(user), std::vector<std::string>{"OnDidModifyMesh"});
    const VertexData& data = mesh->GetVertexData();
    EXPECT_EQ(data.GetStream(0).channelMask, 0x03u);
    EXPECT_EQ(data.GetStream(1).channelMask, 0x0Cu);
    Vector3f positions[3];
    ASSERT_TRUE(mesh->GetVertices(positions));
    EXPECT_EQ(positions[2].x, 7.0f);
    std::uint8_t colorsBack[12];
    ASSERT_TRUE(mesh->GetColors32(colorsBack));
    EXPECT_EQ(std::memcmp(colorsBack, colors, 12), 0);
    float uvBack[6];
    ASSERT_TRUE(mesh->GetUv(0, uvBack, 2));
    EXPECT_EQ(uvBack[5], 4.0f);

    LogCapture log;
    EXPECT_FALSE(mesh->SetBoneWeights(skin, 2));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Mesh.boneWeights is out of bounds. The supplied array needs to be the "
                                        "same size as the Mesh.vertices array.");
    EXPECT_EQ(mesh->GetMeshData().m_Skin.size(), 3u) << "a refused set keeps the skin";
}

TEST_F(MeshTest, TwoAndOneBoneFormsDeriveFromTheSkin)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(mesh->GetBoneWeights(4), nullptr);
    const BoneWeights4 skin[3] = {Weights(0.6f, 0.2f, 0.2f, 0, 3, 5), Weights(0, 0, 0.5f, 0.5f, 2, 4),
                                  Weights(1, 0, 0, 0, 7)};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    const BoneWeights4* four = static_cast<const BoneWeights4*>(mesh->GetBoneWeights(4));
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four[0].weight[0], 0.6f);
    const BoneWeights2* two = static_cast<const BoneWeights2*>(mesh->GetBoneWeights(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    EXPECT_EQ(two[0].boneIndex[1], 5);
    // Both leading weights 0: the vertex follows its first bone instead of dividing by zero.
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    const std::int32_t* one = static_cast<const std::int32_t*>(mesh->GetBoneWeights(1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[0], 3);
    EXPECT_EQ(one[2], 7);
    EXPECT_EQ(mesh->GetBoneWeights(3), nullptr);

    EXPECT_TRUE(mesh->VerifyBoneIndices(8));
    EXPECT_FALSE(mesh->VerifyBoneIndices(7));
    const BoneWeights4 negative[3] = {Weights(1, 0, 0, 0, -1), Weights(1, 0, 0, 0, 0), Weights(1, 0, 0, 0, 0)};
    ASSERT_TRUE(mesh->SetBoneWeights(negative, 3));
    EXPECT_FALSE(mesh->VerifyBoneIndices(100));
    EXPECT_FALSE(mesh->VerifyBoneIndices(100)) << "the negative index stays remembered";
    ASSERT_TRUE(mesh->SetBoneWeights(nullptr, 0));
    EXPECT_TRUE(mesh->VerifyBoneIndices(1));
    EXPECT_FALSE(mesh->VerifyBoneIndices(0));
}

TEST_F(MeshTest, BoneWeightBuffersCopyTheWeightsUntilTheNextUpload)
{
    NullGfxDevice device;
    SetCurrentThreadGfxDevice(&device);
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    EXPECT_EQ(mesh->GetBoneWeightsBuffer(4), nullptr) << "no skin";
    const BoneWeights4 skin[3] = {Weights(1, 0, 0, 0, 0), Weights(1, 0, 0, 0, 1), Weights(1, 0, 0, 0, 2)};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    GfxBuffer* four = mesh->GetBoneWeightsBuffer(4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->GetSize(), 3u * 32);
    EXPECT_EQ(mesh->GetBoneWeightsBuffer(4), four);
    GfxBuffer* two = mesh->GetBoneWeightsBuffer(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetSize(), 3u * 16);
    EXPECT_EQ(mesh->GetBoneWeightsBuffer(1)->GetSize(), 3u * 4);
    const int live = device.GetLiveBufferCount();
    mesh->SetVertices(std::vector<Vector3f>(3, Vector3f(1, 1, 1)).data(), 3);
    ASSERT_TRUE(mesh->UploadMeshData());
    EXPECT_EQ(device.GetLiveBufferCount(), live - 3) << "an upload drops the three weight buffers";
    Destroy(mesh);
    EXPECT_EQ(device.GetLiveBufferCount(), 0);
    SetCurrentThreadGfxDevice(nullptr);
}
