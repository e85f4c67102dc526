#include "Runtime/Geometry/TriangleAreas.h"

#include <cmath>

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kSideTolerance = 0.001f;

// Sum over the closed loop of (x_next - x_i) * (y_next + y_i): -2 times the signed area.
float Trap(const Vector3f* const* loop, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& p = *loop[i];
        const Vector3f& q = *loop[(i + 1) % count];
        sum += (q.x - p.x) * (q.y + p.y);
    }
    return sum;
}

float HalfAngleRadians(float fovDegrees)
{
    return fovDegrees * 0.5f / 360.0f * 2.0f * kPi;
}

void ScaleCorners(const Vector3f* in, Vector3f* out, int count, float fovDegrees, float nearPlane,
                  float farPlane, float scale)
{
    const float a = (farPlane + nearPlane) / (farPlane - nearPlane);
    const float b = 2.0f * nearPlane * farPlane / (farPlane - nearPlane);
    const double h = HalfAngleRadians(fovDegrees);
    const double k = std::cos(h) / std::sin(h);
    for (int i = 0; i < count; ++i)
    {
        const float length = Magnitude(in[i]);
        const double f = 1.0 / static_cast<double>(length * a + b) * k * scale * 0.5;
        out[i] = Vector3f(static_cast<float>(in[i].x * f), static_cast<float>(in[i].y * f), in[i].z);
    }
}

void ScaleCornersWithFactors(const Vector3f* in, Vector3f* out, int count, float a, float b, float c)
{
    for (int i = 0; i < count; ++i)
    {
        const float f = c / (Magnitude(in[i]) * a + b);
        out[i] = Vector3f(in[i].x * f, in[i].y * f, in[i].z);
    }
}

float ProjectedTriangleArea(const Vector3f p[3])
{
    const Vector3f* loop[3] = {&p[0], &p[1], &p[2]};
    return std::fabs(Trap(loop, 3)) * 0.5f;
}
} // namespace

float TriangleSignedArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    const Vector3f a3(a.x, a.y, 0.0f), b3(b.x, b.y, 0.0f), c3(c.x, c.y, 0.0f);
    return TriangleSignedArea2DFromVector3(a3, b3, c3);
}

float TriangleSignedArea2DFromVector3(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f* loop[3] = {&a, &b, &c};
    return Trap(loop, 3) * 0.5f;
}

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

float ProjectedBoxArea(const Vector3f corners[8])
{
    static const int kFaces[6][4] = {{0, 4, 6, 2}, {1, 5, 7, 3}, {0, 1, 5, 4},
                                     {4, 5, 7, 6}, {0, 1, 3, 2}, {2, 3, 7, 6}};
    float sum = 0.0f;
    for (const auto& face : kFaces)
    {
        const Vector3f* loop[4] = {&corners[face[0]], &corners[face[1]], &corners[face[2]],
                                   &corners[face[3]]};
        sum += std::fabs(Trap(loop, 4));
    }
    return 0.5f * sum;
}

float ProjectedBoxScreenArea(const Vector3f corners[8], float fovDegrees, float nearPlane, float farPlane,
                             float scale)
{
    Vector3f scaled[8];
    ScaleCorners(corners, scaled, 8, fovDegrees, nearPlane, farPlane, scale);
    return ProjectedBoxArea(scaled);
}

float ProjectedBoxScreenAreaWithFactors(const Vector3f corners[8], float a, float b, float c)
{
    Vector3f scaled[8];
    ScaleCornersWithFactors(corners, scaled, 8, a, b, c);
    return ProjectedBoxArea(scaled);
}

float ProjectedTriangleScreenArea(const Vector3f corners[3], float fovDegrees, float nearPlane,
                                  float farPlane, float scale)
{
    Vector3f scaled[3];
    ScaleCorners(corners, scaled, 3, fovDegrees, nearPlane, farPlane, scale);
    return ProjectedTriangleArea(scaled);
}

float ProjectedTriangleScreenAreaWithFactors(const Vector3f corners[3], float a, float b, float c)
{
    Vector3f scaled[3];
    ScaleCornersWithFactors(corners, scaled, 3, a, b, c);
    return ProjectedTriangleArea(scaled);
}

float TriangleViewWeight(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& viewPoint,
                         float fovDegrees, float factor1, float factor2)
{
    const Vector3f n = Normalize(Cross(a - b, b - c));
    const float area = TriangleArea3D(a, b, c);
    const Vector3f e = viewPoint - (a + b + c) / 3.0f;
    const float d = Magnitude(e);
    const float s = std::sin(HalfAngleRadians(fovDegrees));
    return area * s * s * factor1 * factor2 * std::fabs(Dot(n, e / d)) / d;
}

int ClipPolygonByPlaneWithSides(int count, const Vector3f* in, const Plane& plane, int8_t* sides,
                                Vector3f* out)
{
    if (count <= 0)
        return 0;
    bool anyOutside = false, anyInside = false;
    for (int i = 0; i < count; ++i)
    {
        const float d = plane.GetDistanceToPoint(in[i]);
        sides[i] = d > kSideTolerance ? 1 : (d < -kSideTolerance ? -1 : 0);
        anyOutside = anyOutside || sides[i] < 0;
        anyInside = anyInside || sides[i] > 0;
    }
    if (!anyOutside)
    {
        for (int i = 0; i < count; ++i)
            out[i] = in[i];
        return count;
    }
    if (!anyInside)
        return 0;

    auto crossing = [&](int u, int v)
    {
        const float du = plane.GetDistanceToPoint(in[u]);
        const float dv = plane.GetDistanceToPoint(in[v]);
        return in[u] + (in[v] - in[u]) * (du / (du - dv));
    };
    int written = 0;
    int prev = count - 1;
    for (int i = 0; i < count; ++i)
    {
        if (sides[i] == -1)
        {
            if (sides[prev] == 1)
                out[written++] = crossing(prev, i);
        }
        else
        {
            if (sides[i] == 1 && sides[prev] == -1)
                out[written++] = crossing(prev, i);
            out[written++] = in[i];
        }
        prev = i;
    }
    return written;
}
