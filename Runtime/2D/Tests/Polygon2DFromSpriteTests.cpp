#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/2D/Tests/SpriteTestFixture.h"
#include "Runtime/Geometry/Polygon2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class Polygon2DFromSpriteTest : public SpriteTest
{
protected:
    // An 8 x 8 texture, opaque but for a transparent left column, under a sprite at 8 pixels per
    // unit with its pivot in the centre: the traced outline is the box (-3/8, -1/2)..(1/2, 1/2).
    Sprite* MakeTracedSprite()
    {
        std::vector<std::string> rows = Block(8, 8, 1, 0, 7, 8);
        Texture2D* texture = MakeAlphaTexture(rows);
        return texture != nullptr ? MakeSprite(texture, MakeRect(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 8.0f)
                                  : nullptr;
    }

    static void Shape(Sprite& sprite, std::initializer_list<std::initializer_list<Vector2f>> paths)
    {
        SpritePaths& shape = sprite.GetPhysicsShape();
        shape.clear();
        for (const auto& points : paths)
        {
            SpritePath path(kMemTempAlloc);
            for (const Vector2f& point : points)
                path.push_back(point);
            shape.push_back(path);
        }
    }
};

TEST_F(Polygon2DFromSpriteTest, StoredPhysicsShapeIsCopiedWithoutTracing)
{
    // The texture has no pixels to read: tracing would report it.
    Texture2D* streamed = Produce<Texture2D>();
    ASSERT_TRUE(streamed->InitTexture(8, 8, kTexFormatAlpha8, kTextureCreateNoData));
    Sprite* sprite = MakeSprite(streamed, MakeRect(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 8.0f);
    Shape(*sprite, {{Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)}, {Vector2f(5, 5)}});
    Polygon2D polygon(kMemPhysics);
    const Vector2f stale[] = {Vector2f(9, 9)};
    polygon.SetPoints(stale, 1);
    LogCapture log;
    polygon.GenerateFromSprite(sprite, Vector2f(0, 0), 0, true, 1.0f);
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_EQ(polygon.GetPathCount(), 2);
    ASSERT_EQ(polygon.m_Paths[0].size(), 3u);
    EXPECT_EQ(polygon.m_Paths[0][1].x, 1.0f);
    ASSERT_EQ(polygon.m_Paths[1].size(), 1u);
    EXPECT_EQ(polygon.m_Paths[1][0].y, 5.0f);
    for (const Polygon2D::Path& path : polygon.m_Paths)
        EXPECT_EQ(path.get_memory_label(), kMemPhysics) << "paths take the polygon's label";
}

TEST_F(Polygon2DFromSpriteTest, WithoutAShapeTheTracedOutlineIsUsed)
{
    Sprite* sprite = MakeTracedSprite();
    ASSERT_NE(sprite, nullptr);
    Polygon2D polygon(kMemPhysics);
    polygon.GenerateFromSprite(sprite, Vector2f(0, 0), 0, true, 1.0f);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    SpritePaths outline(kMemTempAlloc);
    sprite->GenerateOutline(0, true, outline, 0, 1.0f);
    ASSERT_EQ(outline.size(), 1u);
    ASSERT_EQ(polygon.m_Paths[0].size(), outline[0].size());
    float minX = 1e9f;
    for (size_t i = 0; i < outline[0].size(); ++i)
    {
        EXPECT_EQ(polygon.m_Paths[0][i].x, outline[0][i].x);
        EXPECT_EQ(polygon.m_Paths[0][i].y, outline[0][i].y);
        minX = std::fmin(minX, polygon.m_Paths[0][i].x);
    }
    // Growth 0 counts as one pixel: the transparent column is covered again.
    EXPECT_FLOAT_EQ(minX, -0.5f);
}

TEST_F(Polygon2DFromSpriteTest, OffsetIsAddedUnlessItIsZero)
{
    const struct
    {
        Vector2f offset;
        Vector2f firstPoint;
    } cases[] = {
        {Vector2f(0, 0), Vector2f(1, 2)},
        {Vector2f(-0.0f, 0.0f), Vector2f(1, 2)},
        {Vector2f(0.5f, -1), Vector2f(1.5f, 1)},
    };
    Sprite* sprite = MakeSprite(nullptr, MakeRect(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 8.0f);
    Shape(*sprite, {{Vector2f(1, 2), Vector2f(3, 4)}});
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testing::Message() << testCase.offset.x << ", " << testCase.offset.y);
        Polygon2D polygon;
        polygon.GenerateFromSprite(sprite, testCase.offset, 0, true, 1.0f);
        ASSERT_EQ(polygon.GetPathCount(), 1);
        EXPECT_EQ(polygon.m_Paths[0][0].x, testCase.firstPoint.x);
        EXPECT_EQ(polygon.m_Paths[0][0].y, testCase.firstPoint.y);
        EXPECT_FALSE(std::signbit(polygon.m_Paths[0][0].x)) << "a zero offset leaves the points untouched";
    }
}

TEST_F(Polygon2DFromSpriteTest, NothingToTraceLeavesThePolygonEmpty)
{
    Texture2D* streamed = Produce<Texture2D>();
    ASSERT_TRUE(streamed->InitTexture(8, 8, kTexFormatAlpha8, kTextureCreateNoData));
    const struct
    {
        const char* name;
        Sprite* sprite;
        size_t reports;
    } cases[] = {
        {"no sprite", nullptr, 0},
        {"no texture", MakeSprite(nullptr, MakeRect(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 8.0f), 0},
        {"unreadable texture", MakeSprite(streamed, MakeRect(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 8.0f), 1},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        Polygon2D polygon;
        const Vector2f stale[] = {Vector2f(9, 9)};
        polygon.SetPoints(stale, 1);
        LogCapture log;
        polygon.GenerateFromSprite(testCase.sprite, Vector2f(1, 1), 0, true, 1.0f);
        EXPECT_EQ(polygon.GetPathCount(), 0);
        EXPECT_EQ(log.Entries().size(), testCase.reports);
    }
}
} // namespace
