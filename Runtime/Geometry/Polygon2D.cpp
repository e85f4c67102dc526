#include "Runtime/Geometry/Polygon2D.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Runtime/Logging/LogAssert.h"

namespace
{
float Dot(Vector2f a, Vector2f b)
{
    return a.x * b.x + a.y * b.y;
}

Vector2f Subtract(Vector2f a, Vector2f b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}

bool IsFinite(float value)
{
    constexpr std::uint32_t kExponentBits = 0x7f800000u;
    return (std::bit_cast<std::uint32_t>(value) & kExponentBits) != kExponentBits;
}
} // namespace

void Polygon2D::ReleaseAll()
{
    // Destroying the paths releases their storage; clear() then frees the outer block.
    m_Paths.clear();
}

void Polygon2D::SetPathCountToOne()
{
    if (m_Paths.capacity() == 0)
        m_Paths.reserve(1);
    m_Paths.resize(1, Path(GetMemoryLabel()));
}

bool Polygon2D::CopyPath(Path& target, const Path& source)
{
    // The copy is made before target lets go of its storage, so source may be target itself or
    // borrow target's points.
    Path copy(GetMemoryLabel());
    if (!copy.assign(source.begin(), source.end()))
        return false;
    target.clear();
    target.set_memory_label(GetMemoryLabel());
    target = std::move(copy);
    return true;
}

void Polygon2D::SetPoints(const Vector2f* points, size_t count)
{
    Path copy(GetMemoryLabel());
    if (count != 0 && !copy.assign(points, points + count))
        return;
    SetPathCountToOne();
    if (m_Paths.empty())
        return;
    m_Paths[0].clear();
    m_Paths[0].set_memory_label(GetMemoryLabel());
    m_Paths[0] = std::move(copy);
}

void Polygon2D::SetPathCount(int count)
{
    const size_t newCount = count > 0 ? static_cast<size_t>(count) : 0;
    if (!m_Paths.reserve(newCount))
        return;
    m_Paths.resize(newCount, Path(GetMemoryLabel()));
}

void Polygon2D::SetPath(int index, const Path& path)
{
    if (index == 0 && m_Paths.empty())
        SetPathCountToOne();
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
    {
        ReportLogMessage("Failed setting path. Index is out of bounds.", 0, "", 27, kLogModeError, 0, 0, 0);
        return;
    }
    CopyPath(m_Paths[static_cast<size_t>(index)], path);
}

void Polygon2D::CopyFrom(const Polygon2D& other)
{
    if (&other == this)
        return;
    if (other.m_Paths.empty())
    {
        ReleaseAll();
        return;
    }
    SetPathCount(other.GetPathCount());
    const size_t count = m_Paths.size() < other.m_Paths.size() ? m_Paths.size() : other.m_Paths.size();
    for (size_t i = 0; i < count; ++i)
        CopyPath(m_Paths[i], other.m_Paths[i]);
}

void Polygon2D::GenerateCircle(int sides, Vector2f radius, Vector2f centre)
{
    if (sides < 1)
    {
        ReportLogMessage("Failed generating a circle. It needs at least one side.", 0, "", 0, kLogModeError,
                         0, 0, 0);
        return;
    }
    ReleaseAll();
    SetPathCountToOne();
    if (m_Paths.empty())
        return;
    Path& path = m_Paths[0];
    if (!path.resize(static_cast<size_t>(sides)))
        return;
    // The angle is accumulated step by step, as the callers' shapes expect, not computed as i * step.
    const float step = 6.2831855f / static_cast<float>(sides);
    float angle = 0.0f;
    for (int i = 0; i < sides; ++i)
    {
        path[static_cast<size_t>(i)] =
            Vector2f(centre.x - std::sin(angle) * radius.x, centre.y + std::cos(angle) * radius.y);
        angle += step;
    }
}

void Polygon2D::ResetToUnitSquare()
{
    SetPathCountToOne();
    if (m_Paths.empty())
        return;
    Path& path = m_Paths[0];
    if (!path.reserve(path.size() + 4))
        return;
    path.push_back(Vector2f(-1.0f, -1.0f));
    path.push_back(Vector2f(1.0f, -1.0f));
    path.push_back(Vector2f(1.0f, 1.0f));
    path.push_back(Vector2f(-1.0f, 1.0f));
}

void Polygon2D::RemoveNonFinitePoints()
{
    for (Path& path : m_Paths)
    {
        for (Vector2f& point : path)
        {
            if (!IsFinite(point.x) || !IsFinite(point.y))
                point = Vector2f(0.0f, 0.0f);
        }
    }
}

bool Polygon2D::FindNearestPoint(Vector2f p, int& pathIndex, int& pointIndex, float& distance) const
{
    float best = FLT_MAX;
    int bestPath = -1;
    int bestPoint = -1;
    const int pathCount = static_cast<int>(m_Paths.size());
    for (int i = 0; i < pathCount; ++i)
    {
        const Path& path = m_Paths[static_cast<size_t>(i)];
        const int pointCount = static_cast<int>(path.size());
        for (int j = 0; j < pointCount; ++j)
        {
            const Vector2f delta = Subtract(path[static_cast<size_t>(j)], p);
            const float squared = Dot(delta, delta);
            if (squared < best)
            {
                best = squared;
                bestPath = i;
                bestPoint = j;
            }
        }
    }
    if (bestPath < 0)
        return false;
    pathIndex = bestPath;
    pointIndex = bestPoint;
    distance = std::sqrt(best);
    return true;
}

bool Polygon2D::FindNearestEdge(Vector2f p, int& pathIndex, int& index0, int& index1, float& distance,
                                bool closed) const
{
    float best = FLT_MAX;
    int bestPath = -1;
    int best0 = -1;
    int best1 = -1;
    const int pathCount = static_cast<int>(m_Paths.size());
    for (int i = 0; i < pathCount; ++i)
    {
        const Path& path = m_Paths[static_cast<size_t>(i)];
        const int pointCount = static_cast<int>(path.size());
        const int edgeCount = closed ? pointCount : pointCount - 1;
        for (int j = 0; j < edgeCount; ++j)
        {
            const int next = (j + 1) % pointCount;
            Vector2f closest;
            ClosestPointOnSegment(closest, p, path[static_cast<size_t>(j)], path[static_cast<size_t>(next)]);
            const Vector2f delta = Subtract(p, closest);
            const float length = std::sqrt(Dot(delta, delta));
            if (length < best)
            {
                best = length;
                bestPath = i;
                best0 = j;
                best1 = next;
            }
        }
    }
    if (bestPath < 0)
        return false;
    pathIndex = bestPath;
    index0 = best0;
    index1 = best1;
    distance = best;
    return true;
}

void ClosestPointOnSegment(Vector2f& out, Vector2f p, Vector2f a, Vector2f b)
{
    Vector2f d = Subtract(b, a);
    const float length = std::sqrt(Dot(d, d));
    if (length > 0.00001f)
        d = Vector2f(d.x / length, d.y / length);
    float t = Dot(Subtract(p, a), d);
    if (t < 0.0f)
        t = 0.0f;
    else if (t > length)
        t = length;
    out = Vector2f(a.x + d.x * t, a.y + d.y * t);
}
