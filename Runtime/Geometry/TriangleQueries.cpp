#include "Runtime/Geometry/TriangleQueries.h"

#include <cmath>
#include <limits>

#include "Runtime/Geometry/CapsuleQueries.h"

float SqrDistancePointTriangle(const Vector3f& p, const Vector3f& p0, const Vector3f& p1, const Vector3f& p2)
{
    // Closest point P0 + s e0 + t e1 by the region of the (s, t) plane the unconstrained minimum
    // falls in: the interior, one of three edges or one of three vertices.
    const Vector3f e0 = p1 - p0, e1 = p2 - p0, diff = p0 - p;
    const float a = Dot(e0, e0), b = Dot(e0, e1), c = Dot(e1, e1);
    const float d = Dot(e0, diff), e = Dot(e1, diff);
    const float det = std::fabs(a * c - b * b);
    float s = b * e - c * d;
    float t = b * d - a * e;

    if (s + t <= det)
    {
        if (s < 0.0f && t < 0.0f)
        {
            if (d < 0.0f)
            {
                t = 0.0f;
                s = ClampedRatio(-d, a);
            }
            else
            {
                s = 0.0f;
                t = ClampedRatio(-e, c);
            }
        }
        else if (s < 0.0f)
        {
            s = 0.0f;
            t = ClampedRatio(-e, c);
        }
        else if (t < 0.0f)
        {
            t = 0.0f;
            s = ClampedRatio(-d, a);
        }
        else
        {
            if (det == 0.0f)
                return std::numeric_limits<float>::max();
            s /= det;
            t /= det;
        }
    }
    else
    {
        const float edgeDenominator = a - 2.0f * b + c;
        if (s < 0.0f)
        {
            const float toVertex2 = c + e, toEdge = b + d;
            if (toVertex2 > toEdge)
            {
                s = ClampedRatio(toVertex2 - toEdge, edgeDenominator);
                t = 1.0f - s;
            }
            else
            {
                s = 0.0f;
                t = ClampedRatio(-e, c);
            }
        }
        else if (t < 0.0f)
        {
            const float toVertex1 = a + d, toEdge = b + e;
            if (toVertex1 > toEdge)
            {
                t = ClampedRatio(toVertex1 - toEdge, edgeDenominator);
                s = 1.0f - t;
            }
            else
            {
                t = 0.0f;
                s = ClampedRatio(-d, a);
            }
        }
        else
        {
            s = ClampedRatio(c + e - b - d, edgeDenominator);
            t = 1.0f - s;
        }
    }
    return SqrMagnitude(diff + e0 * s + e1 * t);
}

bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& p0, const Vector3f& p1, const Vector3f& p2)
{
    const float r2 = sphere.radius * sphere.radius;
    if (r2 >= SqrMagnitude(p1 - sphere.center) || r2 >= SqrMagnitude(p2 - sphere.center) ||
        r2 >= SqrMagnitude(p0 - sphere.center))
        return true;
    return r2 >= std::fabs(SqrDistancePointTriangle(sphere.center, p0, p1, p2));
}

namespace
{
const float kPlaneEpsilon = 1e-6f;

struct CutInterval
{
    float start, end;
    Vector3f startPoint, endPoint;
};

float SnapToPlane(float distance)
{
    return std::fabs(distance) < kPlaneEpsilon ? 0.0f : distance;
}

// The interval that the other triangle's plane cuts from this triangle along the projection axis.
// lone is the vertex alone on its side of the plane; the cut points lie on its two edges.
void CutTriangle(const Vector3f* vertices, const float* projections, const float* distances, int lone,
                 CutInterval& out)
{
    const int i1 = (lone + 1) % 3, i2 = (lone + 2) % 3;
    const float f1 = distances[lone] / (distances[lone] - distances[i1]);
    const float f2 = distances[lone] / (distances[lone] - distances[i2]);
    out.start = projections[lone] + (projections[i1] - projections[lone]) * f1;
    out.startPoint = vertices[lone] + (vertices[i1] - vertices[lone]) * f1;
    out.end = projections[lone] + (projections[i2] - projections[lone]) * f2;
    out.endPoint = vertices[lone] + (vertices[i2] - vertices[lone]) * f2;
    if (out.start > out.end)
    {
        const float swap = out.start;
        out.start = out.end;
        out.end = swap;
        const Vector3f swapPoint = out.startPoint;
        out.startPoint = out.endPoint;
        out.endPoint = swapPoint;
    }
}

// Picks the vertex alone on one side of the plane; false when all three lie in it.
bool FindLoneVertex(const float* d, int& lone)
{
    if (d[0] * d[1] > 0.0f)
        lone = 2;
    else if (d[0] * d[2] > 0.0f)
        lone = 1;
    else if (d[1] * d[2] > 0.0f || d[0] != 0.0f)
        lone = 0;
    else if (d[1] != 0.0f)
        lone = 1;
    else if (d[2] != 0.0f)
        lone = 2;
    else
        return false;
    return true;
}

struct Point2
{
    float x, y;
};

float Orientation(const Point2& a, const Point2& b, const Point2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool WithinBox(const Point2& a, const Point2& b, const Point2& p)
{
    return p.x >= std::fmin(a.x, b.x) && p.x <= std::fmax(a.x, b.x) && p.y >= std::fmin(a.y, b.y) &&
           p.y <= std::fmax(a.y, b.y);
}

bool SegmentsMeet2D(const Point2& a, const Point2& b, const Point2& c, const Point2& d)
{
    const float o1 = Orientation(a, b, c), o2 = Orientation(a, b, d);
    const float o3 = Orientation(c, d, a), o4 = Orientation(c, d, b);
    if (((o1 > 0.0f && o2 < 0.0f) || (o1 < 0.0f && o2 > 0.0f)) &&
        ((o3 > 0.0f && o4 < 0.0f) || (o3 < 0.0f && o4 > 0.0f)))
        return true;
    return (o1 == 0.0f && WithinBox(a, b, c)) || (o2 == 0.0f && WithinBox(a, b, d)) ||
           (o3 == 0.0f && WithinBox(c, d, a)) || (o4 == 0.0f && WithinBox(c, d, b));
}

bool PointInTriangle2D(const Point2& p, const Point2* t)
{
    const float o0 = Orientation(t[0], t[1], p), o1 = Orientation(t[1], t[2], p),
                o2 = Orientation(t[2], t[0], p);
    return (o0 >= 0.0f && o1 >= 0.0f && o2 >= 0.0f) || (o0 <= 0.0f && o1 <= 0.0f && o2 <= 0.0f);
}

bool CoplanarTrianglesOverlap(const Vector3f& normal, const Vector3f* v, const Vector3f* u)
{
    // Project onto the coordinate plane that drops the normal's largest component.
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    int i0, i1;
    if (ax > ay && ax > az)
    {
        i0 = 1;
        i1 = 2;
    }
    else if (ay > az)
    {
        i0 = 0;
        i1 = 2;
    }
    else
    {
        i0 = 0;
        i1 = 1;
    }
    Point2 a[3], b[3];
    for (int i = 0; i < 3; ++i)
    {
        a[i] = Point2{v[i][i0], v[i][i1]};
        b[i] = Point2{u[i][i0], u[i][i1]};
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (SegmentsMeet2D(a[i], a[(i + 1) % 3], b[j], b[(j + 1) % 3]))
                return true;
    return PointInTriangle2D(a[0], b) || PointInTriangle2D(b[0], a);
}
} // namespace

bool IntersectTriangleTriangleWithSegment(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2,
                                          const Vector3f& u0, const Vector3f& u1, const Vector3f& u2,
                                          int& coplanar, Vector3f& segmentStart, Vector3f& segmentEnd)
{
    const Vector3f v[3] = {v0, v1, v2};
    const Vector3f u[3] = {u0, u1, u2};

    const Vector3f normalV = Cross(v1 - v0, v2 - v0);
    const float planeV = -Dot(normalV, v0);
    float du[3];
    for (int i = 0; i < 3; ++i)
        du[i] = SnapToPlane(Dot(normalV, u[i]) + planeV);
    if (du[0] * du[1] > 0.0f && du[0] * du[2] > 0.0f)
        return false;

    const Vector3f normalU = Cross(u1 - u0, u2 - u0);
    const float planeU = -Dot(normalU, u0);
    float dv[3];
    for (int i = 0; i < 3; ++i)
        dv[i] = SnapToPlane(Dot(normalU, v[i]) + planeU);
    if (dv[0] * dv[1] > 0.0f && dv[0] * dv[2] > 0.0f)
        return false;

    int loneV;
    if (!FindLoneVertex(dv, loneV))
    {
        coplanar = 1;
        return CoplanarTrianglesOverlap(normalV, v, u);
    }
    int loneU;
    if (!FindLoneVertex(du, loneU))
    {
        // The second triangle lies in the first's plane although the first is not quite in the
        // second's (the distance snap is absolute, so long edges can do that): they are coplanar.
        coplanar = 1;
        return CoplanarTrianglesOverlap(normalV, v, u);
    }
    coplanar = 0;

    // Project onto the coordinate axis along which the planes' line of intersection runs most.
    const Vector3f lineDirection = Cross(normalV, normalU);
    const float lx = std::fabs(lineDirection.x), ly = std::fabs(lineDirection.y),
                lz = std::fabs(lineDirection.z);
    const int axis = (lx >= ly && lx >= lz) ? 0 : (ly >= lz ? 1 : 2);
    const float projectedV[3] = {v0[axis], v1[axis], v2[axis]};
    const float projectedU[3] = {u0[axis], u1[axis], u2[axis]};

    CutInterval cutV, cutU;
    CutTriangle(v, projectedV, dv, loneV, cutV);
    CutTriangle(u, projectedU, du, loneU, cutU);
    if (cutV.end < cutU.start || cutU.end < cutV.start)
        return false;
    segmentStart = cutV.start >= cutU.start ? cutV.startPoint : cutU.startPoint;
    segmentEnd = cutV.end <= cutU.end ? cutV.endPoint : cutU.endPoint;
    return true;
}

bool IntersectTriangleTriangle(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, const Vector3f& u0,
                               const Vector3f& u1, const Vector3f& u2, bool& coplanar)
{
    int coplanarFlag = 0;
    Vector3f start, end;
    const bool hit = IntersectTriangleTriangleWithSegment(v0, v1, v2, u0, u1, u2, coplanarFlag, start, end);
    coplanar = coplanarFlag != 0;
    return hit;
}
