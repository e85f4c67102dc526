#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "Runtime/2D/SpriteOutline.h"
#include "Runtime/2D/Tests/SpriteTestFixture.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr const char* kUnreadableMessage =
    "Sprite outline generation failed - could not read texture pixel data. "
    "Did you forget to make the texture readable?";

struct Box
{
    float minX = FLT_MAX;
    float minY = FLT_MAX;
    float maxX = -FLT_MAX;
    float maxY = -FLT_MAX;
};

Box BoundsOf(const SpritePath& path)
{
    Box box;
    for (const Vector2f& point : path)
    {
        box.minX = std::min(box.minX, point.x);
        box.minY = std::min(box.minY, point.y);
        box.maxX = std::max(box.maxX, point.x);
        box.maxY = std::max(box.maxY, point.y);
    }
    return box;
}

// Twice the signed area (positive counter-clockwise in a y-up frame).
float SignedArea2(const SpritePath& path)
{
    float area = 0.0f;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        area += a.x * b.y - a.y * b.x;
    }
    return area;
}

TEST_F(SpriteTest, OpaqueRectangleTracesItsCornersInWorldUnits)
{
    // An opaque rectangle traces exactly its own rectangle (outlines stay inside the traced
    // region), relative to the pivot and divided by the pixels per unit.
    const struct
    {
        Rectf rect;
        Vector2f pivot;
        float pixelsToUnits;
        Box expected;
    } cases[] = {
        {MakeRect(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 8.0f, {-0.5f, -0.5f, 0.5f, 0.5f}},
        {MakeRect(0, 0, 8, 8), Vector2f(0.0f, 0.0f), 8.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {MakeRect(0, 0, 8, 8), Vector2f(1.0f, 0.5f), 2.0f, {-4.0f, -2.0f, 0.0f, 2.0f}},
        // Only the sprite's rectangle of the texture is traced: (4, 4, 4, 4) of the opaque part.
        {MakeRect(4, 4, 4, 4), Vector2f(0.5f, 0.5f), 1.0f, {-2.0f, -2.0f, 2.0f, 2.0f}},
    };
    Texture2D* texture = MakeAlphaTexture(Block(8, 8, 0, 0, 8, 8));
    ASSERT_NE(texture, nullptr);
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testing::Message() << "pivot " << testCase.pivot.x << " ppu " << testCase.pixelsToUnits
                                        << " rect x " << testCase.rect.x);
        Sprite* sprite = MakeSprite(texture, testCase.rect, testCase.pivot, testCase.pixelsToUnits);
        ASSERT_NE(sprite, nullptr);
        SpritePaths paths(kMemTempAlloc);
        sprite->GenerateOutline(0, true, paths, 0, 1.0f);
        ASSERT_EQ(paths.size(), 1u);
        ASSERT_EQ(paths[0].size(), 4u);
        const Box box = BoundsOf(paths[0]);
        EXPECT_FLOAT_EQ(box.minX, testCase.expected.minX);
        EXPECT_FLOAT_EQ(box.minY, testCase.expected.minY);
        EXPECT_FLOAT_EQ(box.maxX, testCase.expected.maxX);
        EXPECT_FLOAT_EQ(box.maxY, testCase.expected.maxY);
        EXPECT_GT(SignedArea2(paths[0]), 0.0f) << "outer outlines run counter-clockwise";
    }
}

TEST_F(SpriteTest, OnlyTheSpriteRectangleIsTraced)
{
    // Two separate blocks; a sprite over the right half sees one of them.
    std::vector<std::string> rows = Block(16, 8, 1, 1, 5, 5);
    for (int row = 2; row < 7; ++row)
        for (int column = 10; column < 15; ++column)
            rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = '#';
    Texture2D* texture = MakeAlphaTexture(rows);
    ASSERT_NE(texture, nullptr);
    Sprite* whole = MakeSprite(texture, MakeRect(0, 0, 16, 8), Vector2f(0, 0), 1.0f);
    Sprite* right = MakeSprite(texture, MakeRect(8, 0, 8, 8), Vector2f(0, 0), 1.0f);
    SpritePaths wholePaths(kMemTempAlloc);
    whole->GenerateOutline(0, true, wholePaths, 0, 1.0f);
    EXPECT_EQ(wholePaths.size(), 2u);
    SpritePaths rightPaths(kMemTempAlloc);
    right->GenerateOutline(0, true, rightPaths, 0, 1.0f);
    ASSERT_EQ(rightPaths.size(), 1u);
    // Rows 2..6 of the block, grown by one pixel and pushed out by one, reach rows 0..9 and are
    // cut to the rectangle's 8 rows; columns likewise stay inside the rectangle.
    const Box box = BoundsOf(rightPaths[0]);
    EXPECT_FLOAT_EQ(box.minY, 0.0f);
    EXPECT_FLOAT_EQ(box.maxY, 8.0f);
    EXPECT_GE(box.minX, 0.0f);
    EXPECT_LE(box.maxX, 8.0f);
}

TEST_F(SpriteTest, HolesAreKeptOrDroppedByDetectionSizeAndDetail)
{
    // A 16 x 16 opaque square with a centred hole. Growth 1 fills the hole's rim, so an 8 x 8 hole
    // leaves a 6 x 6 one (traced, then narrowed by the outward push: kept) and a 5 x 5 hole a 3 x 3
    // one (traced area 1: dropped).
    const struct
    {
        int hole;
        bool holeDetection;
        float detail;
        size_t paths;
    } cases[] = {
        {8, true, 1.0f, 2},
        {8, false, 1.0f, 1},
        {5, true, 1.0f, 1},
        // Automatic simplification drops holes under a quarter of the image.
        {8, true, -1.0f, 1},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testing::Message() << "hole " << testCase.hole << " detection " << testCase.holeDetection
                                        << " detail " << testCase.detail);
        std::vector<std::string> rows = Block(16, 16, 0, 0, 16, 16);
        const int start = (16 - testCase.hole) / 2;
        Cut(rows, start, start, testCase.hole, testCase.hole);
        Texture2D* texture = MakeAlphaTexture(rows);
        ASSERT_NE(texture, nullptr);
        Sprite* sprite = MakeSprite(texture, MakeRect(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 1.0f);
        SpritePaths paths(kMemTempAlloc);
        sprite->GenerateOutline(0, testCase.holeDetection, paths, 0, testCase.detail);
        ASSERT_EQ(paths.size(), testCase.paths);
        if (testCase.paths == 2)
        {
            // One outer outline around the square, one hole inside it running the other way.
            const bool firstIsOuter = BoundsOf(paths[0]).maxX > BoundsOf(paths[1]).maxX;
            const SpritePath& outer = paths[firstIsOuter ? 0 : 1];
            const SpritePath& hole = paths[firstIsOuter ? 1 : 0];
            EXPECT_GT(SignedArea2(outer), 0.0f);
            EXPECT_LT(SignedArea2(hole), 0.0f);
            const Box box = BoundsOf(hole);
            EXPECT_GT(box.minX, -3.0f);
            EXPECT_LT(box.maxX, 3.0f);
        }
    }
}

TEST_F(SpriteTest, AlphaToleranceAndGrowthShapeTheOutline)
{
    // Alpha 100 in a 2 x 2 block at (3, 3) of an 8 x 8 texture.
    std::vector<std::uint8_t> bytes(64, 0);
    for (int row = 3; row < 5; ++row)
        for (int column = 3; column < 5; ++column)
            bytes[static_cast<size_t>(row * 8 + column)] = 100;
    Texture2D* texture = MakeTexture(8, 8, kTexFormatAlpha8, bytes);
    ASSERT_NE(texture, nullptr);
    Sprite* sprite = MakeSprite(texture, MakeRect(0, 0, 8, 8), Vector2f(0, 0), 1.0f);
    SpritePaths below(kMemTempAlloc);
    sprite->GenerateOutline(99, true, below, 0, 1.0f);
    EXPECT_EQ(below.size(), 1u) << "alpha above the tolerance is inside";
    SpritePaths atTolerance(kMemTempAlloc);
    sprite->GenerateOutline(100, true, atTolerance, 0, 1.0f);
    EXPECT_TRUE(atTolerance.empty()) << "alpha equal to the tolerance is outside";

    // A larger growth reaches further; a negative one means the sprite's own.
    SpritePaths grown(kMemTempAlloc);
    sprite->GenerateOutline(0, true, grown, 2, 1.0f);
    SpritePaths own(kMemTempAlloc);
    sprite->SetExtrude(2);
    sprite->GenerateOutline(0, true, own, -1, 1.0f);
    ASSERT_EQ(below.size(), 1u);
    ASSERT_EQ(grown.size(), 1u);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_LT(BoundsOf(grown[0]).minX, BoundsOf(below[0]).minX);
    EXPECT_EQ(BoundsOf(own[0]).minX, BoundsOf(grown[0]).minX);
}

TEST_F(SpriteTest, OutlinesOfSpritesWithoutReadablePixels)
{
    Texture2D* streamed = Produce<Texture2D>();
    ASSERT_TRUE(streamed->InitTexture(8, 8, kTexFormatAlpha8, kTextureCreateNoData));
    streamed->SetIsReadable(false);
    Texture2D* compressed = Produce<Texture2D>();
    // ETC blocks (format 34) have no CPU decoder, so their pixels cannot be read.
    ASSERT_TRUE(compressed->InitTexture(8, 8, 34));
    Texture2D* small = MakeAlphaTexture(Block(8, 8, 0, 0, 8, 8));
    ASSERT_NE(small, nullptr);
    const struct
    {
        const char* name;
        Texture2D* texture;
        Rectf rect;
        bool reported;
    } cases[] = {
        {"pixels not in memory", streamed, MakeRect(0, 0, 8, 8), true},
        {"no decoder for the format", compressed, MakeRect(0, 0, 8, 8), true},
        {"no texture", nullptr, MakeRect(0, 0, 8, 8), false},
        // One pixel beyond the texture is tolerated and clamped; more is outside.
        {"rectangle beyond the texture", small, MakeRect(0, 0, 9.5f, 8), false},
        {"rectangle left of the texture", small, MakeRect(-1, 0, 4, 4), false},
        {"rectangle not a number", small, MakeRect(0, 0, NAN, 8), false},
        {"empty rectangle", small, MakeRect(2, 2, 0, 0), false},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        Sprite* sprite = MakeSprite(testCase.texture, testCase.rect, Vector2f(0.5f, 0.5f), 1.0f);
        SpritePaths paths(kMemTempAlloc);
        LogCapture log;
        sprite->GenerateOutline(0, true, paths, 0, 1.0f);
        EXPECT_TRUE(paths.empty());
        if (testCase.reported)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, kUnreadableMessage);
            EXPECT_EQ(log.Entries()[0].mode & kLogModeError, kLogModeError);
        }
        else
            EXPECT_TRUE(log.Entries().empty());
    }

    // A texture that is gone counts as none.
    Sprite* orphan = MakeSprite(small, MakeRect(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 1.0f);
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), small));
    DeleteObject(small);
    SpritePaths paths(kMemTempAlloc);
    orphan->GenerateOutline(0, true, paths, 0, 1.0f);
    EXPECT_TRUE(paths.empty());
}

TEST_F(SpriteTest, RectangleEndingWithinOnePixelPastTheTextureIsClamped)
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    EXPECT_TRUE(SpriteRectToPixelRect(8, 8, MakeRect(0.5f, 0, 8.25f, 8), x0, y0, x1, y1));
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 8);
    EXPECT_FALSE(SpriteRectToPixelRect(8, 8, MakeRect(0, 0, 9.5f, 8), x0, y0, x1, y1));
    EXPECT_FALSE(SpriteRectToPixelRect(8, 8, MakeRect(0, 0, 8, INFINITY), x0, y0, x1, y1));
}

TEST_F(SpriteTest, GivenPathsAreNotTracedOnlyScaled)
{
    Texture2D* texture = MakeAlphaTexture(Block(8, 8, 0, 0, 8, 8));
    Sprite* sprite = MakeSprite(texture, MakeRect(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 4.0f);
    SpritePaths paths(kMemTempAlloc);
    paths.resize(1, SpritePath(kMemTempAlloc));
    paths[0].push_back(Vector2f(8, -4));
    paths[0].push_back(Vector2f(0, 12));
    sprite->GenerateOutline(0, true, paths, 0, 1.0f);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].size(), 2u);
    EXPECT_EQ(paths[0][0].x, 2.0f);
    EXPECT_EQ(paths[0][0].y, -1.0f);
    EXPECT_EQ(paths[0][1].y, 3.0f);
}

// A polygon sprite's outline is the boundary of its mesh, whatever its texture holds.
class PolygonSpriteTest : public SpriteTest
{
protected:
    static void SetMesh(Sprite& sprite, const std::vector<Vector2f>& positions,
                        const std::vector<std::uint16_t>& indices)
    {
        SharedMeshData* mesh = sprite.GetRenderData().AcquireWritableData();
        ASSERT_NE(mesh, nullptr);
        const StreamChannelMasks streams = {{kShaderChannelsAll, 0, 0, 0}};
        const std::uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
        ASSERT_TRUE(mesh->m_VertexData.Resize(static_cast<std::uint32_t>(positions.size()), channels,
                                              kShaderChannelsAll, streams, kDefaultChannelFormats));
        std::uint8_t* base = mesh->m_VertexData.GetChannelDataPtr(kShaderChannelVertex);
        const std::uint32_t stride = mesh->m_VertexData.GetChannelStride(kShaderChannelVertex);
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const float xyz[3] = {positions[i].x, positions[i].y, 0.0f};
            std::memcpy(base + i * stride, xyz, sizeof(xyz));
        }
        mesh->m_IndexBuffer.resize(indices.size() * 2);
        if (!indices.empty())
            std::memcpy(mesh->m_IndexBuffer.data(), indices.data(), indices.size() * 2);
        mesh->Release();
    }

    Sprite* MakePolygonSprite()
    {
        Sprite* sprite = MakeSprite(nullptr, MakeRect(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 100.0f);
        if (sprite != nullptr)
            sprite->SetIsPolygon(true);
        return sprite;
    }
};

TEST_F(PolygonSpriteTest, MeshBoundaryBecomesOnePath)
{
    const std::vector<Vector2f> quad = {Vector2f(-1, -1), Vector2f(1, -1), Vector2f(1, 1), Vector2f(-1, 1)};
    const struct
    {
        const char* name;
        std::vector<Vector2f> positions;
        std::vector<std::uint16_t> indices;
        size_t points;
    } cases[] = {
        {"two triangles of a quad", quad, {0, 1, 2, 0, 2, 3}, 4},
        {"two separate triangles",
         {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(5, 5), Vector2f(6, 5), Vector2f(5, 6)},
         {0, 1, 2, 3, 4, 5},
         6},
        {"no triangles", quad, {}, 0},
        {"indices beyond the vertices", quad, {0, 1, 9}, 0},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        Sprite* sprite = MakePolygonSprite();
        ASSERT_NE(sprite, nullptr);
        SetMesh(*sprite, testCase.positions, testCase.indices);
        // Three given paths: the result is exactly one.
        SpritePaths paths(kMemTempAlloc);
        paths.resize(3, SpritePath(kMemTempAlloc));
        paths[2].push_back(Vector2f(42, 42));
        sprite->GenerateOutline(0, true, paths, 0, 1.0f);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0].size(), testCase.points);
        for (const Vector2f& point : paths[0])
        {
            const bool isVertex =
                std::any_of(testCase.positions.begin(), testCase.positions.end(),
                            [&](const Vector2f& p) { return p.x == point.x && p.y == point.y; });
            EXPECT_TRUE(isVertex) << "mesh positions are used unscaled";
        }
    }
}

TEST_F(PolygonSpriteTest, QuadBoundaryIsChainedEdgeToEdge)
{
    Sprite* sprite = MakePolygonSprite();
    const std::vector<Vector2f> quad = {Vector2f(-1, -1), Vector2f(1, -1), Vector2f(1, 1), Vector2f(-1, 1)};
    SetMesh(*sprite, quad, {0, 1, 2, 0, 2, 3});
    SpritePaths paths(kMemTempAlloc);
    sprite->GenerateOutline(0, true, paths, 0, 1.0f);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].size(), 4u);
    // Consecutive points are quad neighbours (never the diagonal), so the path is the quad's rim.
    for (size_t i = 0; i < 4; ++i)
    {
        const Vector2f& a = paths[0][i];
        const Vector2f& b = paths[0][(i + 1) % 4];
        EXPECT_TRUE((a.x == b.x) != (a.y == b.y)) << "points " << i << " and " << (i + 1) % 4;
    }
}
} // namespace
