#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Geometry/SpriteOutlineGenerator.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
void AddOutline(SpriteOutlineGenerator& generator, const std::vector<Vector2f>& positions, int size = 64)
{
    Outline outline;
    for (const Vector2f& p : positions)
    {
        OutlinePoint point = {};
        point.position = p;
        outline.points.push_back(point);
    }
    outline.SetImageSize(size, size);
    generator.GetOutlines().push_back(outline);
}

std::vector<Vector2f> Square(float x0, float y0, float size, bool clockwise = false)
{
    std::vector<Vector2f> s = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    if (clockwise)
        std::swap(s[1], s[3]);
    return s;
}

double SignedArea(Vector2f a, Vector2f b, Vector2f c)
{
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
}

double MeshArea(const dynamic_array<Vector2f>& v, const dynamic_array<uint16_t>& idx)
{
    double sum = 0.0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        sum += std::fabs(SignedArea(v[idx[i]], v[idx[i + 1]], v[idx[i + 2]]));
    return sum;
}

bool Covers(const dynamic_array<Vector2f>& v, const dynamic_array<uint16_t>& idx, Vector2f q)
{
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
    {
        const double a = SignedArea(v[idx[i]], v[idx[i + 1]], q),
                     b = SignedArea(v[idx[i + 1]], v[idx[i + 2]], q),
                     c = SignedArea(v[idx[i + 2]], v[idx[i]], q);
        if ((a > 0 && b > 0 && c > 0) || (a < 0 && b < 0 && c < 0))
            return true;
    }
    return false;
}

TEST(OutlineTessellation, SquareGivesFourVerticesAndSixIndices)
{
    SpriteOutlineGenerator generator;
    AddOutline(generator, Square(1, 1, 4));
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    ASSERT_TRUE(generator.Tessellate(vertices, indices, false));
    EXPECT_EQ(vertices.size(), 4u);
    ASSERT_EQ(indices.size(), 6u);
    EXPECT_DOUBLE_EQ(MeshArea(vertices, indices), 16.0);
    // Numbered in order of first use.
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 1);
    EXPECT_EQ(indices[2], 2);
}

TEST(OutlineTessellation, TracedSquareWithAHoleTriangulatesOnlyTheRing)
{
    // A 24 x 24 opaque block with a 12 x 12 hole, traced and simplified as a sprite mesh is.
    std::vector<uint8_t> pixels(24 * 24 * 4, 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (x < 6 || x >= 18 || y < 6 || y >= 18)
                pixels[(y * 24 + x) * 4 + 3] = 255;
    SpriteOutlineGenerator generator;
    ASSERT_TRUE(generator.Generate(pixels.data(), 24, 24, 0, true, 0.0f, 1.0f, 1, kOutlineSimplifyCollapse));
    ASSERT_EQ(generator.GetOutlines().size(), 2u);
    double ring = 0.0;
    for (const Outline& outline : generator.GetOutlines())
    {
        double a = 0.0;
        const OutlinePoints& p = outline.points;
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
            a +=
                0.5 * (double(p[j].position.x) * p[i].position.y - double(p[i].position.x) * p[j].position.y);
        ring += a; // the hole runs clockwise and subtracts
    }
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    ASSERT_TRUE(generator.Tessellate(vertices, indices, true));
    EXPECT_GT(ring, 0.0);
    EXPECT_DOUBLE_EQ(MeshArea(vertices, indices), ring);
    EXPECT_FALSE(Covers(vertices, indices, Vector2f(12.1f, 11.9f)));
    EXPECT_TRUE(Covers(vertices, indices, Vector2f(1.6f, 8.2f)));
}

TEST(OutlineTessellation, HoleOutlineIsCutOut)
{
    SpriteOutlineGenerator generator;
    AddOutline(generator, Square(0, 0, 10));
    AddOutline(generator, Square(3, 3, 4, true));
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    ASSERT_TRUE(generator.Tessellate(vertices, indices, false));
    EXPECT_EQ(vertices.size(), 8u);
    EXPECT_DOUBLE_EQ(MeshArea(vertices, indices), 84.0);
    EXPECT_FALSE(Covers(vertices, indices, Vector2f(5.2f, 4.9f)));
}

TEST(OutlineTessellation, OutlinesTouchingAtACornerShareTheVertex)
{
    SpriteOutlineGenerator generator;
    AddOutline(generator, Square(0, 0, 2));
    AddOutline(generator, Square(2, 2, 2));
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    ASSERT_TRUE(generator.Tessellate(vertices, indices, false));
    EXPECT_EQ(vertices.size(), 7u);
    EXPECT_EQ(indices.size(), 12u);
}

TEST(OutlineTessellation, RoundingAndEmptyResults)
{
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    {
        SpriteOutlineGenerator generator;
        AddOutline(generator, {{2.5f, -0.5f}, {6.2f, -0.5f}, {6.2f, 3.7f}});
        ASSERT_TRUE(generator.Tessellate(vertices, indices, true));
        ASSERT_EQ(vertices.size(), 3u);
        bool found = false;
        for (const Vector2f& v : vertices)
            found |= v == Vector2f(3, 0);
        EXPECT_TRUE(found);
    }
    {
        // No outline: the caller's arrays stay as they were.
        SpriteOutlineGenerator empty;
        ASSERT_TRUE(empty.Tessellate(vertices, indices, false));
        EXPECT_EQ(vertices.size(), 3u);
        EXPECT_EQ(indices.size(), 3u);
    }
    {
        // An outline that collinear removal leaves as two points gives empty arrays.
        SpriteOutlineGenerator flat;
        AddOutline(flat, {{0, 0}, {1, 0}, {2, 0}});
        ASSERT_TRUE(flat.Tessellate(vertices, indices, false));
        EXPECT_TRUE(vertices.empty());
        EXPECT_TRUE(indices.empty());
    }
}

TEST(OutlineTessellation, MoreVerticesThanSixteenBitIndicesAddressAreRefused)
{
    LogCapture capture;
    SpriteOutlineGenerator generator;
    const int kSquares = 16385; // 65,540 distinct corners
    for (int i = 0; i < kSquares; ++i)
        AddOutline(generator, Square(float(i % 128) * 4, float(i / 128) * 4, 2), 1024);
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    vertices.push_back(Vector2f(9, 9));
    EXPECT_FALSE(generator.Tessellate(vertices, indices, false));
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(indices.empty());
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("16-bit"), std::string::npos);

    // One square fewer fits exactly.
    generator.GetOutlines().pop_back();
    ASSERT_TRUE(generator.Tessellate(vertices, indices, false));
    EXPECT_EQ(vertices.size(), 65536u);
    EXPECT_EQ(indices.back(), 65535);
}
} // namespace
