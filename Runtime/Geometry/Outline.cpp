#include "Runtime/Geometry/Outline.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
Vector2f Sub(Vector2f a, Vector2f b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}

float Cross(Vector2f a, Vector2f b)
{
    return a.x * b.y - a.y * b.x;
}

Vector2f NormalizedOrZero(Vector2f v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length > 0.00001f)
        return Vector2f(v.x / length, v.y / length);
    return Vector2f(0.0f, 0.0f);
}

float Distance(Vector2f a, Vector2f b)
{
    const Vector2f d = Sub(a, b);
    return std::sqrt(d.x * d.x + d.y * d.y);
}
} // namespace

int Outline::Wrap(int index) const
{
    const int n = static_cast<int>(points.size());
    if (index >= n)
        return index % n;
    if (index < 0)
        return n - 1 - ((-index - 1) % n);
    return index;
}

bool Outline::ComputeNormal(int index)
{
    if (points.size() < 3)
        return false;
    const Vector2f p = At(index - 1).position, v = At(index).position, n = At(index + 1).position;
    const Vector2f e1 = NormalizedOrZero(Vector2f(v.y - p.y, p.x - v.x));
    const Vector2f e2 = NormalizedOrZero(Vector2f(n.y - v.y, v.x - n.x));
    At(index).normal = NormalizedOrZero(Vector2f(e1.x + e2.x, e1.y + e2.y));
    return true;
}

bool Outline::ComputeSide(int index)
{
    if (points.size() < 3)
        return false;
    const Vector2f p = At(index - 1).position, v = At(index).position, n = At(index + 1).position;
    const float turn = Cross(Sub(n, p), Sub(v, p));
    int side;
    if (turn > 0.0f)
        side = 1;
    else if (turn < 0.0f)
        side = -1;
    else if (p.y != n.y)
        side = p.y < n.y ? 1 : -1;
    else
        side = n.x < p.x ? 1 : -1;
    At(index).side = side;
    return true;
}

bool Outline::ComputeDirectCollapseCost(int index)
{
    if (points.size() < 3)
        return false;
    const Vector2f p = At(index - 1).position, v = At(index).position, n = At(index + 1).position;
    const float cost = Cross(Sub(n, p), Sub(v, p));
    OutlinePoint& point = At(index);
    point.collapseOffset = 0.0f;
    if (cost >= 0.0f)
    {
        point.collapseCost = cost + 0.0f; // no negative zero
        return true;
    }
    point.collapseCost = -1.0f;
    return false;
}

bool SegmentsIntersect(Vector2f a, Vector2f b, Vector2f c, Vector2f d)
{
    const float den = (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y);
    const float uaNumerator = (d.x - c.x) * (a.y - c.y) - (d.y - c.y) * (a.x - c.x);
    const float ubNumerator = (b.x - a.x) * (a.y - c.y) - (b.y - a.y) * (a.x - c.x);
    if (std::fabs(den) < 0.00001f)
        return false;
    const double ua = static_cast<double>(uaNumerator) / den;
    const double ub = static_cast<double>(ubNumerator) / den;
    return ua >= 0.0 && ua <= 1.0 && ub >= 0.0 && ub <= 1.0;
}

bool Outline::SegmentCrossesOutline(Vector2f p, Vector2f q) const
{
    const int n = static_cast<int>(points.size());
    for (int j = 0; j < n; ++j)
    {
        const Vector2f a = points[j].position;
        const Vector2f b = points[(j + 1) % n].position;
        if (a == p || b == q || a == q || b == p)
            continue;
        if (SegmentsIntersect(p, q, a, b))
            return true;
    }
    return false;
}

void Outline::UpdateBounds()
{
    float lowX = FLT_MAX, lowY = FLT_MAX, highX = -FLT_MAX, highY = -FLT_MAX;
    for (const OutlinePoint& point : points)
    {
        lowX = std::fmin(lowX, point.position.x);
        lowY = std::fmin(lowY, point.position.y);
        highX = std::fmax(highX, point.position.x);
        highY = std::fmax(highY, point.position.y);
    }
    const auto clamp = [](float value, int32_t size)
    { return value < 0.0f ? 0.0f : std::fmin(static_cast<float>(size), value); };
    minX = clamp(lowX, width);
    minY = clamp(lowY, height);
    maxX = clamp(highX, width);
    maxY = clamp(highY, height);
}

void Outline::SetImageSize(int imageWidth, int imageHeight)
{
    width = imageWidth;
    height = imageHeight;
    UpdateBounds();
}

void Outline::ClipToBounds(int side)
{
    const auto inside = [&](Vector2f p)
    {
        switch (side)
        {
        case kOutlineClipMinX:
            return p.x >= minX;
        case kOutlineClipMaxX:
            return p.x <= maxX;
        case kOutlineClipMaxY:
            return p.y <= maxY;
        default:
            return p.y >= minY;
        }
    };
    const auto crossing = [&](Vector2f a, Vector2f b)
    {
        const float m = (b.y - a.y) / (b.x - a.x);
        const double c = static_cast<double>(a.y) - static_cast<double>(m) * a.x;
        OutlinePoint out = {};
        if (side == kOutlineClipMinX || side == kOutlineClipMaxX)
        {
            const float x = side == kOutlineClipMinX ? minX : maxX;
            out.position = Vector2f(x, static_cast<float>(m * static_cast<double>(x) + c));
        }
        else
        {
            const float y = side == kOutlineClipMaxY ? maxY : minY;
            const float x = std::isfinite(m) ? static_cast<float>((y - c) / m) : a.x;
            out.position = Vector2f(x, y);
        }
        return out;
    };

    OutlinePoints clipped;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const OutlinePoint& current = points[i];
        const OutlinePoint& next = points[(i + 1) % n];
        const bool currentInside = inside(current.position);
        if (inside(next.position))
        {
            if (!currentInside)
                clipped.push_back(crossing(next.position, current.position));
            OutlinePoint kept = {};
            kept.position = next.position;
            clipped.push_back(kept);
        }
        else if (currentInside)
            clipped.push_back(crossing(next.position, current.position));
    }
    points.swap(clipped);
}

void Outline::ClipToBoundsAll()
{
    ClipToBounds(kOutlineClipMinX);
    ClipToBounds(kOutlineClipMaxX);
    ClipToBounds(kOutlineClipMinY);
    ClipToBounds(kOutlineClipMaxY);
}

float PointSegmentDistance(Vector2f p, Vector2f a, Vector2f b)
{
    const Vector2f ab = Sub(b, a);
    const Vector2f ap = Sub(p, a);
    const float t = ap.x * ab.x + ap.y * ab.y;
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    if (t <= 0.0f)
        return Distance(p, a);
    if (t >= lengthSquared)
        return Distance(p, b);
    const float f = t / lengthSquared;
    return Distance(p, Vector2f(a.x + ab.x * f, a.y + ab.y * f));
}

void RemoveCollinearPoints(OutlinePoints& points)
{
    constexpr float kTolerance = 0.0001f;
    for (size_t i = 0; i + 2 < points.size();)
    {
        if (PointSegmentDistance(points[i + 1].position, points[i].position, points[i + 2].position) <=
            kTolerance)
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(i + 1));
        else
            ++i;
    }
    if (points.size() >= 3 && PointSegmentDistance(points.front().position, points.back().position,
                                                   points[1].position) <= kTolerance)
        points.erase(points.begin());
    if (points.size() >= 3 && PointSegmentDistance(points.back().position, points[points.size() - 2].position,
                                                   points.front().position) <= kTolerance)
        points.pop_back();
}
