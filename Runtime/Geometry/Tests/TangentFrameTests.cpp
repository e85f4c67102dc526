#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Geometry/TangentFrames.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr float kTolerance = 1e-5f;

void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// A unit quad in the xy plane as two triangles, texture coordinates chosen per vertex.
const Vector3f kQuadPositions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0),
                                    Vector3f(0, 1, 0)};
const uint32_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

struct MappingCase
{
    const char* name;
    Vector2f uvs[4];
    Vector3f tangent;
    Vector3f bitangent;
    float w;
};

const MappingCase kMappings[] = {
    {"u along +x, v along +y", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 0, 0}, {0, 1, 0}, 1.0f},
    {"u mirrored along -x", {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {-1, 0, 0}, {0, 1, 0}, -1.0f},
    {"u along +y, v along -x", {{0, 1}, {0, 0}, {1, 0}, {1, 1}}, {0, 1, 0}, {-1, 0, 0}, 1.0f},
    {"v mirrored along -y", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {1, 0, 0}, {0, -1, 0}, -1.0f},
};

TEST(TangentFrames, AccumulatedQuadGivesUnitTangentAndHandedness)
{
    const Vector3f normal(0, 0, 1);
    for (const MappingCase& c : kMappings)
    {
        SCOPED_TRACE(c.name);
        TangentAccumulator accumulators[4] = {};
        for (int tri = 0; tri < 2; ++tri)
        {
            const uint32_t* idx = kQuadIndices + tri * 3;
            TriangleTangentContribution contribution;
            CalculateTriangleTangentContribution(kQuadPositions[idx[0]], kQuadPositions[idx[1]],
                                                 kQuadPositions[idx[2]], c.uvs[idx[0]], c.uvs[idx[1]],
                                                 c.uvs[idx[2]], contribution);
            for (int k = 0; k < 3; ++k)
            {
                accumulators[idx[k]].tangent += contribution.corner[k].tangent;
                accumulators[idx[k]].bitangent += contribution.corner[k].bitangent;
            }
        }
        for (int v = 0; v < 4; ++v)
        {
            Vector4f tangent;
            OrthonormalizeTangentFrame(accumulators[v], normal, tangent);
            ExpectNear(Vector3f(tangent.x, tangent.y, tangent.z), c.tangent);
            EXPECT_EQ(tangent.w, c.w);
        }

        std::vector<TangentFrame> frames(4);
        const Vector3f normals[4] = {normal, normal, normal, normal};
        ASSERT_TRUE(
            CalculateTangentFrames(kQuadPositions, c.uvs, normals, frames.data(), 4, kQuadIndices, 2));
        for (const TangentFrame& frame : frames)
        {
            ExpectNear(frame.tangent, c.tangent);
            ExpectNear(frame.bitangent, c.bitangent);
            ExpectNear(frame.normal, normal);
        }
    }
}

TEST(TangentFrames, ContributionIsWeightedByTextureAreaAndCornerAngle)
{
    // Right angle at corner 0, 45 degrees at the others; texture space twice the size (det = 4).
    TriangleTangentContribution c;
    CalculateTriangleTangentContribution(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                         Vector2f(0, 0), Vector2f(2, 0), Vector2f(0, 2), c);
    const double pi = 3.14159265358979323846;
    const double angles[3] = {pi / 2, pi / 4, pi / 4};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(c.corner[k].tangent.x, 4.0 * angles[k], 1e-9);
        EXPECT_NEAR(c.corner[k].tangent.y, 0.0, 1e-9);
        EXPECT_NEAR(c.corner[k].bitangent.y, 4.0 * angles[k], 1e-9);
        EXPECT_NEAR(c.corner[k].bitangent.x, 0.0, 1e-9);
    }
}

TEST(TangentFrames, EqualTextureCoordinatesContributeNothing)
{
    TriangleTangentContribution c;
    CalculateTriangleTangentContribution(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                         Vector2f(3, 3), Vector2f(3, 3), Vector2f(3, 3), c);
    for (const TangentAccumulator& corner : c.corner)
    {
        EXPECT_EQ(Magnitude(corner.tangent), 0.0);
        EXPECT_EQ(Magnitude(corner.bitangent), 0.0);
    }

    // The mesh routine skips it too: the vertices take the no-triangle frame.
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const Vector2f uvs[3] = {Vector2f(3, 3), Vector2f(3, 3), Vector2f(3, 3)};
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    const uint32_t indices[3] = {0, 1, 2};
    TangentFrame frames[3];
    ASSERT_TRUE(CalculateTangentFrames(positions, uvs, normals, frames, 3, indices, 1));
    for (const TangentFrame& frame : frames)
    {
        ExpectNear(frame.bitangent, Vector3f(0, 1, 0));
        ExpectNear(frame.tangent, Vector3f(1, 0, 0));
    }
}

TEST(TangentFrames, DegenerateAccumulationFallsBackToTheLeastAlignedAxes)
{
    struct Case
    {
        Vector3f normal;
        Vector3f tangent;
        float w;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 1), Vector3f(1, 0, 0), 1.0f},  // x seeds the tangent, y the bitangent
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0), 1.0f},  // y (tie with z prefers y), then z
        {Vector3f(0, 1, 0), Vector3f(1, 0, 0), -1.0f}, // x, then z: cross(y, x) = -z
    };
    for (const Case& c : cases)
    {
        // The accumulated tangent lies along the normal: nothing is left after projection.
        TangentAccumulator acc;
        acc.tangent = Vector3d(c.normal) * 5.0;
        acc.bitangent = Vector3d(0, 0, 0);
        Vector4f tangent;
        OrthonormalizeTangentFrame(acc, c.normal, tangent);
        ExpectNear(Vector3f(tangent.x, tangent.y, tangent.z), c.tangent);
        EXPECT_EQ(tangent.w, c.w);
    }
}

TEST(TangentFrames, OrthonormalizationRemovesTheNormalComponent)
{
    const float s = std::sqrt(0.5f);
    const Vector3f normal(0, s, s);
    TangentAccumulator acc;
    acc.tangent = Vector3d(2.0, 1.0, 1.0);
    acc.bitangent = Vector3d(0.0, -3.0, 3.0);
    Vector4f out;
    OrthonormalizeTangentFrame(acc, normal, out);
    // (2, 1, 1) loses its part along the normal: (2, 0, 0).
    ExpectNear(Vector3f(out.x, out.y, out.z), Vector3f(1, 0, 0));
    // cross(normal, x) = (0, s, -s) points against the bitangent (0, -s, s).
    EXPECT_EQ(out.w, -1.0f);
}

TEST(TangentFrames, WithoutTrianglesEveryVertexTakesTheDefaultFrame)
{
    const Vector3f positions[2] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    const Vector2f uvs[2] = {Vector2f(0, 0), Vector2f(1, 0)};
    const Vector3f normals[2] = {Vector3f(0, 0, 1), Vector3f(1, 0, 0)};
    TangentFrame frames[2];
    ASSERT_TRUE(CalculateTangentFrames(positions, uvs, normals, frames, 2, nullptr, 0));
    ExpectNear(frames[0].bitangent, Vector3f(0, 1, 0));
    ExpectNear(frames[0].tangent, Vector3f(1, 0, 0));  // cross(y, z)
    ExpectNear(frames[1].tangent, Vector3f(0, 0, -1)); // cross(y, x)
    ExpectNear(frames[1].normal, Vector3f(1, 0, 0));
}

TEST(TangentFrames, IndicesBeyondTheVerticesAreSkippedAndReported)
{
    LogCapture capture;
    const Vector3f normal(0, 0, 1);
    const Vector3f normals[4] = {normal, normal, normal, normal};
    const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 400};
    TangentFrame frames[4];
    EXPECT_FALSE(CalculateTangentFrames(kQuadPositions, uvs, normals, frames, 4, indices, 2));
    ExpectNear(frames[1].tangent, Vector3f(1, 0, 0));
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("beyond the 4 given"), std::string::npos);
}
} // namespace
