#pragma once
// Tangent frames for normal mapping. The double-precision pair: a per-triangle contribution that
// the caller adds into one TangentAccumulator per vertex, then a per-vertex orthonormalisation into
// a unit tangent with a handedness sign in w (+1 when cross(normal, tangent) agrees with the
// bitangent). CalculateTangentFrames is the single-precision whole-mesh form that returns
// tangent, bitangent and normal per vertex without orthonormalising them. Pure functions.

#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct Vector3d
{
    double x, y, z;

    Vector3d() = default;
    constexpr Vector3d(double inX, double inY, double inZ) : x(inX), y(inY), z(inZ) {}
    explicit Vector3d(const Vector3f& v) : x(v.x), y(v.y), z(v.z) {}

    Vector3d operator+(const Vector3d& o) const { return Vector3d(x + o.x, y + o.y, z + o.z); }
    Vector3d operator-(const Vector3d& o) const { return Vector3d(x - o.x, y - o.y, z - o.z); }
    Vector3d operator*(double s) const { return Vector3d(x * s, y * s, z * s); }
    Vector3d& operator+=(const Vector3d& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3f ToFloat() const
    {
        return Vector3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
};

double Dot(const Vector3d& a, const Vector3d& b);
double Magnitude(const Vector3d& v);
// v / s, or zero unless s is greater than 1e-10.
Vector3d DivideGuarded(const Vector3d& v, double s);
// Unit v, or zero unless its length is greater than 1e-10.
Vector3d Normalize(const Vector3d& v);

struct TangentAccumulator
{
    Vector3d tangent;
    Vector3d bitangent;
};

struct TriangleTangentContribution
{
    // Per corner, in corner order.
    TangentAccumulator corner[3];
};

struct TangentFrame
{
    Vector3f tangent;
    Vector3f bitangent;
    Vector3f normal;
};

// Each corner's share: the triangle's u and v directions weighted by twice its texture-space area
// and by the corner angle. Degenerate texture coordinates contribute zero.
void CalculateTriangleTangentContribution(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                          const Vector2f& uv0, const Vector2f& uv1, const Vector2f& uv2,
                                          TriangleTangentContribution& out);

// Unit tangent perpendicular to normal, w = +1 or -1. A degenerate accumulation falls back to a
// frame built from the coordinate axes least aligned with the normal.
void OrthonormalizeTangentFrame(const TangentAccumulator& accumulated, const Vector3f& normal, Vector4f& out);

// Frames for vertexCount vertices from triangleCount triangles (three indices each). Triangles with
// degenerate texture coordinates are skipped, as are those naming a vertex outside the arrays (which
// is reported, and makes the result false). Vertices no triangle reaches get the bitangent (0, 1, 0).
bool CalculateTangentFrames(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals,
                            TangentFrame* frames, int vertexCount, const uint32_t* indices,
                            int triangleCount);
