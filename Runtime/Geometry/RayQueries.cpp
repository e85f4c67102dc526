#include "Runtime/Geometry/RayQueries.h"

#include <cmath>
#include <limits>

namespace
{
const float kParallelEpsilon = 1e-6f;

float Cross2D(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}
} // namespace

bool IntersectRaySphere(const Ray& ray, const Sphere& sphere)
{
    float t0, t1;
    return IntersectRaySphereDistances(ray, sphere, t0, t1);
}

bool IntersectRaySphereDistances(const Ray& ray, const Sphere& sphere, float& t0, float& t1)
{
    const Vector3f toCenter = sphere.center - ray.origin;
    const float b = Dot(ray.direction, toCenter);
    const float c = SqrMagnitude(toCenter);
    const float r2 = sphere.radius * sphere.radius;
    if (b < 0.0f && c > r2)
        return false;
    const float h = c - b * b;
    if (h > r2)
        return false;
    const float half = std::sqrt(r2 - h);
    t0 = b - half;
    t1 = b + half;
    return true;
}

bool IntersectRayAABBInterval(const Ray& ray, const AABB& box, float& tMin, float& tMax)
{
    float lo = -std::numeric_limits<float>::infinity();
    float hi = std::numeric_limits<float>::infinity();
    const Vector3f d = box.m_Center - ray.origin;
    for (int i = 0; i < 3; ++i)
    {
        const float inv = 1.0f / ray.direction[i];
        float nearT = (d[i] - box.m_Extent[i]) * inv;
        float farT = (d[i] + box.m_Extent[i]) * inv;
        if (nearT > farT)
        {
            const float swap = nearT;
            nearT = farT;
            farT = swap;
        }
        // Written as comparisons so that a NaN bound keeps the running value.
        if (nearT > lo)
            lo = nearT;
        if (farT < hi)
            hi = farT;
        if (lo > hi || hi < 0.0f)
            return false;
    }
    tMin = lo;
    tMax = hi;
    return true;
}

bool IntersectRayAABBDistance(const Ray& ray, const AABB& box, float& t)
{
    float tMax;
    return IntersectRayAABBInterval(ray, box, t, tMax);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box)
{
    float tMin, tMax;
    return IntersectRayAABBInterval(ray, box, tMin, tMax);
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float denominator = Dot(ray.direction, plane.normal);
    if (!(std::fabs(denominator) > kParallelEpsilon))
        return false;
    t = -plane.GetDistanceToPoint(ray.origin) / denominator;
    return t > 0.0f;
}

bool IntersectRayPlaneFrontFace(const Ray& ray, const Plane& plane, float& t)
{
    const float denominator = Dot(ray.direction, plane.normal);
    if (denominator > 0.0f || !(std::fabs(denominator) > kParallelEpsilon))
        return false;
    t = -plane.GetDistanceToPoint(ray.origin) / denominator;
    return t > 0.0f;
}

float FindNearestPlaneHit(const Ray& ray, const Plane* planes, int count, int& index)
{
    index = -1;
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
    {
        float t;
        if (IntersectRayPlaneFrontFace(ray, planes[i], t) && t < best)
        {
            best = t;
            index = i;
        }
    }
    return index < 0 ? -1.0f : best;
}

bool IntersectRayTriangleDistance(const Ray& ray, const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                  float& t)
{
    const Vector3f e1 = p1 - p0;
    const Vector3f e2 = p2 - p0;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    if (!(std::fabs(det) >= 1e-6f))
        return false;
    const Vector3f s = ray.origin - p0;
    const float u = Dot(s, p) / det;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.direction, q) / det;
    if (!(v >= 0.0f && u + v <= 1.0f))
        return false;
    const float hit = Dot(e2, q) / det;
    if (!(hit >= 0.0f))
        return false;
    t = hit;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& p0, const Vector3f& p1, const Vector3f& p2)
{
    float t;
    return IntersectRayTriangleDistance(ray, p0, p1, p2, t);
}

bool IntersectSegmentPlane(const Vector3f& start, const Vector3f& end, const Plane& plane, Vector3f& point)
{
    const Vector3f along = end - start;
    const float denominator = Dot(plane.normal, along);
    if (!(std::fabs(denominator) > kParallelEpsilon))
        return false;
    const float t = -(Dot(plane.normal, start) + plane.distance) / denominator;
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    point = start + along * t;
    return true;
}

bool IntersectSegmentLine2D(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d,
                            Vector2f& point)
{
    const float abx = b.x - a.x, aby = b.y - a.y;
    const float cdx = d.x - c.x, cdy = d.y - c.y;
    const float denominator = Cross2D(abx, aby, cdx, cdy);
    if (!(std::fabs(denominator) > kParallelEpsilon))
        return false;
    const float t = Cross2D(c.x - a.x, c.y - a.y, cdx, cdy) / denominator;
    if (!(t >= -1e-5f && t <= 1.0f + 1e-5f))
        return false;
    point = Vector2f(a.x + t * abx, a.y + t * aby);
    return true;
}
