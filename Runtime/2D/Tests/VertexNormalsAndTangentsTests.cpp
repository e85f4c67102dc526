// Vertex normals and tangents over interleaved (strided) arrays, against double-precision sums.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/2D/VertexNormalsAndTangents.h"

namespace
{
// Position x, y, z then normal x, y, z per vertex: the two arrays interleave with stride 24.
struct Interleaved
{
    float position[3];
    float normal[3];
};
} // namespace

TEST(VertexNormals, AreTheUnitSumsOfTheFaceCrossProductsInInterleavedArrays)
{
    std::vector<Interleaved> vertices = {{{0, 0, 0}, {9, 9, 9}}, {{1, 0, 0}, {9, 9, 9}}, {{0, 1, 0.5f}, {9, 9, 9}},
                                         {{1, 1, 2}, {9, 9, 9}}, {{5, 5, 5}, {9, 9, 9}}};
    // Vertex 4 is used by no triangle; the last triangle has no area.
    const std::vector<std::uint32_t> triangles = {0, 1, 2, 1, 3, 2, 0, 0, 1};
    CalculateNormals(StridedFloats{&vertices[0].position, sizeof(Interleaved)}, triangles.data(), 5, 3,
                     StridedFloats{&vertices[0].normal, sizeof(Interleaved)});

    std::vector<double> sums(15, 0.0);
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        const float* p0 = vertices[triangles[t]].position;
        const float* p1 = vertices[triangles[t + 1]].position;
        const float* p2 = vertices[triangles[t + 2]].position;
        const double a[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
        const double b[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
        const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                sums[3 * triangles[t + c] + k] += cross[k];
    }
    for (int v = 0; v < 5; ++v)
    {
        const double length = std::sqrt(sums[3 * v] * sums[3 * v] + sums[3 * v + 1] * sums[3 * v + 1] +
                                        sums[3 * v + 2] * sums[3 * v + 2]);
        for (int k = 0; k < 3; ++k)
        {
            const double expected = length > 0 ? sums[3 * v + k] / length : 0.0;
            EXPECT_NEAR(vertices[v].normal[k], expected, 1e-6) << "vertex " << v << " component " << k;
        }
        EXPECT_EQ(vertices[v].position[0], v == 4 ? 5.0f : vertices[v].position[0]) << "positions stay";
    }
}

TEST(VertexTangents, FollowTheTextureUDirectionPerpendicularToTheNormal)
{
    // One triangle per vertex set (no sharing), each in its own tilted plane; the reference is the
    // direction of dP/du from the 2x2 solve, made perpendicular to the vertex normal.
    struct Triangle
    {
        float p[3][3];
        float uv[3][2];
    };
    const std::vector<Triangle> cases = {
        {{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, {{0, 0}, {1, 0}, {0, 1}}},
        {{{0, 0, 0}, {1, 0, 1}, {0, 1, 0}}, {{0, 0}, {0.5f, 0.25f}, {0.1f, 0.9f}}},
        {{{1, 2, 3}, {2, 2, 4}, {1, 3, 3.5f}}, {{1, 0}, {0, 0}, {1, 1}}}, // mirrored u
    };
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint32_t> indices;
    for (const Triangle& t : cases)
    {
        const float e1[3] = {t.p[1][0] - t.p[0][0], t.p[1][1] - t.p[0][1], t.p[1][2] - t.p[0][2]};
        const float e2[3] = {t.p[2][0] - t.p[0][0], t.p[2][1] - t.p[0][1], t.p[2][2] - t.p[0][2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& c : n)
            c /= length;
        for (int c = 0; c < 3; ++c)
        {
            indices.push_back(static_cast<std::uint32_t>(indices.size()));
            positions.insert(positions.end(), t.p[c], t.p[c] + 3);
            normals.insert(normals.end(), n, n + 3);
            uvs.insert(uvs.end(), t.uv[c], t.uv[c] + 2);
        }
    }
    const int n = static_cast<int>(indices.size());
    std::vector<float> tangents(4 * n, 7.0f);
    CalculateTangents(StridedFloats{positions.data(), 12}, StridedFloats{normals.data(), 12},
                      StridedFloats{uvs.data(), 8}, indices.data(), n, n, StridedFloats{tangents.data(), 16});

    for (size_t t = 0; t < cases.size(); ++t)
    {
        const Triangle& tri = cases[t];
        const double du1 = tri.uv[1][0] - tri.uv[0][0], dv1 = tri.uv[1][1] - tri.uv[0][1];
        const double du2 = tri.uv[2][0] - tri.uv[0][0], dv2 = tri.uv[2][1] - tri.uv[0][1];
        const double r = 1.0 / (du1 * dv2 - du2 * dv1);
        double dpdu[3], dpdv[3];
        for (int k = 0; k < 3; ++k)
        {
            const double e1 = double(tri.p[1][k]) - tri.p[0][k], e2 = double(tri.p[2][k]) - tri.p[0][k];
            dpdu[k] = (e1 * dv2 - e2 * dv1) * r;
            dpdv[k] = (e2 * du1 - e1 * du2) * r;
        }
        const float* normal = &normals[9 * t];
        const double dot = dpdu[0] * normal[0] + dpdu[1] * normal[1] + dpdu[2] * normal[2];
        double tangent[3] = {dpdu[0] - normal[0] * dot, dpdu[1] - normal[1] * dot, dpdu[2] - normal[2] * dot};
        const double length = std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1] + tangent[2] * tangent[2]);
        for (double& c : tangent)
            c /= length;
        const double bitangentSign[3] = {normal[1] * tangent[2] - normal[2] * tangent[1],
                                         normal[2] * tangent[0] - normal[0] * tangent[2],
                                         normal[0] * tangent[1] - normal[1] * tangent[0]};
        const double handedness =
            bitangentSign[0] * dpdv[0] + bitangentSign[1] * dpdv[1] + bitangentSign[2] * dpdv[2] < 0 ? -1.0 : 1.0;
        for (int c = 0; c < 3; ++c)
        {
            const float* out = &tangents[4 * (3 * t + c)];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(out[k], tangent[k], 1e-5) << "triangle " << t << " corner " << c << " component " << k;
            EXPECT_EQ(out[3], handedness) << "triangle " << t;
        }
    }
    EXPECT_EQ(tangents[4 * 6 + 3], -1.0f) << "the mirrored triangle is left-handed";
}
