// Blend shapes: frames added and read back, their refusals, the sparse storage threshold, the
// checks at load, and their application to vertices by channel weight.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Graphics/Mesh/BlendShapeApplication.h"
#include "Runtime/Graphics/Mesh/BlendShapes.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/ObjectCopy.h"

namespace
{
core::string Name(const char* text)
{
    return core::string(text, kMemTempAlloc);
}

BlendShapeDeltas In(const std::vector<Vector3f>& values)
{
    return BlendShapeDeltas{values.data(), static_cast<std::uint32_t>(values.size())};
}
BlendShapeDeltasOut Out(std::vector<Vector3f>& values)
{
    return BlendShapeDeltasOut{values.data(), static_cast<std::uint32_t>(values.size())};
}
constexpr BlendShapeDeltas kNone = {nullptr, 0};
constexpr BlendShapeDeltasOut kNoneOut = {nullptr, 0};

class BlendShapeTest : public MeshTest
{
protected:
    Mesh* MakeThreeVertexMesh() { return MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}); }
};
} // namespace

TEST_F(BlendShapeTest, FramesJoinTheLastChannelOrStartANewOneAndReadBackWhole)
{
    Mesh* mesh = MakeThreeVertexMesh();
    const std::vector<Vector3f> half = {{0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    const std::vector<Vector3f> full = {{0, 0, 2}, {0, 0, 0}, {0, 3, 0}};
    const std::vector<Vector3f> normals = {{0, 0, 0}, {0, 0.001f, 0}, {0, 0, 0}};
    EXPECT_EQ(AddBlendShape(*mesh, Name("smile"), In(half), kNone, kNone, 50), nullptr);
    EXPECT_EQ(AddBlendShape(*mesh, Name("smile"), In(full), In(normals), kNone, 100), nullptr);
    EXPECT_EQ(AddBlendShape(*mesh, Name("Smile"), In(half), kNone, kNone, 1), nullptr) << "names compare exactly";

    const BlendShapeData& shapes = mesh->GetBlendShapeData();
    ASSERT_EQ(shapes.channels.size(), 2u);
    EXPECT_EQ(shapes.channels[0].frameIndex, 0);
    EXPECT_EQ(shapes.channels[0].frameCount, 2);
    EXPECT_EQ(shapes.channels[1].frameIndex, 2);
    EXPECT_EQ(shapes.channels[0].nameHash, 0x028A030Fu) << "zlib's crc32 of the name";
    EXPECT_EQ(shapes.channels[1].nameHash, 0xC34B2C0Bu);
    EXPECT_EQ(shapes.GetChannelIndexByHash(0xC34B2C0Bu), 1);
    EXPECT_EQ(shapes.GetChannelIndex("Smile"), 1);
    EXPECT_EQ(shapes.GetChannelIndex("frown"), -1);
    EXPECT_STREQ(shapes.GetChannelName(-1), "");
    EXPECT_EQ(shapes.fullWeights.size(), 3u);
    EXPECT_EQ(shapes.shapes[0].vertexCount, 1u) << "only vertices that move are kept";
    EXPECT_EQ(shapes.shapes[1].vertexCount, 3u) << "a normal offset of 0.001 moves vertex 1";
    EXPECT_TRUE(shapes.shapes[1].hasNormals);
    EXPECT_FALSE(shapes.shapes[1].hasTangents);

    std::vector<Vector3f> vertices(3, Vector3f(9, 9, 9)), normalsBack(3, Vector3f(9, 9, 9)),
        tangentsBack(3, Vector3f(9, 9, 9));
    EXPECT_EQ(GetBlendShapeFrameVertices(*mesh, 0, 1, Out(vertices), Out(normalsBack), Out(tangentsBack)), nullptr);
    EXPECT_EQ(vertices, full);
    EXPECT_EQ(normalsBack, normals);
    EXPECT_EQ(tangentsBack, std::vector<Vector3f>(3, Vector3f(0, 0, 0))) << "a frame without tangents gives zeros";
    EXPECT_EQ(GetBlendShapeFrameVertices(*mesh, 0, 0, Out(vertices), kNoneOut, kNoneOut), nullptr);
    EXPECT_EQ(vertices, half);
}

TEST_F(BlendShapeTest, RefusedFramesLeaveTheShapesAsTheyWere)
{
    Mesh* mesh = MakeThreeVertexMesh();
    const std::vector<Vector3f> delta = {{0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    const std::vector<Vector3f> tiny = {{0, 0, 1e-6f}, {1e-6f, 0, 0}, {0, 0, 0}};
    const std::vector<Vector3f> shortArray = {{0, 0, 1}};
    ASSERT_EQ(AddBlendShape(*mesh, Name("a"), In(delta), kNone, kNone, 0.5f), nullptr);
    ASSERT_EQ(AddBlendShape(*mesh, Name("b"), In(tiny), In(tiny), In(tiny), 1), nullptr);
    EXPECT_EQ(mesh->GetBlendShapeData().shapes[1].vertexCount, 0u) << "lengths of 1e-6 do not move";

    const struct
    {
        const char* name;
        std::vector<Vector3f> vertices;
        BlendShapeDeltas normals;
        float weight;
        const char* error;
    } cases[] = {
        {"b", shortArray, kNone, 2, "AddBlendShape() input arrays size must match mesh vertex count"},
        {"b", delta, In(shortArray), 2, "AddBlendShape() input arrays size must match mesh vertex count"},
        {"a", delta, kNone, 5, "Blend shape name already exists"},
        {"b", delta, kNone, 1, "Blend shape frame weight must be greather than previous frame weight"},
        {"b", delta, kNone, 0.5f, "Blend shape frame weight must be greather than previous frame weight"},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(AddBlendShape(*mesh, Name(c.name), In(c.vertices), c.normals, kNone, c.weight), c.error)
            << c.name << " " << c.weight;
        EXPECT_EQ(mesh->GetBlendShapeData().shapes.size(), 2u);
        EXPECT_EQ(mesh->GetBlendShapeData().vertices.size(), 1u);
    }
    EXPECT_EQ(AddBlendShape(*mesh, Name("b"), In(delta), kNone, kNone, std::numeric_limits<float>::quiet_NaN()),
              nullptr)
        << "a NaN weight is not compared";

    std::vector<Vector3f> out(3), shortOut(1);
    EXPECT_STREQ(GetBlendShapeFrameVertices(*mesh, 2, 0, Out(out), kNoneOut, kNoneOut), "Blend shape index out of range.");
    EXPECT_STREQ(GetBlendShapeFrameVertices(*mesh, -1, 0, Out(out), kNoneOut, kNoneOut),
                 "Blend shape index out of range.");
    EXPECT_STREQ(GetBlendShapeFrameVertices(*mesh, 0, 1, Out(out), kNoneOut, kNoneOut),
                 "Blend shape frame index out of range.");
    EXPECT_STREQ(GetBlendShapeFrameVertices(*mesh, 0, 0, Out(shortOut), kNoneOut, kNoneOut),
                 "GetBlendShapeFrameVertices() output arrays size must match mesh vertex count");
}

TEST_F(BlendShapeTest, LoadedShapesThatPointOutsideTheMeshAreDropped)
{
    Mesh* mesh = MakeThreeVertexMesh();
    const std::vector<Vector3f> delta = {{0, 0, 1}, {0, 0, 0}, {0, 2, 0}};
    ASSERT_EQ(AddBlendShape(*mesh, Name("a"), In(delta), kNone, kNone, 1), nullptr);
    const struct
    {
        const char* what;
        void (*spoil)(BlendShapeData&);
    } cases[] = {
        {"vertex index", [](BlendShapeData& s) { s.vertices[1].index = 3; }},
        {"frame range", [](BlendShapeData& s) { s.shapes[0].vertexCount = 3; }},
        {"channel range", [](BlendShapeData& s) { s.channels[0].frameCount = 2; }},
        {"weights", [](BlendShapeData& s) { s.fullWeights.push_back(2); }},
    };
    for (const auto& c : cases)
    {
        Mesh* source = MakeThreeVertexMesh();
        ASSERT_EQ(AddBlendShape(*source, Name("a"), In(delta), kNone, kNone, 1), nullptr);
        c.spoil(source->GetWritableBlendShapeData());
        dynamic_array<std::uint8_t> stream(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*source, stream, 0));
        Mesh* loaded = Make<Mesh>();
        LogCapture log;
        ASSERT_TRUE(ReadObjectFromVector(*loaded, stream, 0));
        EXPECT_TRUE(loaded->GetBlendShapeData().channels.empty()) << c.what;
        EXPECT_TRUE(loaded->GetBlendShapeData().vertices.empty()) << c.what;
        ASSERT_EQ(log.Entries().size(), 1u) << c.what;
        EXPECT_NE(log.Entries()[0].message.find("blend shapes are inconsistent"), std::string::npos);
    }
    // The sound shapes load whole.
    dynamic_array<std::uint8_t> stream(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*mesh, stream, 0));
    Mesh* loaded = Make<Mesh>();
    ASSERT_TRUE(ReadObjectFromVector(*loaded, stream, 0));
    EXPECT_EQ(loaded->GetBlendShapeData().vertices.size(), 2u);
}

namespace
{
// One Float x3 position per vertex plus a normal and a tangent, 40 bytes a vertex.
struct DeformVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};

BlendShapeApplyInput MakeInput(const std::vector<DeformVertex>& source, const BlendShapeData& shapes,
                               const std::vector<float>& weights)
{
    return BlendShapeApplyInput{reinterpret_cast<const std::uint8_t*>(source.data()),
                                sizeof(DeformVertex),
                                12,
                                24,
                                true,
                                true,
                                static_cast<std::uint32_t>(source.size()),
                                weights.data(),
                                static_cast<std::uint32_t>(weights.size()),
                                &shapes};
}
} // namespace

TEST_F(BlendShapeTest, ChannelWeightsBlendBetweenAndBeyondFramesAsAScalarReference)
{
    Mesh* mesh = MakeThreeVertexMesh();
    const std::vector<Vector3f> first = {{0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    const std::vector<Vector3f> second = {{0, 0, 3}, {2, 0, 0}, {0, 0, 0}};
    const std::vector<Vector3f> normals = {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    ASSERT_EQ(AddBlendShape(*mesh, Name("two"), In(first), In(normals), kNone, 50), nullptr);
    ASSERT_EQ(AddBlendShape(*mesh, Name("two"), In(second), kNone, kNone, 100), nullptr);
    const std::vector<DeformVertex> source(3, DeformVertex{{1, 1, 1}, {0, 0, 1}, {1, 0, 0, -1}});

    // Frame factors of weights 25, 75, 100 and 130 over frames at 50 and 100: the scalar rule.
    const struct
    {
        float weight;
        float firstFactor;
        float secondFactor;
    } cases[] = {{25, 0.5f, 0}, {75, 0.5f, 0.5f}, {100, 0, 1}, {130, 0, 1}, {0.00005f, 0, 0}};
    for (const auto& c : cases)
    {
        const std::vector<float> weights = {c.weight};
        std::vector<DeformVertex> out(3);
        ApplyBlendShapes(MakeInput(source, mesh->GetBlendShapeData(), weights), reinterpret_cast<std::uint8_t*>(out.data()));
        for (int v = 0; v < 3; ++v)
        {
            const float expected[3] = {1 + first[v].x * c.firstFactor + second[v].x * c.secondFactor,
                                       1 + first[v].y * c.firstFactor + second[v].y * c.secondFactor,
                                       1 + first[v].z * c.firstFactor + second[v].z * c.secondFactor};
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(out[v].position[k], expected[k]) << "weight " << c.weight << " vertex " << v;
        }
        EXPECT_FLOAT_EQ(out[0].normal[1], normals[0].y * c.firstFactor) << "weight " << c.weight;
        EXPECT_EQ(out[0].tangent[3], -1.0f) << "the tangent's w is copied";
    }
}

TEST_F(BlendShapeTest, OneFrameScalesUpToItsWeightAndTangentsNeedNormals)
{
    Mesh* mesh = MakeThreeVertexMesh();
    const std::vector<Vector3f> delta = {{0, 0, 2}, {0, 0, 0}, {0, 0, 0}};
    const std::vector<Vector3f> tangents = {{4, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    ASSERT_EQ(AddBlendShape(*mesh, Name("one"), In(delta), kNone, In(tangents), 100), nullptr);
    const std::vector<DeformVertex> source(3, DeformVertex{{0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}});
    for (const auto& [weight, factor] : std::vector<std::pair<float, float>>{{50, 0.5f}, {150, 1.0f}})
    {
        const std::vector<float> weights = {weight};
        std::vector<DeformVertex> out(3);
        ApplyBlendShapes(MakeInput(source, mesh->GetBlendShapeData(), weights), reinterpret_cast<std::uint8_t*>(out.data()));
        EXPECT_FLOAT_EQ(out[0].position[2], 2 * factor);
        EXPECT_EQ(out[0].tangent[0], 0.0f) << "a frame without normals moves positions only";
    }
}

TEST_F(BlendShapeTest, FramesOfEqualWeightNeverDivideByZero)
{
    Mesh* mesh = MakeThreeVertexMesh();
    const std::vector<Vector3f> a = {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const std::vector<Vector3f> b = {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    ASSERT_EQ(AddBlendShape(*mesh, Name("flat"), In(a), kNone, kNone, 40), nullptr);
    ASSERT_EQ(AddBlendShape(*mesh, Name("flat"), In(b), kNone, kNone, 60), nullptr);
    // As loaded data may have them: two frames at the same weight.
    mesh->GetWritableBlendShapeData().fullWeights[1] = 40;
    const std::vector<DeformVertex> source(3, DeformVertex{{0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}});
    const std::vector<float> weights = {40};
    std::vector<DeformVertex> out(3);
    ApplyBlendShapes(MakeInput(source, mesh->GetBlendShapeData(), weights), reinterpret_cast<std::uint8_t*>(out.data()));
    EXPECT_EQ(out[0].position[0], 0.0f);
    EXPECT_EQ(out[0].position[1], 1.0f) << "the later frame applies in full";
}

TEST_F(BlendShapeTest, FourChosenVerticesTakeTheirOffsetsInStructureOfArrays)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 2}}, {0, 1, 2});
    const std::vector<Vector3f> delta = {{0, 0, 0}, {1, 2, 3}, {0, 0, 0}, {4, 5, 6}, {0, 0, 0}};
    ASSERT_EQ(AddBlendShape(*mesh, Name("s"), In(delta), In(delta), kNone, 100), nullptr);
    const std::vector<DeformVertex> source(5);
    const std::vector<float> weights = {50};
    const std::uint32_t chosen[4] = {3, 0, 1, 4};
    float positions[12] = {};
    float normals[12] = {};
    ApplyBlendShapesToVertices(MakeInput(source, mesh->GetBlendShapeData(), weights), chosen, positions, normals);
    const float expected[12] = {2, 0, 0.5f, 0, 2.5f, 0, 1, 0, 3, 0, 1.5f, 0};
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(positions[i], expected[i]) << i;
        EXPECT_EQ(normals[i], expected[i]) << i;
    }
}
