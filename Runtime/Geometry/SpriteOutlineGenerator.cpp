// Bitmap tracing of sprite alpha: flag the pixel corners touched by opaque pixels, walk the
// boundary of the first flagged corner, invert what it encloses so that the next search finds the
// next boundary (holes come out inverted), and repeat until no corner is left.

#include "Runtime/Geometry/SpriteOutlineGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Step offsets numbered around the circle, and the start code for the direction back to the
// previous point, indexed by 3 * sign(dx) + 4 - sign(dy).
const int kStepX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
const int kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
const int kStartCode[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};

int Sign(float v)
{
    return (v > 0.0f) - (v < 0.0f);
}

constexpr int64_t kMaxGridBits = INT32_MAX;
} // namespace

OutlineBitGrid::~OutlineBitGrid()
{
    MOXEL_FREE(m_Label, m_Words);
}

bool OutlineBitGrid::Resize(int width, int height)
{
    const uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t words = (bits + 31) / 32;
    if (words != m_WordCount)
    {
        MOXEL_FREE(m_Label, m_Words);
        m_Words = nullptr;
        m_WordCount = 0;
        if (words != 0)
        {
            m_Words = static_cast<uint32_t*>(MOXEL_MALLOC_NULL(m_Label, words * sizeof(uint32_t)));
            if (m_Words == nullptr)
            {
                m_Width = m_Height = 0;
                m_BitCount = 0;
                ErrorString(
                    FormatString("Outline grid of %d x %d cells: out of memory", width, height).c_str());
                return false;
            }
        }
    }
    m_Width = width;
    m_Height = height;
    m_BitCount = bits;
    m_WordCount = words;
    if (m_Words != nullptr)
        std::memset(m_Words, 0, words * sizeof(uint32_t));
    return true;
}

bool OutlineBitGrid::Get(int x, int y) const
{
    const uint64_t bit = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * m_Width;
    return (m_Words[bit / 32] >> (bit % 32)) & 1u;
}

void OutlineBitGrid::Flip(int x, int y)
{
    const uint64_t bit = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * m_Width;
    m_Words[bit / 32] ^= 1u << (bit % 32);
}

void OutlineBitGrid::Clear(int x, int y)
{
    const uint64_t bit = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * m_Width;
    m_Words[bit / 32] &= ~(1u << (bit % 32));
}

int64_t OutlineBitGrid::FindFirstSet() const
{
    for (uint64_t w = 0; w < m_WordCount; ++w)
        if (m_Words[w] != 0)
            return static_cast<int64_t>(w * 32 + static_cast<uint64_t>(__builtin_ctz(m_Words[w])));
    return -1;
}

bool OutlineBitGrid::CopyFrom(const OutlineBitGrid& other)
{
    if (!Resize(other.m_Width, other.m_Height))
        return false;
    if (m_WordCount != 0)
        std::memcpy(m_Words, other.m_Words, m_WordCount * sizeof(uint32_t));
    return true;
}

bool OutlineBitGrid::BuildFromAlpha(const uint8_t* pixels, int width, int height, uint8_t alphaCutoff,
                                    int dilation)
{
    if (width < 0 || height < 0 ||
        (static_cast<int64_t>(width) + 1) * (static_cast<int64_t>(height) + 1) > kMaxGridBits)
    {
        ErrorString(FormatString("Cannot trace an outline of a %d x %d image", width, height).c_str());
        return false;
    }
    if (pixels == nullptr && width != 0 && height != 0)
    {
        ErrorString("Cannot trace an outline without pixel data");
        return false;
    }

    OutlineBitGrid opaque(m_Label);
    if (!opaque.Resize(width, height))
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] > alphaCutoff)
                opaque.Flip(x, y);

    if (dilation != 0 && width != 0 && height != 0)
    {
        // Two-pass city-block distance to the nearest opaque pixel.
        const size_t count = static_cast<size_t>(width) * height;
        uint32_t* distance = static_cast<uint32_t*>(MOXEL_MALLOC_NULL(m_Label, count * sizeof(uint32_t)));
        if (distance == nullptr)
        {
            ErrorString(
                FormatString("Outline dilation of a %d x %d image: out of memory", width, height).c_str());
            return false;
        }
        const uint32_t far = static_cast<uint32_t>(width) + static_cast<uint32_t>(height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint32_t& d = distance[static_cast<size_t>(y) * width + x];
                if (opaque.Get(x, y))
                {
                    d = 0;
                    continue;
                }
                d = far;
                if (y > 0)
                    d = std::min(d, distance[static_cast<size_t>(y - 1) * width + x] + 1);
                if (x > 0)
                    d = std::min(d, distance[static_cast<size_t>(y) * width + x - 1] + 1);
            }
        for (int y = height - 1; y >= 0; --y)
            for (int x = width - 1; x >= 0; --x)
            {
                uint32_t& d = distance[static_cast<size_t>(y) * width + x];
                if (y + 1 < height)
                    d = std::min(d, distance[static_cast<size_t>(y + 1) * width + x] + 1);
                if (x + 1 < width)
                    d = std::min(d, distance[static_cast<size_t>(y) * width + x + 1] + 1);
                if (d <= static_cast<uint32_t>(dilation) && !opaque.Get(x, y))
                    opaque.Flip(x, y);
            }
        MOXEL_FREE(m_Label, distance);
    }

    if (!Resize(width + 1, height + 1))
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (opaque.Get(x, y))
                for (int corner = 0; corner < 4; ++corner)
                {
                    const int cx = x + (corner & 1), cy = y + (corner >> 1);
                    if (!Get(cx, cy))
                        Flip(cx, cy);
                }
    return true;
}

bool SpriteOutlineGenerator::TraceStep(Vector2f previous, Vector2f current, Vector2f& next) const
{
    next = Vector2f(-1.0f, -1.0f);
    const int start = kStartCode[3 * Sign(previous.x - current.x) + 4 - Sign(previous.y - current.y)];
    if (start < 0)
        return false;
    const int cx = static_cast<int>(current.x), cy = static_cast<int>(current.y);
    for (int k = 0; k < 8; ++k)
    {
        const int code = (start + k) % 8;
        const int x = cx + kStepX[code], y = cy + kStepY[code];
        if (m_Work.Contains(x, y) && m_Work.Get(x, y))
        {
            next = Vector2f(static_cast<float>(x), static_cast<float>(y));
            return true;
        }
    }
    return false;
}

void SpriteOutlineGenerator::EraseContour(const OutlinePoints& points)
{
    const size_t n = points.size();
    if (n == 0)
        return;
    const int x0 = static_cast<int>(points[0].position.x);
    const auto invertSpan = [&](int xr, int yr)
    {
        for (int x = std::min(x0, xr); x < std::max(x0, xr); ++x)
            if (m_Work.Contains(x, yr))
                m_Work.Flip(x, yr);
    };

    float prevY = points[n - 1].position.y;
    size_t j = 0;
    for (;;)
    {
        // A run of points on one row; its representative is the far end in the walking direction.
        Vector2f r = points[j].position;
        size_t end = j + 1;
        for (; end < n && points[end].position.y == points[j].position.y; ++end)
        {
            const Vector2f q = points[end].position;
            if ((q.x > r.x && r.y > prevY) || (q.x < r.x && r.y < prevY))
                r = q;
        }
        const int xr = static_cast<int>(r.x), yr = static_cast<int>(r.y);
        invertSpan(xr, yr);
        if (end >= n)
            break;
        // The contour turns back to the row it came from: that row's span counts twice.
        if (r.y != prevY && points[end].position.y == prevY)
            invertSpan(xr, yr);
        prevY = r.y;
        j = end;
    }
    for (const OutlinePoint& point : points)
    {
        const int x = static_cast<int>(point.position.x), y = static_cast<int>(point.position.y);
        if (m_Work.Contains(x, y))
            m_Work.Clear(x, y);
    }
}

bool SpriteOutlineGenerator::TraceNextContour(OutlinePoints& points, int& sign, float& area)
{
    // A boundary walk enters each cell from at most eight directions; a longer walk is not a boundary.
    const uint64_t maxSteps = 8ull * static_cast<uint64_t>(m_Work.Width()) * m_Work.Height() + 8;
    for (;;)
    {
        points.clear();
        const int64_t first = m_Work.FindFirstSet();
        if (first < 0)
            return false;
        const int x = static_cast<int>(first % m_Work.Width()), y = static_cast<int>(first / m_Work.Width());
        sign = (m_Solid.Contains(x, y) && m_Solid.Get(x, y)) ? kOutlineSignOuter : kOutlineSignHole;

        const Vector2f start(static_cast<float>(x), static_cast<float>(y));
        OutlinePoint point = {};
        point.position = start;
        points.push_back(point);
        Vector2f previous(start.x - 1.0f, start.y), current = start, next;
        float traced = 0.0f;
        for (uint64_t step = 0; step < maxSteps && TraceStep(previous, current, next); ++step)
        {
            traced += (current.x * next.y - current.y * next.x) * 0.5f;
            if (next == start)
                break;
            point.position = next;
            points.push_back(point);
            previous = current;
            current = next;
        }
        EraseContour(points);
        if (std::fabs(traced) < 4.0f)
            continue;
        if ((sign == kOutlineSignOuter && traced < 0.0f) || (sign == kOutlineSignHole && traced > 0.0f))
            std::reverse(points.begin(), points.end());
        area = std::fabs(traced);
        return true;
    }
}

bool SpriteOutlineGenerator::Generate(const uint8_t* pixels, int width, int height, uint8_t alphaCutoff,
                                      bool holeDetection, float reduction, float extrude, int dilation,
                                      int mode)
{
    if (!m_Solid.BuildFromAlpha(pixels, width, height, alphaCutoff, dilation) || !m_Work.CopyFrom(m_Solid))
        return false;

    const bool automatic = reduction < 0.0f;
    const float imageArea = static_cast<float>(width) * static_cast<float>(height);
    float totalArea = 0.0f;
    OutlinePoints points;
    int sign = 0;
    float area = 0.0f;
    // Every contour clears at least its start cell; the bound only guards against a walk that the
    // inversion keeps feeding.
    const uint64_t maxContours = 4ull * static_cast<uint64_t>(m_Work.Width()) * m_Work.Height() + 16;
    uint64_t contours = 0;
    while (TraceNextContour(points, sign, area))
    {
        if (++contours > maxContours)
        {
            ErrorString(
                FormatString("Outline tracing of a %d x %d image did not finish", width, height).c_str());
            return false;
        }
        if (!holeDetection && sign == kOutlineSignHole)
            continue;
        if (sign == kOutlineSignHole && area < 0.25f * imageArea && automatic)
            continue;
        totalArea += sign == kOutlineSignHole ? -area : area;

        m_Outlines.emplace_back();
        Outline& outline = m_Outlines.back();
        outline.width = width;
        outline.height = height;
        outline.sign = sign;
        outline.area = area;
        outline.points = points;
        if (outline.points.size() > 2)
            outline.FitStraightRuns(extrude);
        outline.UpdateBounds();
        outline.sourcePoints = outline.points;
    }

    if (automatic)
        reduction = ComputeAutoReduction(totalArea, 0.00040690103f);
    for (Outline& outline : m_Outlines)
    {
        outline.Simplify(mode, reduction);
        for (OutlinePoint& point : outline.points)
            point.position =
                Vector2f(std::floor(point.position.x + 0.5f), std::floor(point.position.y + 0.5f));
    }
    return true;
}

float SpriteOutlineGenerator::ComputeAutoReduction(float totalArea, float factor) const
{
    float sum = 0.0f;
    for (const Outline& outline : m_Outlines)
        sum += outline.sign == kOutlineSignHole ? 2.0f : static_cast<float>(outline.points.size()) - 2.0f;
    // Nothing to spend vertices on: reduce as far as possible.
    if (sum == 0.0f)
        return 1.0f;
    const float result = 1.0f - totalArea * factor / sum;
    return std::isnan(result) ? 1.0f : std::clamp(result, 0.0f, 1.0f);
}

Outline SpriteOutlineGenerator::GetOutline(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Outlines.size())
    {
        ErrorString(FormatString("Outline index %d is out of range (%d outlines)", index,
                                 static_cast<int>(m_Outlines.size()))
                        .c_str());
        return Outline();
    }
    Outline copy = m_Outlines[static_cast<size_t>(index)];
    RemoveCollinearPoints(copy.points);
    return copy;
}

bool SpriteOutlineGenerator::GetBounds(Rectf& rect) const
{
    if (m_Outlines.empty())
        return false;
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (const Outline& outline : m_Outlines)
    {
        minX = std::min(minX, outline.minX);
        minY = std::min(minY, outline.minY);
        maxX = std::max(maxX, outline.maxX);
        maxY = std::max(maxY, outline.maxY);
    }
    rect.x = minX;
    rect.y = minY;
    rect.width = maxX - minX;
    rect.height = maxY - minY;
    return true;
}
