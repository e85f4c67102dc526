#include "Runtime/2D/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/SpriteOutlineGenerator.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kMaxOutlineDilation = 32;

// One undirected edge of a triangle list, kept in the direction it was first seen.
struct MeshEdge
{
    std::uint16_t a;
    std::uint16_t b;
    std::uint32_t count;
};

// Counts undirected edges in an open-addressed table (power-of-two buckets, quadratic probing,
// doubled when more than half full); the edges themselves stay in first-insertion order.
class MeshEdgeTable
{
public:
    MeshEdgeTable() : m_Edges(kMemTempAlloc), m_Buckets(kMemTempAlloc) {}

    bool Add(std::uint16_t a, std::uint16_t b)
    {
        if (m_Buckets.empty() && !Rehash(32))
            return false;
        std::int32_t* slot = Find(a, b);
        if (*slot >= 0)
        {
            ++m_Edges[static_cast<size_t>(*slot)].count;
            return true;
        }
        if (!m_Edges.push_back(MeshEdge{a, b, 1}))
            return false;
        *slot = static_cast<std::int32_t>(m_Edges.size() - 1);
        if (m_Edges.size() * 2 > m_Buckets.size())
            return Rehash(m_Buckets.size() * 2);
        return true;
    }

    const dynamic_array<MeshEdge>& Edges() const { return m_Edges; }

private:
    static std::uint32_t Hash(std::uint16_t a, std::uint16_t b)
    {
        const std::uint32_t low = std::min(a, b);
        const std::uint32_t high = std::max(a, b);
        return (low << 16) | high;
    }

    std::int32_t* Find(std::uint16_t a, std::uint16_t b)
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t index = Hash(a, b) & mask;
        for (size_t step = 1;; ++step)
        {
            std::int32_t& slot = m_Buckets[index];
            if (slot < 0)
                return &slot;
            const MeshEdge& edge = m_Edges[static_cast<size_t>(slot)];
            if ((edge.a == a && edge.b == b) || (edge.a == b && edge.b == a))
                return &slot;
            index = (index + step) & mask;
        }
    }

    bool Rehash(size_t bucketCount)
    {
        if (!m_Buckets.assign(bucketCount, -1))
            return false;
        for (size_t i = 0; i < m_Edges.size(); ++i)
            *Find(m_Edges[i].a, m_Edges[i].b) = static_cast<std::int32_t>(i);
        return true;
    }

    dynamic_array<MeshEdge> m_Edges;
    dynamic_array<std::int32_t> m_Buckets;
};

// Frees a labelled block when the scope ends.
struct ScopedBuffer
{
    explicit ScopedBuffer(size_t size)
        : data(static_cast<std::uint8_t*>(
              AllocateWithLabel(size, 16, kMemDefault, kAllocNullOnFailure, "", __LINE__)))
    {
    }
    ~ScopedBuffer()
    {
        if (data != nullptr)
            FreeWithLabel(data, kMemDefault);
    }
    ScopedBuffer(const ScopedBuffer&) = delete;
    ScopedBuffer& operator=(const ScopedBuffer&) = delete;
    std::uint8_t* data;
};
} // namespace

bool SpriteRectToPixelRect(int textureWidth, int textureHeight, const Rectf& rect, int& x0, int& y0, int& x1,
                           int& y1)
{
    const double left = std::floor(static_cast<double>(rect.x));
    const double bottom = std::floor(static_cast<double>(rect.y));
    const double right = std::ceil(static_cast<double>(rect.x) + rect.width);
    const double top = std::ceil(static_cast<double>(rect.y) + rect.height);
    // Non-finite or huge values cannot become pixel positions.
    if (!std::isfinite(left) || !std::isfinite(bottom) || !std::isfinite(right) || !std::isfinite(top))
        return false;
    if (left < 0.0 || bottom < 0.0 || right > textureWidth + 1.0 || top > textureHeight + 1.0)
        return false;
    x0 = static_cast<int>(left);
    y0 = static_cast<int>(bottom);
    x1 = std::min(static_cast<int>(right), textureWidth);
    y1 = std::min(static_cast<int>(top), textureHeight);
    return x1 > x0 && y1 > y0;
}

void GenerateSpriteOutline(InstanceID textureID, const Rectf& rect, const Vector2f& offset,
                           std::uint8_t alphaTolerance, bool holeDetection, int extrude, float detail,
                           int simplifyMode, SpritePaths& outlines)
{
    if (textureID == 0)
        return;
    Texture2D* texture = PPtr<Texture2D>(textureID).GetIfOfType();
    if (texture == nullptr)
        return;
    const int textureWidth = texture->GetDataWidth();
    const int textureHeight = texture->GetDataHeight();
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    if (!SpriteRectToPixelRect(textureWidth, textureHeight, rect, x0, y0, x1, y1))
        return;
    // Given outlines are the sprite's own: they are neither traced nor changed.
    if (!outlines.empty())
        return;

    const int w = x1 - x0;
    const int h = y1 - y0;
    const float ox = static_cast<float>(w) * 0.5f + offset.x - (rect.x - static_cast<float>(x0));
    const float oy = static_cast<float>(h) * 0.5f + offset.y - (rect.y - static_cast<float>(y0));

    const size_t pixelCount = static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight);
    ScopedBuffer image(pixelCount * sizeof(ColorRGBA32));
    ScopedBuffer region(static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(ColorRGBA32));
    if (image.data == nullptr || region.data == nullptr ||
        !texture->GetPixels32(0, reinterpret_cast<ColorRGBA32*>(image.data), static_cast<int>(pixelCount)))
    {
        ErrorString(
            "Sprite outline generation failed - could not read texture pixel data. Did you forget to make "
            "the texture readable?");
        return;
    }
    const size_t rowBytes = static_cast<size_t>(w) * sizeof(ColorRGBA32);
    for (int row = 0; row < h; ++row)
    {
        const size_t source = (static_cast<size_t>(y0 + row) * textureWidth + x0) * sizeof(ColorRGBA32);
        std::memcpy(region.data + static_cast<size_t>(row) * rowBytes, image.data + source, rowBytes);
    }

    // Growth counts as unsigned: a negative request is the largest.
    const unsigned requested = static_cast<unsigned>(extrude);
    const int dilation =
        requested == 0
            ? 1
            : static_cast<int>(std::min<unsigned>(requested, static_cast<unsigned>(kMaxOutlineDilation)));
    const float reduction = detail < 0.0f ? detail : std::max(0.0f, 1.0f - std::min(detail, 1.0f));
    SpriteOutlineGenerator generator;
    generator.Generate(region.data, w, h, alphaTolerance, holeDetection, reduction, 1.0f, dilation,
                       simplifyMode);

    const int count = static_cast<int>(generator.GetOutlines().size());
    if (!outlines.resize(static_cast<size_t>(count)))
        return;
    for (int i = 0; i < count; ++i)
    {
        const Outline traced = generator.GetOutline(i);
        SpritePath path(kMemDynamicArray);
        path.reserve(traced.points.size());
        for (const OutlinePoint& point : traced.points)
            path.push_back(Vector2f(point.position.x - ox, point.position.y - oy));
        outlines[static_cast<size_t>(i)] = std::move(path);
    }
}

void ExtractMeshOutline(const std::uint16_t* indices, std::uint32_t indexCount, const std::uint8_t* positions,
                        std::uint32_t stride, std::uint32_t vertexCount, SpritePath& out)
{
    MeshEdgeTable table;
    for (std::uint32_t i = 0; i + 2 < indexCount; i += 3)
    {
        const std::uint16_t i0 = indices[i];
        const std::uint16_t i1 = indices[i + 1];
        const std::uint16_t i2 = indices[i + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        if (!table.Add(i0, i1) || !table.Add(i1, i2) || !table.Add(i2, i0))
            return;
    }
    dynamic_array<MeshEdge> boundary(kMemTempAlloc);
    for (const MeshEdge& edge : table.Edges())
    {
        if (edge.count == 1 && !boundary.push_back(edge))
            return;
    }
    // Greedy chaining: each next edge starts where the previous one ended, when there is one.
    for (size_t j = 1; j < boundary.size(); ++j)
    {
        for (size_t k = j; k < boundary.size(); ++k)
        {
            if (boundary[k].a == boundary[j - 1].b)
            {
                std::swap(boundary[j], boundary[k]);
                break;
            }
        }
    }
    SpritePath path(out.get_memory_label());
    if (!path.reserve(boundary.size()))
        return;
    for (const MeshEdge& edge : boundary)
    {
        float xy[2];
        std::memcpy(xy, positions + static_cast<size_t>(edge.a) * stride, sizeof(xy));
        path.push_back(Vector2f(xy[0], xy[1]));
    }
    out = std::move(path);
}
