#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Geometry/SpriteOutlineGenerator.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// An RGBA32 image whose alpha is 255 where the mask has '#'; rows are listed from row 0.
struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

Image FromRows(const std::vector<std::string>& rows)
{
    Image image;
    image.height = static_cast<int>(rows.size());
    image.width = static_cast<int>(rows[0].size());
    image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + 3] = rows[y][x] == '#' ? 255 : 0;
    return image;
}

// A size x size opaque square with an optional hole x hole transparent middle.
Image SquareWithHole(int size, int hole)
{
    std::vector<std::string> rows(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '#'));
    const int start = (size - hole) / 2;
    for (int y = start; y < start + hole; ++y)
        for (int x = start; x < start + hole; ++x)
            rows[y][x] = '.';
    return FromRows(rows);
}

bool Generate(SpriteOutlineGenerator& generator, const Image& image, bool holes = true,
              float reduction = 0.0f, int dilation = 0)
{
    return generator.Generate(image.pixels.data(), image.width, image.height, 0, holes, reduction, 1.0f,
                              dilation, kOutlineSimplifyCollapse);
}

TEST(SpriteOutlineGenerator, ThreeByThreeBlockGivesItsExtrudedCorners)
{
    const Image image = FromRows({".....", ".###.", ".###.", ".###.", "....."});
    SpriteOutlineGenerator generator;
    ASSERT_TRUE(Generate(generator, image));
    ASSERT_EQ(generator.GetOutlines().size(), 1u);
    const Outline& outline = generator.GetOutlines()[0];
    EXPECT_EQ(outline.sign, kOutlineSignOuter);
    EXPECT_FLOAT_EQ(outline.area, 9.0f);
    const std::vector<Vector2f> expected = {{5, 0}, {5, 5}, {0, 5}, {0, 0}};
    ASSERT_EQ(outline.points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(outline.points[i].position, expected[i]) << "corner " << i;

    // Before simplification and rounding: four fitted corners pushed 0.7071 out on both axes.
    const std::vector<Vector2f> fitted = {{4, 1}, {4, 4}, {1, 4}, {1, 1}};
    ASSERT_EQ(outline.sourcePoints.size(), 4u);
    for (size_t i = 0; i < fitted.size(); ++i)
    {
        const Vector2f p = outline.sourcePoints[i].position;
        EXPECT_NEAR(std::fabs(p.x - fitted[i].x), 0.70710678f, 1e-5f);
        EXPECT_NEAR(std::fabs(p.y - fitted[i].y), 0.70710678f, 1e-5f);
        EXPECT_GT(std::fabs(p.x - 2.5f), 1.5f) << "corner " << i << " must move outward";
    }

    Rectf bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    // Bounds are taken before the final rounding.
    EXPECT_NEAR(bounds.x, 1.0f - 0.70710678f, 1e-5f);
    EXPECT_NEAR(bounds.width, 3.0f + 2.0f * 0.70710678f, 1e-5f);
    EXPECT_TRUE(generator.GetWorkGrid().IsEmpty());
}

TEST(SpriteOutlineGenerator, TinyRegionsAreDroppedAndTwoByTwoKept)
{
    struct Case
    {
        std::vector<std::string> rows;
        size_t outlines;
    };
    const Case cases[] = {
        {{"....", "....", "...."}, 0},
        {{"....", ".#..", "...."}, 0},
        {{"....", ".##.", ".##.", "...."}, 1},
        {{"##....", "##....", "......", "....##", "....##"}, 2},
    };
    for (const Case& c : cases)
    {
        SpriteOutlineGenerator generator;
        ASSERT_TRUE(Generate(generator, FromRows(c.rows)));
        EXPECT_EQ(generator.GetOutlines().size(), c.outlines) << c.rows[1];
        Rectf bounds;
        EXPECT_EQ(generator.GetBounds(bounds), c.outlines != 0);
    }
}

TEST(SpriteOutlineGenerator, SmallHolesAreDroppedAndLargeOnesKept)
{
    struct Case
    {
        int hole;
        bool holeDetection;
        float reduction;
        int holes;
    };
    const Case cases[] = {
        {1, true, 0.0f, 0},   // its corners are all set by the neighbours
        {3, true, 0.0f, 0},   // traced with area 1
        {4, true, 0.0f, 1},   // traced with area 4
        {6, true, 0.0f, 1},   //
        {6, false, 0.0f, 0},  // hole detection off
        {6, true, -1.0f, 0},  // automatic: under a quarter of the image
        {12, true, -1.0f, 1}, // automatic, large enough
    };
    for (const Case& c : cases)
    {
        SpriteOutlineGenerator generator;
        ASSERT_TRUE(Generate(generator, SquareWithHole(16, c.hole), c.holeDetection, c.reduction));
        int outers = 0, holes = 0;
        for (const Outline& outline : generator.GetOutlines())
        {
            (outline.sign == kOutlineSignHole ? holes : outers)++;
            if (outline.sign == kOutlineSignHole)
            {
                EXPECT_FLOAT_EQ(outline.area, float((c.hole - 2) * (c.hole - 2)));
            }
        }
        EXPECT_EQ(outers, 1) << "hole " << c.hole;
        EXPECT_EQ(holes, c.holes) << "hole " << c.hole << " detection " << c.holeDetection;
        EXPECT_TRUE(generator.GetWorkGrid().IsEmpty());
    }
}

TEST(SpriteOutlineGenerator, DilationGrowsACityBlockDiamond)
{
    Image image = FromRows({".......", ".......", ".......", "...#...", ".......", ".......", "......."});
    OutlineBitGrid grid;
    ASSERT_TRUE(grid.BuildFromAlpha(image.pixels.data(), image.width, image.height, 0, 2));
    ASSERT_EQ(grid.Width(), 8);
    // Pixel (x, y) is opaque exactly when all four of its corners are set here.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
        {
            const bool diamond = std::abs(x - 3) + std::abs(y - 3) <= 2;
            const bool cornersSet =
                grid.Get(x, y) && grid.Get(x + 1, y) && grid.Get(x, y + 1) && grid.Get(x + 1, y + 1);
            if (diamond)
            {
                EXPECT_TRUE(cornersSet) << x << "," << y;
            }
            if (std::abs(x - 3) + std::abs(y - 3) > 3)
            {
                EXPECT_FALSE(grid.Get(x, y) && grid.Get(x + 1, y + 1)) << x << "," << y;
            }
        }
    EXPECT_FALSE(grid.Get(1, 1)); // a square would reach the corner, the diamond does not
}

TEST(SpriteOutlineGenerator, AlphaCutoffIsAStrictThreshold)
{
    Image image = FromRows({"....", ".##.", ".##.", "...."});
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 0)
            image.pixels[i] = 100;
    for (int cutoff : {99, 100})
    {
        SpriteOutlineGenerator generator;
        ASSERT_TRUE(generator.Generate(image.pixels.data(), image.width, image.height,
                                       static_cast<uint8_t>(cutoff), true, 0.0f, 1.0f, 0,
                                       kOutlineSimplifyCollapse));
        EXPECT_EQ(generator.GetOutlines().size(), cutoff == 99 ? 1u : 0u);
    }
}

TEST(SpriteOutlineGenerator, RandomImagesAreConsumedAndGiveWholeCoordinates)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round)
    {
        const int w = 4 + round % 13, h = 3 + round % 7;
        Image image;
        image.width = w;
        image.height = h;
        image.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
        for (size_t i = 3; i < image.pixels.size(); i += 4)
            image.pixels[i] = (rng() % 3 == 0) ? 0 : 255;
        SpriteOutlineGenerator generator;
        ASSERT_TRUE(Generate(generator, image, true, (round % 4) * 0.3f - 0.1f, round % 3));
        EXPECT_TRUE(generator.GetWorkGrid().IsEmpty()) << "round " << round;
        for (const Outline& outline : generator.GetOutlines())
            for (const OutlinePoint& p : outline.points)
            {
                EXPECT_EQ(p.position.x, std::floor(p.position.x));
                EXPECT_EQ(p.position.y, std::floor(p.position.y));
            }
    }
}

TEST(SpriteOutlineGenerator, BadInputIsReportedAndRefused)
{
    LogCapture capture;
    SpriteOutlineGenerator generator;
    EXPECT_FALSE(generator.Generate(nullptr, 4, 4, 0, true, 0.0f, 1.0f, 1, 1));
    uint8_t pixel[4] = {0, 0, 0, 255};
    EXPECT_FALSE(generator.Generate(pixel, -1, 4, 0, true, 0.0f, 1.0f, 1, 1));
    EXPECT_FALSE(generator.Generate(pixel, 70000, 70000, 0, true, 0.0f, 1.0f, 1, 1));
    EXPECT_TRUE(generator.GetOutlines().empty());
    EXPECT_EQ(capture.Entries().size(), 3u);
    EXPECT_EQ(generator.GetOutline(5).points.size(), 0u);
    EXPECT_EQ(capture.Entries().size(), 4u);
}

TEST(SpriteOutlineGenerator, AutoReductionFromAreaAndVertexBudget)
{
    SpriteOutlineGenerator generator;
    EXPECT_EQ(generator.ComputeAutoReduction(100.0f, 0.001f), 1.0f); // nothing to spend vertices on
    Outline outer;
    outer.points.resize(12);
    generator.GetOutlines().push_back(outer);
    Outline hole;
    hole.sign = kOutlineSignHole;
    generator.GetOutlines().push_back(hole);
    // 1 - 600 * 0.001 / (10 + 2)
    EXPECT_FLOAT_EQ(generator.ComputeAutoReduction(600.0f, 0.001f), 0.95f);
    EXPECT_EQ(generator.ComputeAutoReduction(1e9f, 0.001f), 0.0f);
}
} // namespace
