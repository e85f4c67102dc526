// The strip writer of lines: exactly the reserved vertex count for corners, caps and loops, plain
// pairs and miters at joints (finite on hairpins, at most four half-widths on sharp turns), round
// corners whose inner side stays at the miter point, half-circle caps, and the texture modes' u.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Renderers/LineGeometry.h"
#include "Runtime/Renderers/LineParameters.h"

namespace
{
struct StripVertex
{
    Vector3f position;
    float u, v;
};

// Builds the line in a space where the camera looks down -Z from the origin (identity matrices),
// into a buffer one vertex longer than reserved, and checks that the spare vertex stays untouched.
std::vector<StripVertex> Build(LineParameters& parameters, std::vector<Vector3f> points, bool loop)
{
    const std::uint64_t count = CalculateLineVertexCount(points.size(), parameters.numCornerVertices,
                                                         parameters.numCapVertices, loop);
    std::vector<std::uint8_t> bytes((count + 1) * kLineVertexStride, 0xAB);
    Matrix4x4f identity;
    identity.SetIdentity();
    BuildLineGeometry(bytes.data(), &parameters, identity, identity, points.data(),
                      static_cast<std::int32_t>(points.size() + (loop ? 1 : 0)), loop);
    for (std::size_t i = count * kLineVertexStride; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], 0xAB) << "written past the reserved vertices";
    std::vector<StripVertex> vertices(count);
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const std::uint8_t* at = bytes.data() + i * kLineVertexStride;
        std::memcpy(&vertices[i].position, at, 12);
        std::memcpy(&vertices[i].u, at + 16, 4);
        std::memcpy(&vertices[i].v, at + 20, 4);
    }
    return vertices;
}

bool Near(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    return Magnitude(a - b) <= tolerance;
}

class LineBuilderTest : public testing::Test
{
protected:
    LineParameters m_Parameters{kMemTempAlloc};
};

TEST_F(LineBuilderTest, APlainLineIsOnePairAPointAcrossTheLine)
{
    m_Parameters.widthMultiplier = 0.5f;
    const std::vector<StripVertex> strip = Build(m_Parameters, {{-1, 0, -5}, {1, 0, -5}}, false);
    ASSERT_EQ(strip.size(), 4u);
    const Vector3f expected[4] = {{-1, -0.25f, -5}, {-1, 0.25f, -5}, {1, -0.25f, -5}, {1, 0.25f, -5}};
    const float v[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(Near(strip[i].position, expected[i])) << "vertex " << i;
        EXPECT_EQ(strip[i].v, v[i]);
    }
    EXPECT_EQ(strip[0].u, 0.0f);
    EXPECT_EQ(strip[2].u, 1.0f);
}

TEST_F(LineBuilderTest, JointsGetMitersThatStayFiniteAndShort)
{
    // Straight: the middle pair is the plain pair.
    std::vector<StripVertex> strip = Build(m_Parameters, {{-1, 0, -5}, {0, 0, -5}, {1, 0, -5}}, false);
    ASSERT_EQ(strip.size(), 6u);
    EXPECT_TRUE(Near(strip[2].position, Vector3f(0, -0.5f, -5)));
    EXPECT_TRUE(Near(strip[3].position, Vector3f(0, 0.5f, -5)));

    // A right angle: the joint's vertices sit on the diagonal, sqrt(2) half-widths out.
    strip = Build(m_Parameters, {{-2, 0, -5}, {0, 0, -5}, {0, 2, -5}}, false);
    ASSERT_EQ(strip.size(), 6u);
    for (int i = 2; i < 4; ++i)
    {
        const Vector3f offset = strip[i].position - Vector3f(0, 0, -5);
        EXPECT_NEAR(Magnitude(offset), 0.5f * std::sqrt(2.0f), 1e-4f) << "vertex " << i;
        EXPECT_NEAR(std::fabs(offset.x), std::fabs(offset.y), 1e-4f);
    }

    // A hairpin and a very sharp turn: finite, at most four half-widths from the joint.
    for (const Vector3f& back : {Vector3f(-2, 0, -5), Vector3f(-2, 0.05f, -5)})
    {
        strip = Build(m_Parameters, {{-2, 0, -5}, {0, 0, -5}, back}, false);
        for (int i = 2; i < 4; ++i)
        {
            const float reach = Magnitude(strip[i].position - Vector3f(0, 0, -5));
            EXPECT_TRUE(std::isfinite(reach));
            EXPECT_LE(reach, 4.0f * 0.5f + 1e-4f) << "vertex " << i;
        }
    }
}

TEST_F(LineBuilderTest, RoundCornersKeepTheInnerSideAtTheMiterAndSweepTheOuterSide)
{
    m_Parameters.numCornerVertices = 4;
    const std::vector<StripVertex> strip = Build(m_Parameters, {{-2, 0, -5}, {0, 0, -5}, {0, 2, -5}}, false);
    ASSERT_EQ(strip.size(), 2u * 3 + 2u * 4);
    // The corner's five pairs follow the first point's pair: one vertex of each stays at the inner
    // miter point, the other lies one full width from it.
    const Vector3f inner = strip[2].v == 0.0f ? strip[2].position : strip[3].position;
    for (int pair = 0; pair < 5; ++pair)
    {
        const StripVertex& a = strip[2 + 2 * pair];
        const StripVertex& b = strip[3 + 2 * pair];
        const bool aInner = Near(a.position, inner);
        EXPECT_TRUE(aInner || Near(b.position, inner)) << "pair " << pair;
        EXPECT_NEAR(Magnitude(a.position - b.position), 1.0f, 1e-4f) << "pair " << pair;
    }
    EXPECT_NEAR(Magnitude(inner - Vector3f(0, 0, -5)), 0.5f * std::sqrt(2.0f), 1e-4f);
}

TEST_F(LineBuilderTest, CapsAreHalfCirclesAroundTheEnds)
{
    m_Parameters.numCapVertices = 1;
    const std::vector<StripVertex> strip = Build(m_Parameters, {{-1, 0, -5}, {1, 0, -5}}, false);
    ASSERT_EQ(strip.size(), 16u);
    // The start cap: three pairs of a rim vertex half a width from the end point and the end point.
    const float rimV[3] = {0.0f, 0.5f, 1.0f};
    for (int pair = 0; pair < 3; ++pair)
    {
        const StripVertex& rim = strip[2 * pair];
        const StripVertex& centre = strip[2 * pair + 1];
        EXPECT_TRUE(Near(centre.position, Vector3f(-1, 0, -5))) << "pair " << pair;
        EXPECT_EQ(centre.v, 0.5f);
        EXPECT_NEAR(Magnitude(rim.position - Vector3f(-1, 0, -5)), 0.5f, 1e-4f);
        EXPECT_EQ(rim.v, rimV[pair]);
        EXPECT_LE(rim.position.x, -1.0f + 1e-4f) << "the start cap bulges outwards";
    }
    // The end cap, after the last point's pair, bulges the other way.
    for (int i = 10; i < 16; ++i)
        EXPECT_GE(strip[i].position.x, 1.0f - 1e-4f) << "vertex " << i;
}

TEST_F(LineBuilderTest, LoopsCloseThroughTheirFirstCorner)
{
    m_Parameters.numCornerVertices = 2;
    const std::vector<StripVertex> strip = Build(m_Parameters, {{0, 0, -5}, {2, 0, -5}, {1, 2, -5}}, true);
    ASSERT_EQ(strip.size(), 24u);
    // The first and the last corner fans are the same.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Near(strip[i].position, strip[18 + i].position)) << "vertex " << i;
}

TEST_F(LineBuilderTest, TextureModesSpreadU)
{
    const std::vector<Vector3f> points = {{0, 0, -5}, {1, 0, -5}, {2, 0, -5}, {6, 0, -5}, {10, 0, -5}};
    struct Case
    {
        int mode;
        float u[5];
    };
    const Case cases[] = {
        {0, {0.0f, 0.1f, 0.2f, 0.6f, 1.0f}},
        {1, {0.0f, 1.0f, 2.0f, 6.0f, 10.0f}},
        {2, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {3, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}},
    };
    for (const Case& c : cases)
    {
        m_Parameters.textureMode = c.mode;
        const std::vector<StripVertex> strip = Build(m_Parameters, points, false);
        ASSERT_EQ(strip.size(), 10u);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_NEAR(strip[2 * i].u, c.u[i], 1e-5f) << "mode " << c.mode << " point " << i;
            EXPECT_EQ(strip[2 * i + 1].u, strip[2 * i].u);
        }
    }
}

TEST_F(LineBuilderTest, EqualPointsGiveAFlatRibbonAcrossThePoint)
{
    const std::vector<StripVertex> strip = Build(m_Parameters, {{1, 1, -5}, {1, 1, -5}}, false);
    ASSERT_EQ(strip.size(), 4u);
    for (const StripVertex& vertex : strip)
    {
        EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y));
        EXPECT_NEAR(Magnitude(vertex.position - Vector3f(1, 1, -5)), 0.5f, 1e-4f);
    }
}
} // namespace
