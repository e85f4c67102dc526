// Single-channel layout changes, the float view of a channel, the highest texture-coordinate set,
// and the per-bone bounds skinned renderers read.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

TEST_F(MeshTest, AddRemoveAndReformatOneChannelKeepTheOthersAndAnnounceNothing)
{
    Mesh* mesh = MakeMesh({{1, 2, 3}, {4, 5, 6}});
    const std::vector<Vector3f> normals = {{0, 0, 1}, {0, -1, 0}};
    ASSERT_TRUE(mesh->SetNormals(normals.data(), 2));
    MeshUserProbe* user = Make<MeshUserProbe>();
    user->Use(*mesh);
    s_Messages.clear();

    ASSERT_TRUE(mesh->AddChannel(kShaderChannelTangent));
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTangent).dimension, 4);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTangent).format, kChannelFormatFloat);

    ASSERT_TRUE(mesh->SetChannelFormat(kShaderChannelNormal, kChannelFormatFloat16, 4));
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelNormal).format, kChannelFormatFloat16);
    Vector3f back[2];
    ASSERT_TRUE(mesh->GetNormals(back));
    EXPECT_EQ(back[1].y, -1.0f) << "the reformat converts the values";

    ASSERT_TRUE(mesh->RemoveChannel(kShaderChannelTangent));
    EXPECT_FALSE(mesh->HasChannel(kShaderChannelTangent));
    Vector3f positions[2];
    ASSERT_TRUE(mesh->GetVertices(positions));
    EXPECT_EQ(positions[1].z, 6.0f);
    EXPECT_TRUE(MessagesTo(user).empty()) << "the callers announce the change";

    EXPECT_FALSE(mesh->AddChannel(8));
    EXPECT_FALSE(mesh->SetChannelFormat(kShaderChannelNormal, kChannelFormatCount, 3));
    EXPECT_FALSE(mesh->SetChannelFormat(kShaderChannelNormal, kChannelFormatFloat, 5));
}

TEST_F(MeshTest, TheChannelIteratorGivesOnlyFloatChannelsOfThreeOrMoreComponents)
{
    Mesh* mesh = MakeMesh({{1, 2, 3}, {4, 5, 6}});
    const float uv[4] = {0, 0, 1, 1};
    ASSERT_TRUE(mesh->SetUv(0, uv, 2, 2));
    ASSERT_TRUE(mesh->AddChannel(kShaderChannelNormal));

    const MeshChannelIterator positions = mesh->GetChannelIterator(kShaderChannelVertex);
    ASSERT_NE(positions.pointer, nullptr);
    EXPECT_EQ(positions.stride, mesh->GetVertexData().GetChannelStride(kShaderChannelVertex));
    EXPECT_EQ(positions.At(1)[2], 6.0f);
    EXPECT_EQ(mesh->GetChannelIterator(kShaderChannelTexCoord0).pointer, nullptr) << "two components";
    ASSERT_TRUE(mesh->SetChannelFormat(kShaderChannelNormal, kChannelFormatFloat16, 4));
    EXPECT_EQ(mesh->GetChannelIterator(kShaderChannelNormal).pointer, nullptr) << "not float";
    EXPECT_EQ(mesh->GetChannelIterator(kShaderChannelTangent).pointer, nullptr) << "absent";
    mesh->GetWritableMeshData().m_VertexData.Deallocate();
    EXPECT_EQ(mesh->GetChannelIterator(kShaderChannelVertex).pointer, nullptr) << "no vertex bytes";
}

TEST_F(MeshTest, TheHighestUvChannelIsLookedForAtOrBelowTheLimit)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}});
    const float uv[2] = {0, 0};
    ASSERT_TRUE(mesh->SetUv(0, uv, 2, 1));
    ASSERT_TRUE(mesh->SetUv(2, uv, 2, 1));
    const struct
    {
        int limit;
        int expected;
    } cases[] = {{2, -1}, {3, 3}, {4, 3}, {5, 5}, {6, 5}, {7, 5}, {100, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(mesh->GetHighestUvChannel(c.limit), c.expected) << "limit " << c.limit;
    Mesh* bare = MakeMesh({{0, 0, 0}});
    EXPECT_EQ(bare->GetHighestUvChannel(6), -1);
}

namespace
{
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}
} // namespace

TEST_F(MeshTest, BoneBoundsHoldTheWeightedPositionsInEachBindPose)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {2, 4, 6}, {-1, -1, -1}});
    const Matrix4x4f poses[3] = {Translation(0, 0, 0), Translation(10, 0, 0), Translation(0, 0, 0)};
    mesh->SetBindposes(poses, 3);
    // Vertex 2 weighs no bone; bone 2 is weighed by no vertex.
    const BoneWeights4 skin[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                  {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                                  {{0, 0, 0, 0}, {0, 1, 2, 2}}};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));

    const dynamic_array<MinMaxAABB>& bounds = mesh->GetCachedBoneBounds();
    ASSERT_EQ(bounds.size(), 3u);
    EXPECT_EQ(bounds[0].m_Min, Vector3f(0, 0, 0));
    EXPECT_EQ(bounds[0].m_Max, Vector3f(2, 4, 6));
    EXPECT_EQ(bounds[1].m_Min, Vector3f(12, 4, 6));
    EXPECT_EQ(bounds[1].m_Max, Vector3f(12, 4, 6));
    EXPECT_TRUE(bounds[2].IsEmpty());
    const MinMaxAABB* first = bounds.data();
    EXPECT_EQ(mesh->GetCachedBoneBounds().data(), first) << "a second request reuses the cache";

    // A blend-shape target widens the box by the two corners of the vertex's own box.
    BlendShapeData& shapes = const_cast<BlendShapeData&>(mesh->GetBlendShapeData());
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 10), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0});
    mesh->ClearSkinningCaches();
    const dynamic_array<MinMaxAABB>& widened = mesh->GetCachedBoneBounds();
    ASSERT_EQ(widened.size(), 3u);
    EXPECT_EQ(widened[0].m_Max, Vector3f(2, 4, 10));
    shapes.vertices.clear();

    // Positions change: the cache goes.
    const Vector3f moved[3] = {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}};
    ASSERT_TRUE(mesh->SetVertices(moved, 3));
    EXPECT_EQ(mesh->GetCachedBoneBounds()[0].m_Max, Vector3f(1, 1, 1));
}

TEST_F(MeshTest, ABoneIndexPastTheBindPosesLeavesTheBoneBoundsEmptyEveryTime)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 1, 1}});
    const Matrix4x4f poses[2] = {Translation(0, 0, 0), Translation(0, 0, 0)};
    mesh->SetBindposes(poses, 2);
    const BoneWeights4 skin[2] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {2, 0, 0, 0}}};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 2));
    LogCapture log;
    EXPECT_TRUE(mesh->GetCachedBoneBounds().empty());
    EXPECT_TRUE(mesh->GetCachedBoneBounds().empty());
    ASSERT_EQ(log.Entries().size(), 2u) << "the check runs again while the cache is empty";
    EXPECT_EQ(log.Entries()[1].message, "Bone index is not within the number of bones.");
    EXPECT_EQ(log.Entries()[1].instanceID, mesh->GetInstanceID());
}

TEST_F(MeshTest, AChannelReformattedKeepsItsValuesWithinTheNewFormatsPrecision)
{
    // Four texture-coordinate components a vertex, converted in place and read back as floats: at
    // most half a step of the normalised formats off (with float rounding on top).
    const struct
    {
        int format;
        float values[8];
        float tolerance;
    } cases[] = {
        {kChannelFormatFloat16, {0.1f, -2.5f, 1000.0f, 0.0f, 3.14159f, -0.001f, 65504.0f, 1.0f}, 1.0f / 1024},
        {kChannelFormatUNorm8, {0.0f, 0.25f, 0.5f, 1.0f, 0.1f, 0.9f, 0.333f, 0.75f}, 0.5f / 255},
        {kChannelFormatSNorm8, {-1.0f, -0.5f, 0.0f, 1.0f, 0.1f, -0.9f, 0.333f, 0.75f}, 0.5f / 127},
        {kChannelFormatFloat, {0.1f, -2.5f, 1e20f, 0.0f, 3.14159f, -0.001f, 65504.0f, 1.0f}, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(GetVertexChannelFormatName(c.format));
        Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 1, 1}});
        ASSERT_TRUE(mesh->SetUv(1, c.values, 4, 2));
        ASSERT_TRUE(mesh->SetChannelFormat(kShaderChannelTexCoord1, c.format, 4));
        const ChannelInfo& info = mesh->GetVertexData().GetChannel(kShaderChannelTexCoord1);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.dimension, 4);
        float back[8];
        ASSERT_TRUE(mesh->GetUv(1, back, 4));
        for (int i = 0; i < 8; ++i)
        {
            // Half floats keep 11 significant bits: the tolerance is relative there.
            const float tolerance = c.format == kChannelFormatFloat16 ? c.tolerance * std::fabs(c.values[i]) + 1e-7f
                                                                      : c.tolerance * 1.0001f;
            EXPECT_NEAR(back[i], c.values[i], tolerance) << "component " << i;
        }
        Vector3f positions[2];
        ASSERT_TRUE(mesh->GetVertices(positions));
        EXPECT_EQ(positions[1], Vector3f(1, 1, 1)) << "the other channels keep their values";
    }
}

TEST_F(MeshTest, RemovingTheLastChannelOfAStreamFreesTheStream)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    ASSERT_TRUE(mesh->SetUv(0, uv, 2, 4));
    // Texture coordinates alone in stream 1.
    const StreamChannelMasks twoStreams = {{1u << kShaderChannelVertex, 1u << kShaderChannelTexCoord0, 0, 0}};
    const std::uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    ASSERT_TRUE(mesh->ResizeVerticesWithFormatsAndLayout(4, channels, channels, mesh->GetVertexData().GetChannelFormats(),
                                                        twoStreams));
    ASSERT_EQ(mesh->GetVertexData().GetStream(1).channelMask, 1u << kShaderChannelTexCoord0);
    ASSERT_EQ(mesh->GetVertexData().GetStream(1).stride, 8);
    float back[8];
    ASSERT_TRUE(mesh->GetUv(0, back, 2));
    EXPECT_EQ(back[7], 1.0f) << "the re-layout kept the values";
    const std::uint64_t before = mesh->GetVertexData().GetDataSize();

    ASSERT_TRUE(mesh->RemoveChannel(kShaderChannelTexCoord0));
    const VertexData& vertices = mesh->GetVertexData();
    EXPECT_EQ(vertices.GetStream(1).channelMask, 0u);
    EXPECT_EQ(vertices.GetStream(1).stride, 0);
    EXPECT_EQ(vertices.GetDataSize(), 4u * 12u) << "only the positions' stream is left";
    EXPECT_LT(vertices.GetDataSize(), before);
    Vector3f positions[4];
    ASSERT_TRUE(mesh->GetVertices(positions));
    EXPECT_EQ(positions[3], Vector3f(1, 1, 0));
}
