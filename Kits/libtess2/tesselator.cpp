// Nonzero-winding tessellation of non-crossing contours by ear clipping. Each contour is first
// classified by the winding numbers on its two sides (the other contours' winding at one of its
// points, and that plus its own orientation): a contour with filling only inside bounds a filled
// region, one with filling only outside bounds a hole, and one with filling on both sides (a
// contour nested in a region of the same orientation) bounds nothing. Each hole is joined to the
// smallest filled contour around it by a bridge (a two-way cut from its rightmost vertex to a
// vertex visible along the +x ray), and the resulting single ring is ear-clipped.

#include "Kits/libtess2/tesselator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/STLAllocator.h"

namespace
{
struct TessPoint
{
    double x, y;
};

template <typename T>
using TessVector = std::vector<T, stl_allocator<T, kMemGeometry>>;
using PointList = TessVector<TessPoint>;

double Orient(const TessPoint& a, const TessPoint& b, const TessPoint& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool SamePoint(const TessPoint& a, const TessPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

double SignedArea(const PointList& points)
{
    double sum = 0.0;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        sum += points[j].x * points[i].y - points[i].x * points[j].y;
    return sum * 0.5;
}

bool OnSegment(const TessPoint& p, const TessPoint& a, const TessPoint& b)
{
    return Orient(a, b, p) == 0.0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
           p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
}

bool OnBoundary(const PointList& contour, const TessPoint& p)
{
    for (size_t i = 0, j = contour.size() - 1; i < contour.size(); j = i++)
        if (OnSegment(p, contour[j], contour[i]))
            return true;
    return false;
}

int WindingNumber(const PointList& contour, const TessPoint& p)
{
    int winding = 0;
    for (size_t i = 0, j = contour.size() - 1; i < contour.size(); j = i++)
    {
        const TessPoint& a = contour[j];
        const TessPoint& b = contour[i];
        if (a.y <= p.y)
        {
            if (b.y > p.y && Orient(a, b, p) > 0.0)
                ++winding;
        }
        else if (b.y <= p.y && Orient(a, b, p) < 0.0)
            --winding;
    }
    return winding;
}

struct Bounds
{
    double minX, minY, maxX, maxY;
};

Bounds BoundsOf(const PointList& points)
{
    Bounds b = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const TessPoint& p : points)
    {
        b.minX = std::min(b.minX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxX = std::max(b.maxX, p.x);
        b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

bool BoundsOverlap(const Bounds& a, const Bounds& b)
{
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// The winding of `other` around `contour`'s region edge: measured at a point of `contour` (a vertex,
// else an edge midpoint) that does not lie on `other`. Contours that coincide everywhere count 0.
int WindingAround(const PointList& contour, const PointList& other)
{
    for (const TessPoint& p : contour)
        if (!OnBoundary(other, p))
            return WindingNumber(other, p);
    for (size_t i = 0, j = contour.size() - 1; i < contour.size(); j = i++)
    {
        const TessPoint mid = {(contour[i].x + contour[j].x) * 0.5, (contour[i].y + contour[j].y) * 0.5};
        if (!OnBoundary(other, mid))
            return WindingNumber(other, mid);
    }
    return 0;
}

struct Node
{
    TessPoint p;
    int vertex;
    int prev, next;
};

class RingTriangulator
{
public:
    RingTriangulator(TessVector<Node>& nodes, TessVector<TESSindex>& elements)
        : m_Nodes(nodes), m_Elements(elements)
    {
    }

    // Appends a closed ring of vertices (in the given order) and returns one of its nodes.
    int AddRing(const PointList& points, int firstVertex, bool reverse)
    {
        const int count = static_cast<int>(points.size());
        const int base = static_cast<int>(m_Nodes.size());
        for (int k = 0; k < count; ++k)
        {
            const int source = reverse ? count - 1 - k : k;
            m_Nodes.push_back(Node{points[source], firstVertex + source, base + (k + count - 1) % count,
                                   base + (k + 1) % count});
        }
        return base;
    }

    // Joins the hole ring holding `holeNode` into the ring holding `outerNode`; false when the hole
    // is not reachable along the +x ray (it then stays out of the result).
    bool Bridge(int outerNode, int holeNode)
    {
        int m = holeNode;
        for (int n = m_Nodes[holeNode].next; n != holeNode; n = m_Nodes[n].next)
            if (m_Nodes[n].p.x > m_Nodes[m].p.x)
                m = n;
        const TessPoint mp = m_Nodes[m].p;

        int best = -1;
        double bestX = INFINITY;
        int a = outerNode;
        do
        {
            const int b = m_Nodes[a].next;
            const TessPoint& pa = m_Nodes[a].p;
            const TessPoint& pb = m_Nodes[b].p;
            if (pa.y != pb.y && std::min(pa.y, pb.y) <= mp.y && mp.y <= std::max(pa.y, pb.y))
            {
                const double x = pa.x + (mp.y - pa.y) * (pb.x - pa.x) / (pb.y - pa.y);
                if (x >= mp.x && x < bestX)
                {
                    bestX = x;
                    best = pa.x > pb.x ? a : b;
                    if (x == pa.x && pa.y == mp.y)
                        best = a;
                    else if (x == pb.x && pb.y == mp.y)
                        best = b;
                }
            }
            a = b;
        } while (a != outerNode);
        if (best < 0)
            return false;

        const TessPoint hit = {bestX, mp.y};
        const TessPoint candidate = m_Nodes[best].p;
        if (!SamePoint(candidate, hit))
        {
            // A vertex inside the triangle (M, hit, candidate) would block the view: take the one
            // closest in angle to the ray, then the nearest.
            double bestTan = INFINITY;
            int n = outerNode;
            do
            {
                const TessPoint& p = m_Nodes[n].p;
                if (n != best && PointInTriangle(p, mp, hit, candidate) && p.x > mp.x)
                {
                    const double tan = std::fabs(p.y - mp.y) / (p.x - mp.x);
                    const double dx = p.x - mp.x;
                    if (tan < bestTan || (tan == bestTan && dx < m_Nodes[best].p.x - mp.x))
                    {
                        bestTan = tan;
                        best = n;
                    }
                }
                n = m_Nodes[n].next;
            } while (n != outerNode);
        }

        // After earlier bridges a position can appear twice in the ring: use the copy whose
        // interior wedge faces M.
        int n = outerNode;
        do
        {
            if (SamePoint(m_Nodes[n].p, m_Nodes[best].p) && WedgeContains(n, mp))
            {
                best = n;
                break;
            }
            n = m_Nodes[n].next;
        } while (n != outerNode);

        Splice(best, m);
        return true;
    }

    // Ear-clips the ring holding `start`, appending triangles (counter-clockwise) to the elements.
    void Clip(int start)
    {
        int count = 1;
        for (int n = m_Nodes[start].next; n != start; n = m_Nodes[n].next)
            ++count;
        int current = start;
        int stalled = 0;
        while (count > 3)
        {
            const int prev = m_Nodes[current].prev;
            const int next = m_Nodes[current].next;
            if (IsEar(prev, current, next))
            {
                Emit(prev, current, next);
                current = Remove(current);
                --count;
                stalled = 0;
                continue;
            }
            current = next;
            if (++stalled < count)
                continue;
            // A whole round without an ear: drop a degenerate corner, else cut any convex one.
            const int fallback = FindFallback(current);
            if (fallback < 0)
                return;
            if (Convexity(fallback) > 0.0)
                Emit(m_Nodes[fallback].prev, fallback, m_Nodes[fallback].next);
            current = Remove(fallback);
            --count;
            stalled = 0;
        }
        if (count == 3 && Convexity(current) > 0.0)
            Emit(m_Nodes[current].prev, current, m_Nodes[current].next);
    }

private:
    static bool PointInTriangle(const TessPoint& p, const TessPoint& a, const TessPoint& b,
                                const TessPoint& c)
    {
        const double d1 = Orient(a, b, p), d2 = Orient(b, c, p), d3 = Orient(c, a, p);
        const bool hasNegative = d1 < 0.0 || d2 < 0.0 || d3 < 0.0;
        const bool hasPositive = d1 > 0.0 || d2 > 0.0 || d3 > 0.0;
        return !(hasNegative && hasPositive);
    }

    double Convexity(int n) const
    {
        return Orient(m_Nodes[m_Nodes[n].prev].p, m_Nodes[n].p, m_Nodes[m_Nodes[n].next].p);
    }

    bool WedgeContains(int n, const TessPoint& q) const
    {
        const TessPoint& a = m_Nodes[m_Nodes[n].prev].p;
        const TessPoint& p = m_Nodes[n].p;
        const TessPoint& b = m_Nodes[m_Nodes[n].next].p;
        if (Orient(a, p, b) >= 0.0)
            return Orient(a, p, q) >= 0.0 && Orient(p, b, q) >= 0.0;
        return Orient(a, p, q) >= 0.0 || Orient(p, b, q) >= 0.0;
    }

    void Splice(int outer, int hole)
    {
        const int outerNext = m_Nodes[outer].next;
        const int holePrev = m_Nodes[hole].prev;
        const int holeCopy = static_cast<int>(m_Nodes.size());
        const int outerCopy = holeCopy + 1;
        m_Nodes.push_back(Node{m_Nodes[hole].p, m_Nodes[hole].vertex, holePrev, outerCopy});
        m_Nodes.push_back(Node{m_Nodes[outer].p, m_Nodes[outer].vertex, holeCopy, outerNext});
        m_Nodes[outer].next = hole;
        m_Nodes[hole].prev = outer;
        m_Nodes[holePrev].next = holeCopy;
        m_Nodes[outerNext].prev = outerCopy;
    }

    bool IsEar(int prev, int current, int next) const
    {
        const TessPoint& a = m_Nodes[prev].p;
        const TessPoint& b = m_Nodes[current].p;
        const TessPoint& c = m_Nodes[next].p;
        if (Orient(a, b, c) <= 0.0)
            return false;
        // Only reflex or flat corners can reach into a convex corner's triangle.
        for (int n = m_Nodes[next].next; n != prev; n = m_Nodes[n].next)
        {
            const TessPoint& p = m_Nodes[n].p;
            if (SamePoint(p, a) || SamePoint(p, b) || SamePoint(p, c))
                continue;
            if (Convexity(n) <= 0.0 && PointInTriangle(p, a, b, c))
                return false;
        }
        return true;
    }

    int FindFallback(int start) const
    {
        int n = start;
        do
        {
            if (Convexity(n) == 0.0)
                return n;
            n = m_Nodes[n].next;
        } while (n != start);
        do
        {
            if (Convexity(n) > 0.0)
                return n;
            n = m_Nodes[n].next;
        } while (n != start);
        return -1;
    }

    int Remove(int n)
    {
        const int prev = m_Nodes[n].prev;
        const int next = m_Nodes[n].next;
        m_Nodes[prev].next = next;
        m_Nodes[next].prev = prev;
        return next;
    }

    void Emit(int a, int b, int c)
    {
        m_Elements.push_back(m_Nodes[a].vertex);
        m_Elements.push_back(m_Nodes[b].vertex);
        m_Elements.push_back(m_Nodes[c].vertex);
    }

    TessVector<Node>& m_Nodes;
    TessVector<TESSindex>& m_Elements;
};

struct ContourInfo
{
    PointList points;
    Bounds bounds;
    double area;
    int firstVertex;
    bool filledInside;
};
} // namespace

struct TESStesselator
{
    TessVector<PointList> contours;
    TessVector<TESSreal> vertices;
    TessVector<TESSindex> elements;
};

extern "C"
{
    TESStesselator* tessNewTess(TESSalloc* alloc)
    {
        if (alloc != nullptr)
            return nullptr;
        return MOXEL_NEW(TESStesselator, kMemGeometry);
    }

    void tessDeleteTess(TESStesselator* tess)
    {
        if (tess != nullptr)
            MOXEL_DELETE(tess, kMemGeometry);
    }

    void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
    {
        if (tess == nullptr || pointer == nullptr || count <= 0 || size < 2 || size > 3)
            return;
        if (stride <= 0)
            stride = static_cast<int>(sizeof(TESSreal)) * size;
        PointList points;
        points.reserve(static_cast<size_t>(count));
        const unsigned char* bytes = static_cast<const unsigned char*>(pointer);
        for (int i = 0; i < count; ++i)
        {
            const TESSreal* v = reinterpret_cast<const TESSreal*>(bytes + static_cast<size_t>(i) * stride);
            points.push_back(TessPoint{v[0], v[1]});
        }
        tess->contours.push_back(std::move(points));
    }

    int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                      const TESSreal* /*normal*/)
    {
        if (tess == nullptr)
            return 0;
        tess->vertices.clear();
        tess->elements.clear();
        if (windingRule != TESS_WINDING_NONZERO || elementType != TESS_POLYGONS || polySize != 3 ||
            vertexSize != 2)
            return 0;

        // Repeated consecutive points and flat contours add nothing.
        TessVector<ContourInfo> contours;
        int vertexCount = 0;
        for (const PointList& source : tess->contours)
        {
            PointList points;
            for (const TessPoint& p : source)
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    return 0;
                else if (points.empty() || !SamePoint(points.back(), p))
                    points.push_back(p);
            while (points.size() > 1 && SamePoint(points.front(), points.back()))
                points.pop_back();
            if (points.size() < 3)
                continue;
            const double area = SignedArea(points);
            if (area == 0.0)
                continue;
            const Bounds bounds = BoundsOf(points);
            contours.push_back(ContourInfo{std::move(points), bounds, area, 0, false});
        }

        // Winding of the other contours around each one; only contours whose bounds overlap can
        // wind around each other, found by a sweep over the bounds sorted by their left edge.
        TessVector<int> byLeft(contours.size());
        for (size_t i = 0; i < contours.size(); ++i)
            byLeft[i] = static_cast<int>(i);
        std::sort(byLeft.begin(), byLeft.end(),
                  [&](int a, int b) { return contours[a].bounds.minX < contours[b].bounds.minX; });
        TessVector<int> windingAround(contours.size(), 0);
        for (size_t si = 0; si < byLeft.size(); ++si)
        {
            const int i = byLeft[si];
            for (size_t sj = si + 1; sj < byLeft.size(); ++sj)
            {
                const int j = byLeft[sj];
                if (contours[j].bounds.minX > contours[i].bounds.maxX)
                    break;
                if (!BoundsOverlap(contours[i].bounds, contours[j].bounds))
                    continue;
                windingAround[i] += WindingAround(contours[i].points, contours[j].points);
                windingAround[j] += WindingAround(contours[j].points, contours[i].points);
            }
        }

        TessVector<int> outers, holes;
        for (size_t i = 0; i < contours.size(); ++i)
        {
            const int around = windingAround[i];
            const int inside = around + (contours[i].area > 0.0 ? 1 : -1);
            if (around == 0 && inside != 0)
                outers.push_back(static_cast<int>(i));
            else if (around != 0 && inside == 0)
                holes.push_back(static_cast<int>(i));
            else
                continue;
            contours[i].firstVertex = vertexCount;
            vertexCount += static_cast<int>(contours[i].points.size());
            for (const TessPoint& p : contours[i].points)
            {
                tess->vertices.push_back(static_cast<TESSreal>(p.x));
                tess->vertices.push_back(static_cast<TESSreal>(p.y));
            }
        }

        // Each hole goes to the smallest filled contour around it.
        TessVector<TessVector<int>> holesOf(contours.size());
        for (int h : holes)
        {
            int owner = -1;
            for (int o : outers)
            {
                if (!BoundsOverlap(contours[h].bounds, contours[o].bounds))
                    continue;
                if (WindingAround(contours[h].points, contours[o].points) == 0)
                    continue;
                if (owner < 0 || std::fabs(contours[o].area) < std::fabs(contours[owner].area))
                    owner = o;
            }
            if (owner >= 0)
                holesOf[owner].push_back(h);
        }

        TessVector<Node> nodes;
        for (int o : outers)
        {
            nodes.clear();
            RingTriangulator ring(nodes, tess->elements);
            const int start =
                ring.AddRing(contours[o].points, contours[o].firstVertex, contours[o].area < 0.0);
            TessVector<int>& own = holesOf[o];
            // Rightmost holes first, so each bridge only crosses territory already joined.
            std::sort(own.begin(), own.end(),
                      [&](int a, int b) { return contours[a].bounds.maxX > contours[b].bounds.maxX; });
            for (int h : own)
            {
                const int hole =
                    ring.AddRing(contours[h].points, contours[h].firstVertex, contours[h].area > 0.0);
                ring.Bridge(start, hole);
            }
            ring.Clip(start);
        }
        return 1;
    }

    int tessGetVertexCount(TESStesselator* tess)
    {
        return tess != nullptr ? static_cast<int>(tess->vertices.size() / 2) : 0;
    }

    const TESSreal* tessGetVertices(TESStesselator* tess)
    {
        return tess != nullptr ? tess->vertices.data() : nullptr;
    }

    int tessGetElementCount(TESStesselator* tess)
    {
        return tess != nullptr ? static_cast<int>(tess->elements.size() / 3) : 0;
    }

    const TESSindex* tessGetElements(TESStesselator* tess)
    {
        return tess != nullptr ? tess->elements.data() : nullptr;
    }
}
