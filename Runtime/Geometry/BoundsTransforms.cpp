#include "Runtime/Geometry/BoundsTransforms.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"

namespace
{
Vector3f AbsMultiply(const Matrix3x3f& r, const Vector3f& v)
{
    return Vector3f(
        std::fabs(r.Get(0, 0)) * v.x + std::fabs(r.Get(0, 1)) * v.y + std::fabs(r.Get(0, 2)) * v.z,
        std::fabs(r.Get(1, 0)) * v.x + std::fabs(r.Get(1, 1)) * v.y + std::fabs(r.Get(1, 2)) * v.z,
        std::fabs(r.Get(2, 0)) * v.x + std::fabs(r.Get(2, 1)) * v.y + std::fabs(r.Get(2, 2)) * v.z);
}

void FoldPoint(const Vector3f& p, Vector3f& min, Vector3f& max)
{
    min = Vector3f(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = Vector3f(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

const float kInfinity = std::numeric_limits<float>::infinity();
} // namespace

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    const Vector3f& e = box.m_Extent;
    out.m_Center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = Vector3f(std::fabs(m[0] * e.x) + std::fabs(m[4] * e.y) + std::fabs(m[8] * e.z),
                            std::fabs(m[1] * e.x) + std::fabs(m[5] * e.y) + std::fabs(m[9] * e.z),
                            std::fabs(m[2] * e.x) + std::fabs(m[6] * e.y) + std::fabs(m[10] * e.z));
}

void TransformAABBPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                   AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    out.m_Center = r.MultiplyVector3(box.m_Center) + position;
    out.m_Extent = AbsMultiply(r, box.m_Extent);
}

void InverseTransformAABBPositionRotation(const AABB& box, const Vector3f& position,
                                          const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(Quaternionf(-rotation.x, -rotation.y, -rotation.z, rotation.w), r);
    out.m_Center = r.MultiplyVector3(box.m_Center - position);
    out.m_Extent = AbsMultiply(r, box.m_Extent);
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    Vector3f min(kInfinity, kInfinity, kInfinity);
    Vector3f max(-kInfinity, -kInfinity, -kInfinity);
    for (const Vector3f& corner : corners)
        FoldPoint(m.MultiplyPoint3(corner), min, max);
    out.m_Center = (min + max) * 0.5f;
    out.m_Extent = (max - min) * 0.5f;
}

void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    out.Init();
    for (const Vector3f& corner : corners)
        out.Encapsulate(m.MultiplyPoint3(corner));
}

void CalculateBoundsFromPoints(AABB& out, const Matrix4x4f& m, const Vector3f* points, unsigned count)
{
    if (count == 0 || points == nullptr)
    {
        out.m_Center = Vector3f(0.0f, 0.0f, 0.0f);
        out.m_Extent = Vector3f(kInfinity, kInfinity, kInfinity);
        return;
    }
    const bool transform = !m.IsIdentity(1e-5f);
    Vector3f min(kInfinity, kInfinity, kInfinity);
    Vector3f max(-kInfinity, -kInfinity, -kInfinity);
    for (unsigned i = 0; i < count; ++i)
        FoldPoint(transform ? m.MultiplyPoint3(points[i]) : points[i], min, max);
    out.m_Center = (min + max) * 0.5f;
    out.m_Extent = (max - min) * 0.5f;
}

void CalculateBoundingSphereAtOrigin(Sphere& out, const Vector3f* points, unsigned count)
{
    float largest = 0.0f;
    for (unsigned i = 0; i < count; ++i)
        largest = std::max(largest, SqrMagnitude(points[i]));
    out.center = Vector3f(0.0f, 0.0f, 0.0f);
    out.radius = std::sqrt(largest);
}
