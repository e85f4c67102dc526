#include "Runtime/Geometry/PlaneCulling.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

namespace
{
// The same operation order as the grouped form below, so that both give the same answer for a
// box that touches a plane.
bool AABBOutsidePlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const float s = n.x * c.x + n.y * c.y + n.z * c.z + plane.distance + std::fabs(n.x) * e.x +
                    std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    return s < 0.0f;
}

const int kMaskBits = 32;

__m128 AbsLanes(__m128 v)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}
} // namespace

AABB GetPackedAABB(const PackedVector3x4& centers, const PackedVector3x4& extents, int lane)
{
    return AABB(Vector3f(centers.x[lane], centers.y[lane], centers.z[lane]),
                Vector3f(extents.x[lane], extents.y[lane], extents.z[lane]));
}

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (AABBOutsidePlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Walks the bit index rather than a shifted bit, which would wrap to 0 past bit 31 and never end.
    for (int i = 0; i < kMaskBits && (mask >> i) != 0; ++i)
        if (((mask >> i) & 1u) != 0 && AABBOutsidePlane(box, planes[i]))
            return false;
    return true;
}

bool TestPlanesAABB(const Plane* planes, int count, const AABB& box)
{
    if (count <= 0)
        return true;
    if (count > kMaskBits)
        return IntersectAABBPlanes(box, planes, count);
    const uint32_t mask = count == kMaskBits ? 0xFFFFFFFFu : ((1u << count) - 1u);
    return IntersectAABBPlaneMask(box, planes, mask);
}

int PreparePlaneGroups(const Plane* planes, int count, PlaneGroup4* out)
{
    if (count <= 0)
        return 0;
    const int groupCount = (count + 3) / 4;
    for (int g = 0; g < groupCount; ++g)
        for (int lane = 0; lane < 4; ++lane)
        {
            const Plane& plane = planes[std::min(g * 4 + lane, count - 1)];
            out[g].normalX[lane] = plane.normal.x;
            out[g].normalY[lane] = plane.normal.y;
            out[g].normalZ[lane] = plane.normal.z;
            out[g].distance[lane] = plane.distance;
        }
    return groupCount * 4;
}

bool IntersectAABBPlaneGroups(const AABB& box, const PlaneGroup4* groups, int planeCount)
{
    if (planeCount <= 0)
        return true;
    const __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y),
                 cz = _mm_set1_ps(box.m_Center.z);
    const __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y),
                 ez = _mm_set1_ps(box.m_Extent.z);
    const __m128 zero = _mm_setzero_ps();
    const int groupCount = (planeCount + 3) / 4;
    for (int g = 0; g < groupCount; ++g)
    {
        const __m128 nx = _mm_load_ps(groups[g].normalX), ny = _mm_load_ps(groups[g].normalY),
                     nz = _mm_load_ps(groups[g].normalZ), d = _mm_load_ps(groups[g].distance);
        __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz));
        s = _mm_add_ps(s, d);
        s = _mm_add_ps(s, _mm_mul_ps(AbsLanes(nx), ex));
        s = _mm_add_ps(s, _mm_mul_ps(AbsLanes(ny), ey));
        s = _mm_add_ps(s, _mm_mul_ps(AbsLanes(nz), ez));
        if (_mm_movemask_ps(_mm_cmplt_ps(s, zero)) != 0)
            return false;
    }
    return true;
}

bool IntersectSpherePlaneGroups(const float sphere[4], const PlaneGroup4* groups, int planeCount)
{
    if (planeCount <= 0)
        return true;
    const __m128 cx = _mm_set1_ps(sphere[0]), cy = _mm_set1_ps(sphere[1]), cz = _mm_set1_ps(sphere[2]);
    const __m128 negativeRadius = _mm_set1_ps(-sphere[3]);
    const int groupCount = (planeCount + 3) / 4;
    for (int g = 0; g < groupCount; ++g)
    {
        const __m128 nx = _mm_load_ps(groups[g].normalX), ny = _mm_load_ps(groups[g].normalY),
                     nz = _mm_load_ps(groups[g].normalZ), d = _mm_load_ps(groups[g].distance);
        __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz));
        s = _mm_add_ps(s, d);
        if (_mm_movemask_ps(_mm_cmplt_ps(s, negativeRadius)) != 0)
            return false;
    }
    return true;
}

float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count)
{
    bool outside = false;
    float nearest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(point);
        if (d < 0.0f && (!outside || d > nearest))
        {
            nearest = d;
            outside = true;
        }
    }
    return outside ? -nearest : 0.0f;
}

bool AnyBoxOverlapsPackedBoxes(const PackedVector3x4& centers, const PackedVector3x4& extents,
                               const AABB* boxes, uint64_t count)
{
    const __m128 pcx = _mm_load_ps(centers.x), pcy = _mm_load_ps(centers.y), pcz = _mm_load_ps(centers.z);
    const __m128 pex = _mm_load_ps(extents.x), pey = _mm_load_ps(extents.y), pez = _mm_load_ps(extents.z);
    for (uint64_t i = 0; i < count; ++i)
    {
        const AABB& box = boxes[i];
        const __m128 inX = _mm_cmple_ps(AbsLanes(_mm_sub_ps(_mm_set1_ps(box.m_Center.x), pcx)),
                                        _mm_add_ps(_mm_set1_ps(box.m_Extent.x), pex));
        const __m128 inY = _mm_cmple_ps(AbsLanes(_mm_sub_ps(_mm_set1_ps(box.m_Center.y), pcy)),
                                        _mm_add_ps(_mm_set1_ps(box.m_Extent.y), pey));
        const __m128 inZ = _mm_cmple_ps(AbsLanes(_mm_sub_ps(_mm_set1_ps(box.m_Center.z), pcz)),
                                        _mm_add_ps(_mm_set1_ps(box.m_Extent.z), pez));
        if (_mm_movemask_ps(_mm_and_ps(_mm_and_ps(inX, inY), inZ)) != 0)
            return true;
    }
    return false;
}
