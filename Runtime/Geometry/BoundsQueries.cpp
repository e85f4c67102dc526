#include "Runtime/Geometry/BoundsQueries.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"

void GetClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    Vector3f d = point - box.m_Center;
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float e = box.m_Extent[i];
        if (d[i] < -e)
        {
            sqrDistance += (d[i] + e) * (d[i] + e);
            d[i] = -e;
        }
        else if (d[i] > e)
        {
            sqrDistance += (d[i] - e) * (d[i] - e);
            d[i] = e;
        }
    }
    outPoint = box.m_Center + d;
    outSqrDistance = sqrDistance;
}

float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    Vector3f closest;
    float sqrDistance;
    GetClosestPointOnAABB(point, box, closest, sqrDistance);
    return sqrDistance;
}

bool AABBContainsPoint(const AABB& box, const Vector3f& point)
{
    const Vector3f d = point - box.m_Center;
    return std::fabs(d.x) <= box.m_Extent.x && std::fabs(d.y) <= box.m_Extent.y &&
           std::fabs(d.z) <= box.m_Extent.z;
}

bool MinMaxAABBContainsPoint(const MinMaxAABB& box, const Vector3f& point)
{
    return point.x >= box.m_Min.x && point.x <= box.m_Max.x && point.y >= box.m_Min.y &&
           point.y <= box.m_Max.y && point.z >= box.m_Min.z && point.z <= box.m_Max.z;
}

bool AABBContainsAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
        if (!(innerMin[i] >= outerMin[i] && innerMax[i] <= outerMax[i]))
            return false;
    return true;
}

float SqrDistancePointLine(const Ray& line, const Vector3f& point)
{
    const float t = Dot(point - line.origin, line.direction) / Dot(line.direction, line.direction);
    return SqrMagnitude(point - line.GetPoint(t));
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || b.m_Min[i] > a.m_Max[i])
            return false;
    return true;
}

bool IntersectionAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    for (int i = 0; i < 3; ++i)
    {
        out.m_Min[i] = std::max(a.m_Min[i], b.m_Min[i]);
        out.m_Max[i] = std::min(a.m_Max[i], b.m_Max[i]);
    }
    return true;
}

bool IntersectSphereSphere(const Sphere& a, const Sphere& b)
{
    const float sum = a.radius + b.radius;
    return sum * sum >= SqrMagnitude(a.center - b.center);
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return sphere.radius * sphere.radius > SqrDistancePointAABB(sphere.center, box);
}

bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere)
{
    return sphere.radius * sphere.radius >= SqrDistancePointAABB(sphere.center, box);
}

namespace
{
Vector3f Column(const Matrix4x4f& m, int c)
{
    return Vector3f(m[c * 4], m[c * 4 + 1], m[c * 4 + 2]);
}

bool IntersectNonUniformTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, const Sphere& sphere)
{
    const Vector3f delta = sphere.center - m.MultiplyPoint3(box.m_Center);
    const float r = sphere.radius;
    if (r * r > SqrMagnitude(delta))
        return true;

    Vector3f axes[3];
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        axes[i] = Column(m, i);
        lengths[i] = Magnitude(axes[i]);
        if (lengths[i] > 0.0f)
            axes[i] /= lengths[i];
    }
    const float skew = std::max({std::fabs(Dot(axes[0], axes[1])), std::fabs(Dot(axes[2], axes[0])),
                                 std::fabs(Dot(axes[1], axes[2]))});

    float gaps[3];
    if (skew <= 1e-4f)
    {
        for (int i = 0; i < 3; ++i)
            gaps[i] =
                std::max(std::fabs(Dot(axes[i], delta)) - std::fabs(lengths[i] * box.m_Extent[i]), 0.0f);
        return r * r > gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2];
    }

    // Skewed axes: the face normals of the parallelepiped are the dual basis of its unit axes (the
    // columns of the inverse transpose). Those duals are longer than 1, so each slab gap is divided
    // by the dual's length: the undivided value overstates the gap and would miss spheres that
    // reach into the box.
    Vector3f units[3];
    for (int i = 0; i < 3; ++i)
    {
        const Vector3f column = Column(m, i);
        const float length = Magnitude(column);
        units[i] = length > 1e-5f ? column / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
    Matrix3x3f dual;
    dual.SetBasis(units[0], units[1], units[2]);
    dual.InvertTranspose();
    for (int i = 0; i < 3; ++i)
    {
        const Vector3f normal(dual.Get(0, i), dual.Get(1, i), dual.Get(2, i));
        const float halfThickness = box.m_Extent[i] * Dot(Column(m, i), normal);
        const float gap = std::max(std::fabs(Dot(normal, delta)) - std::fabs(halfThickness), 0.0f);
        const float normalLength = Magnitude(normal);
        gaps[i] = normalLength > 0.0f ? gap / normalLength : 0.0f;
    }
    return r > std::max({gaps[0], gaps[1], gaps[2]});
}
} // namespace

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int scaleClass,
                                    const Sphere& sphere)
{
    if (scaleClass == kNonUniformScaleTransform)
        return IntersectNonUniformTransformedAABBSphere(box, m, sphere);

    const float s = scaleClass == kNoScaleTransform ? 1.0f : 1.0f / Magnitude(Column(m, 0));
    const Vector3f rel = sphere.center - Vector3f(m[12], m[13], m[14]);
    const Vector3f local =
        Vector3f(Dot(Column(m, 0), rel), Dot(Column(m, 1), rel), Dot(Column(m, 2), rel)) * (s * s);
    const float radius = sphere.radius * s;
    return SqrDistancePointAABB(local, box) < radius * radius;
}
