// Outline simplification: staircase fitting, the vertex-collapse simplifier and the farthest-point
// selection.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Geometry/Outline.h"

namespace
{
Vector2f Sub(Vector2f a, Vector2f b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}

Vector2f AddScaled(Vector2f a, Vector2f b, float s)
{
    return Vector2f(a.x + b.x * s, a.y + b.y * s);
}

float Cross(Vector2f a, Vector2f b)
{
    return a.x * b.y - a.y * b.x;
}

// Float bit patterns mapped so that adjacent floats differ by 1 and -0 meets +0.
int64_t OrderedBits(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits < 0 ? -static_cast<int64_t>(bits & 0x7fffffff) : bits;
}

bool WithinUlps(float a, float b, int64_t ulps)
{
    const int64_t d = OrderedBits(a) - OrderedBits(b);
    return d <= ulps && d >= -ulps;
}

int Sign(float v)
{
    return (v > 0.0f) - (v < 0.0f);
}
} // namespace

bool Outline::ComputeOffsetCollapseCost(int index)
{
    if (points.size() < 5)
        return false;
    OutlinePoint& point = At(index);
    const Vector2f p2 = At(index - 2).position, p = At(index - 1).position, v = point.position;
    const Vector2f n = At(index + 1).position, n2 = At(index + 2).position;
    const Vector2f np = At(index - 1).normal, nn = At(index + 1).normal;
    const auto reject = [&point]()
    {
        point.collapseCost = -1.0f;
        point.collapseOffset = 0.0f;
        return false;
    };

    const float dot = np.x * nn.x + np.y * nn.y;
    if (dot < 0.0f || WithinUlps(dot, 0.0f, 10) || WithinUlps(dot, 1.0f, 10))
    {
        point.collapseCost = -1.0f;
        point.collapseOffset = 0.0f;
        return true;
    }

    // The offset t at which the chord P' N' (neighbours pushed along their normals) passes through V.
    const float w = np.y * nn.x - np.x * nn.y;
    const float a = Cross(Sub(nn, np), Sub(v, p)) - Cross(Sub(n, p), np);
    const float b = -Cross(Sub(n, p), Sub(v, p));
    float t1, t2;
    if (std::fabs(w) < 0.00001f)
    {
        if (!(std::fabs(a) > 0.00001f))
            return reject();
        t1 = b / a;
        t2 = -1.0f;
    }
    else
    {
        const float discriminant = a * a - 4.0f * w * b;
        if (discriminant < 0.0f)
            return reject();
        const float root = std::sqrt(discriminant);
        t1 = (a + root) / (2.0f * w);
        t2 = (a - root) / (2.0f * w);
    }
    const float t = (t1 > 0.0f && t2 > 0.0f) ? std::min(t1, t2) : std::max(t1, t2);
    if (!(t > 0.0f) && !WithinUlps(t, 0.0f, 10))
        return reject();

    const Vector2f pMoved = AddScaled(p, np, t), nMoved = AddScaled(n, nn, t);
    point.collapseOffset = t;
    point.collapseCost = Cross(Sub(pMoved, p2), Sub(p, p2)) + Cross(Sub(v, pMoved), Sub(p, pMoved)) +
                         Cross(Sub(nMoved, v), Sub(n, v)) + Cross(Sub(n2, nMoved), Sub(n, nMoved));
    return true;
}

int Outline::FindCheapestVertex() const
{
    int cheapest = -1;
    float best = FLT_MAX;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (!(points[i].collapseCost >= 0.0f))
            continue;
        const float total = points[i].collapseCost + points[i].accumulatedCost;
        if (total < best)
        {
            best = total;
            cheapest = static_cast<int>(i);
        }
    }
    return cheapest;
}

bool Outline::CollapseCheapestVertex()
{
    const int n = static_cast<int>(points.size());
    if (n <= 4)
        return false;
    for (int attempt = 0; attempt <= n; ++attempt)
    {
        const int d = FindCheapestVertex();
        if (d < 0)
            return false;
        OutlinePoint& removed = points[d];
        const float cost = removed.collapseCost;
        const float t = removed.collapseOffset;
        OutlinePoint& prev = At(d - 1);
        OutlinePoint& next = At(d + 1);
        if (removed.side > 0)
        {
            if (SegmentCrossesOutline(prev.position, next.position))
            {
                removed.collapseCost = -1.0f;
                continue;
            }
            prev.accumulatedCost += cost;
            next.accumulatedCost += cost;
            // Both neighbours change their neighbour: both are recomputed.
            dirtyIndices.push_back(Wrap(d - 1));
            dirtyIndices.push_back((d + 1) % n);
        }
        else
        {
            const Vector2f p2 = At(d - 2).position, n2 = At(d + 2).position;
            const Vector2f pMoved = AddScaled(prev.position, prev.normal, t);
            const Vector2f nMoved = AddScaled(next.position, next.normal, t);
            if (SegmentCrossesOutline(p2, pMoved) || SegmentCrossesOutline(pMoved, nMoved) ||
                SegmentCrossesOutline(nMoved, n2))
            {
                removed.collapseCost = -1.0f;
                continue;
            }
            prev.position = pMoved;
            next.position = nMoved;
            prev.accumulatedCost += cost;
            next.accumulatedCost += cost;
            dirtyIndices.push_back(Wrap(d - 2));
            dirtyIndices.push_back(Wrap(d - 1));
            dirtyIndices.push_back(Wrap(d + 1));
            dirtyIndices.push_back(Wrap(d + 2));
        }
        points.erase(points.begin() + d);
        for (int32_t& index : dirtyIndices)
            if (index > d)
                --index;
        return true;
    }
    return false;
}

void Outline::FitPixelChain(std::vector<int, stl_allocator<int, kMemGeometry>>& out, int start, int end) const
{
    if (Wrap(start + 1) == end || start == end)
    {
        out.push_back(end);
        return;
    }
    const Vector2f s = points[start].position, e = points[end].position;
    const float a = s.y - e.y;
    const float b = e.x - s.x;
    const float k = -s.x * a - s.y * b;
    const int steps = Wrap(end - start);
    int farthest = start;
    float largest = -1.0f;
    for (int step = 0; step <= steps; ++step)
    {
        const int i = Wrap(start + step);
        const float deviation = std::fabs(points[i].position.x * a + points[i].position.y * b + k);
        if (deviation > largest)
        {
            largest = deviation;
            farthest = i;
        }
    }
    const float tolerance = static_cast<float>(
        std::max(std::fabs(static_cast<double>(b)) * 0.5, std::fabs(static_cast<double>(a)) * 0.5));
    // The end points themselves never stray; a chain that would split there is accepted whole.
    if (tolerance >= largest || farthest == start || farthest == end)
    {
        out.push_back(end);
        return;
    }
    FitPixelChain(out, start, farthest);
    FitPixelChain(out, farthest, end);
}

bool Outline::FitStraightRuns(float extrude)
{
    const int n = static_cast<int>(points.size());
    if (n < 3)
        return false;
    static const int kCodes[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};

    std::vector<int, stl_allocator<int, kMemGeometry>> breaks;
    breaks.push_back(0);
    unsigned seen = 0; // one bit per direction code
    int first = -1;
    for (int i = 0; i < n; ++i)
    {
        const Vector2f from = points[i].position, to = At(i + 1).position;
        const int code = kCodes[3 * Sign(from.x - to.x) + 4 - Sign(from.y - to.y)];
        if (code < 0)
            continue;
        seen |= 1u << code;
        if (first < 0)
        {
            first = code;
            continue;
        }
        const bool near = code == first || code == (first + 1) % 8 || code == (first + 7) % 8;
        if (near && __builtin_popcount(seen) <= 2)
            continue;
        breaks.push_back(i);
        seen = 0;
        first = -1;
    }

    std::vector<int, stl_allocator<int, kMemGeometry>> kept;
    for (size_t b = 0; b + 1 < breaks.size(); ++b)
        FitPixelChain(kept, breaks[b], breaks[b + 1]);
    FitPixelChain(kept, breaks.back(), breaks.front());

    OutlinePoints fitted;
    fitted.reserve(kept.size());
    for (int index : kept)
    {
        OutlinePoint point = {};
        point.position = points[index].position;
        fitted.push_back(point);
    }
    points.swap(fitted);
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        ComputeNormal(i);
    for (OutlinePoint& point : points)
        point.position = AddScaled(point.position, point.normal, extrude);
    return true;
}

int Outline::FindFarthestPoint(int index) const
{
    if (points.empty())
        return -1;
    const Vector2f from = At(index).position;
    int farthest = -1;
    float best = -1.0f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Vector2f d = Sub(points[i].position, from);
        const float distance = std::sqrt(d.x * d.x + d.y * d.y);
        if (distance >= best)
        {
            best = distance;
            farthest = static_cast<int>(i);
        }
    }
    return farthest;
}

int Outline::FindFarthestInChain(OutlineChain& chain, int start, int end) const
{
    chain.start = start;
    chain.end = end;
    chain.edgeCount = Wrap(end - start);
    chain.farthest = -1;
    if (start == end)
        return -1;
    const Vector2f a = points[start].position, b = points[end].position;
    float best = -1.0f;
    for (int i = start; i != end; i = Wrap(i + 1))
    {
        const float distance = PointSegmentDistance(points[i].position, a, b);
        if (distance >= best)
        {
            best = distance;
            chain.farthest = i;
        }
    }
    return chain.farthest;
}

void Outline::Simplify(int mode, float reduction)
{
    points = sourcePoints;
    reduction = std::clamp(reduction, 0.0f, 1.0f);
    const int n = static_cast<int>(points.size());
    if (n > 4)
    {
        int target = static_cast<int>(static_cast<float>(n) * (1.0f - reduction));
        if (mode == kOutlineSimplifyCollapse)
        {
            target = std::max(target, 5);
            dirtyIndices.clear();
            for (int i = 0; i < n; ++i)
                dirtyIndices.push_back(i);
            for (;;)
            {
                const int m = static_cast<int>(points.size());
                for (int32_t index : dirtyIndices)
                {
                    ComputeNormal(index);
                    ComputeSide(index);
                }
                for (int32_t index : dirtyIndices)
                {
                    const int h = Wrap(index);
                    if (points[h].side <= 0)
                        ComputeOffsetCollapseCost(h);
                    else
                        ComputeDirectCollapseCost(h);
                }
                dirtyIndices.clear();
                if (!CollapseCheapestVertex() || m <= target)
                    break;
            }
        }
        else
        {
            target = std::max(target, 4);
            std::vector<uint8_t, stl_allocator<uint8_t, kMemGeometry>> selected(static_cast<size_t>(n), 0);
            std::vector<OutlineChain, stl_allocator<OutlineChain, kMemGeometry>> heap;
            const auto byEdges = [](const OutlineChain& a, const OutlineChain& b)
            { return a.edgeCount < b.edgeCount; };
            const auto push = [&](int start, int end)
            {
                OutlineChain chain;
                if (FindFarthestInChain(chain, start, end) < 0)
                    return;
                heap.push_back(chain);
                std::push_heap(heap.begin(), heap.end(), byEdges);
            };
            const int h = FindFarthestPoint(0);
            const int l = FindFarthestPoint(h);
            push(h, l);
            push(l, h);
            selected[h] = selected[l] = 1;
            int count = 2;
            while (!heap.empty())
            {
                std::pop_heap(heap.begin(), heap.end(), byEdges);
                const OutlineChain chain = heap.back();
                heap.pop_back();
                selected[chain.farthest] = 1;
                if (++count == target)
                    break;
                push(chain.start, chain.farthest);
                push(chain.farthest, chain.end);
            }
            OutlinePoints chosen;
            for (int i = 0; i < n; ++i)
                if (selected[i])
                    chosen.push_back(sourcePoints[i]);
            points.swap(chosen);
        }
    }
    if (mode == kOutlineSimplifyCollapse && sign == kOutlineSignOuter)
        ClipToBoundsAll();
}
