#include "Runtime/Geometry/ConvexPolygonClipping.h"

#include <cmath>

#include "Runtime/Geometry/RayQueries.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kMaxScreenRectPolygons = 64;
constexpr int kMaxClippedVertices = 256;
constexpr float kMinProjectedW = 1e-7f;
constexpr float kSlabParallel = 1e-10f;
constexpr float kRayFar = 1e30f;

// One polygon set: vertex runs with their counts.
struct PolygonSet
{
    // Parentheses: braces would pick the initializer-list constructor for the u8 counts.
    dynamic_array<Vector3f> vertices = dynamic_array<Vector3f>(kMemGeometry);
    dynamic_array<uint8_t> counts = dynamic_array<uint8_t>(kMemGeometry);
};

// Follows v + t * along (t >= 0) through the box by slabs; false when the ray misses it.
bool ExitPoint(const Vector3f& v, const Vector3f& along, const MinMaxAABB& box, Vector3f& exit)
{
    float tMin = 0.0f, tMax = kRayFar;
    const int axes[3] = {2, 1, 0};
    for (int axis : axes)
    {
        const float d = along[axis];
        const float faces[2] = {box.m_Min[axis], box.m_Max[axis]};
        for (int side = 0; side < 2; ++side)
        {
            const float face = faces[side];
            if (std::fabs(d) > kSlabParallel)
            {
                const float t = (face - v[axis]) / d;
                // Going towards +, the min face is entered and the max face left.
                const bool entry = (side == 0) == (d > 0.0f);
                if (entry)
                {
                    if (t > tMax)
                        return false;
                    if (t > tMin)
                        tMin = t;
                }
                else
                {
                    if (t < tMin)
                        return false;
                    if (t < tMax)
                        tMax = t;
                }
            }
            else if (side == 0 ? v[axis] < face : v[axis] > face)
            {
                return false;
            }
        }
    }
    exit = v + along * tMax;
    return true;
}
} // namespace

bool ClipPolygonByPlane(uint8_t vertexCount, const Vector3f* vertices, const Plane& plane,
                        uint8_t& clippedCount, Vector3f* clipped, uint8_t& cutCount, Vector3f* cutPoints)
{
    clippedCount = 0;
    if (vertexCount <= 2)
        return false;

    // Count into an int and refuse what a u8 cannot hold.
    int emitted = 0;
    bool cutListFull = false;
    auto emitCrossing = [&](const Vector3f& from, const Vector3f& to)
    {
        Vector3f crossing;
        if (!IntersectSegmentPlane(from, to, plane, crossing))
            return;
        if (emitted < 2 * vertexCount)
            clipped[emitted] = crossing;
        ++emitted;
        if (cutCount < kMaxPolygonCutPoints)
            cutPoints[cutCount++] = crossing;
        else
            cutListFull = true;
    };

    for (int i = 0; i < vertexCount; ++i)
    {
        const int j = i + 1 < vertexCount ? i + 1 : 0;
        const bool insideI = plane.GetDistanceToPoint(vertices[i]) >= 0.0f;
        const bool insideJ = plane.GetDistanceToPoint(vertices[j]) >= 0.0f;
        if (insideI != insideJ)
            emitCrossing(vertices[i], vertices[j]);
        if (insideJ)
        {
            if (emitted < 2 * vertexCount)
                clipped[emitted] = vertices[j];
            ++emitted;
        }
    }

    if (cutListFull)
        ErrorString("ClipPolygonByPlane: the cut-point list is full; further crossings were not recorded");
    if (emitted > 255)
    {
        ErrorString("ClipPolygonByPlane: the clipped polygon has more than 255 vertices");
        return false;
    }
    clippedCount = static_cast<uint8_t>(emitted);
    return clippedCount != 0;
}

void CalculateClippedPolygonsScreenRect(const Vector3f* vertices, const uint8_t* counts, uint8_t polygonCount,
                                        const Plane& clipPlane, const Matrix4x4f& viewProjection,
                                        MinMaxAABB& rect)
{
    Vector3f clipped[kMaxClippedVertices];
    Vector3f polygonClipped[2 * 255];
    Vector3f cuts[kMaxPolygonCutPoints];
    uint8_t cutCount = 0;
    int used = 0;
    const float* m = viewProjection.GetPtr();

    int polygons = polygonCount;
    if (polygons > kMaxScreenRectPolygons)
    {
        ErrorString("CalculateClippedPolygonsScreenRect: more than 64 polygons; the rest are left out");
        polygons = kMaxScreenRectPolygons;
    }
    const Vector3f* polygon = vertices;
    for (int p = 0; p < polygons; ++p)
    {
        const uint8_t count = counts[p];
        // Only the rectangle matters here, not the cut face.
        cutCount = 0;
        uint8_t clippedCount = 0;
        ClipPolygonByPlane(count, polygon, clipPlane, clippedCount, polygonClipped, cutCount, cuts);
        if (used + clippedCount > kMaxClippedVertices)
        {
            ErrorString(
                "CalculateClippedPolygonsScreenRect: more than 256 clipped vertices; the rest are left out");
            break;
        }
        for (int i = 0; i < clippedCount; ++i)
            clipped[used + i] = polygonClipped[i];
        used += clippedCount;
        polygon += count;
    }

    for (int i = 0; i < used; ++i)
    {
        const Vector3f& v = clipped[i];
        const float w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
        Vector3f p(0.0f, 0.0f, 0.0f);
        if (std::fabs(w) > kMinProjectedW)
        {
            const float inv = 1.0f / w;
            p = Vector3f((m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12]) * inv,
                         (m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13]) * inv,
                         (m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]) * inv);
        }
        rect.Encapsulate(p);
    }

    if (rect.m_Min.x < -1.0f)
        rect.m_Min.x = -1.0f;
    if (rect.m_Min.y < -1.0f)
        rect.m_Min.y = -1.0f;
    if (rect.m_Max.x > 1.0f)
        rect.m_Max.x = 1.0f;
    if (rect.m_Max.y > 1.0f)
        rect.m_Max.y = 1.0f;
}

bool ClipAndExtrudeFrustumSlice(const Vector3f slice[8], const Vector3f& direction, const MinMaxAABB& box,
                                dynamic_array<Vector3f>& out)
{
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    PolygonSet sets[2];
    for (const auto& face : kFaces)
    {
        for (int corner : face)
            if (!sets[0].vertices.push_back(slice[corner]))
                return false;
        if (!sets[0].counts.push_back(4))
            return false;
    }

    const Plane planes[6] = {
        Plane(Vector3f(0, 1, 0), -box.m_Min.y), Plane(Vector3f(0, -1, 0), box.m_Max.y),
        Plane(Vector3f(1, 0, 0), -box.m_Min.x), Plane(Vector3f(-1, 0, 0), box.m_Max.x),
        Plane(Vector3f(0, 0, 1), -box.m_Min.z), Plane(Vector3f(0, 0, -1), box.m_Max.z),
    };
    int current = 0;
    for (int p = 0; p < 6; ++p)
    {
        const PolygonSet& from = sets[current];
        PolygonSet& to = sets[1 - current];
        to.vertices.clear();
        to.counts.clear();
        Vector3f cuts[kMaxPolygonCutPoints];
        uint8_t cutCount = 0;
        size_t offset = 0;
        for (uint8_t count : from.counts)
        {
            const size_t base = to.vertices.size();
            // The cut-point polygons need not be convex: room for two points per input vertex.
            if (!to.vertices.resize(base + 2 * static_cast<size_t>(count)))
                return false;
            uint8_t clippedCount = 0;
            if (ClipPolygonByPlane(count, from.vertices.data() + offset, planes[p], clippedCount,
                                   to.vertices.data() + base, cutCount, cuts))
            {
                if (!to.counts.push_back(clippedCount))
                    return false;
            }
            to.vertices.resize(base + clippedCount);
            offset += count;
        }
        if (to.counts.empty())
            return true;
        // The cut points lie on this plane and close the solid for the planes still to come.
        if (p < 5 && cutCount > 0)
        {
            for (uint8_t i = 0; i < cutCount; ++i)
                if (!to.vertices.push_back(cuts[i]))
                    return false;
            if (!to.counts.push_back(cutCount))
                return false;
        }
        current = 1 - current;
    }

    const dynamic_array<Vector3f>& survivors = sets[current].vertices;
    if (!out.reserve(out.size() + survivors.size() * 2))
        return false;
    const Vector3f along = -direction;
    for (const Vector3f& v : survivors)
    {
        out.push_back(v);
        Vector3f exit;
        if (ExitPoint(v, along, box, exit))
            out.push_back(exit);
    }
    return true;
}
