#include "Runtime/Geometry/TangentFrames.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/VectorOperations.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr double kDoubleLengthEpsilon = 1e-10;
constexpr double kDegenerateDeterminant = 1e-8;
constexpr double kDegenerateFrameLength = 1e-6;
constexpr float kAxisFrameLength = 1e-5f;
constexpr float kMeshDegenerateDeterminant = 1e-6f;
constexpr float kMinTangentSqrLength = 1e-4f;

double CornerAngle(const Vector3d& a, const Vector3d& b)
{
    const double d = std::clamp(Dot(Normalize(a), Normalize(b)), -1.0, 1.0);
    return std::acos(d);
}

// Seed minus its components along the given unit directions, normalised when long enough.
Vector3f OrthogonalizedAxis(const Vector3f& seed, const Vector3f& n, const Vector3f* tangent)
{
    Vector3f v = seed - n * Dot(n, seed);
    if (tangent != nullptr)
        v = v - *tangent * Dot(*tangent, seed);
    const float length = Magnitude(v);
    return length > kAxisFrameLength ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

double Dot(const Vector3d& a, const Vector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Magnitude(const Vector3d& v)
{
    return std::sqrt(Dot(v, v));
}

Vector3d DivideGuarded(const Vector3d& v, double s)
{
    return s > kDoubleLengthEpsilon ? Vector3d(v.x / s, v.y / s, v.z / s) : Vector3d(0.0, 0.0, 0.0);
}

Vector3d Normalize(const Vector3d& v)
{
    return DivideGuarded(v, Magnitude(v));
}

void CalculateTriangleTangentContribution(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                          const Vector2f& uv0, const Vector2f& uv1, const Vector2f& uv2,
                                          TriangleTangentContribution& out)
{
    const Vector3d P0(p0), P1(p1), P2(p2);
    const Vector3d e1 = P1 - P0, e2 = P2 - P0;
    const double s1 = static_cast<double>(uv1.x) - uv0.x, t1 = static_cast<double>(uv1.y) - uv0.y;
    const double s2 = static_cast<double>(uv2.x) - uv0.x, t2 = static_cast<double>(uv2.y) - uv0.y;
    const double det = s1 * t2 - s2 * t1;

    Vector3d tangent(0.0, 0.0, 0.0), bitangent(0.0, 0.0, 0.0);
    if (std::fabs(det) >= kDegenerateDeterminant)
    {
        const double r = 1.0 / det;
        const double weight = std::fabs(det);
        tangent = Normalize((e1 * t2 - e2 * t1) * r) * weight;
        bitangent = Normalize((e2 * s1 - e1 * s2) * r) * weight;
    }

    const double angles[3] = {CornerAngle(P1 - P0, P2 - P0), CornerAngle(P2 - P1, P0 - P1),
                              CornerAngle(P0 - P2, P1 - P2)};
    for (int c = 0; c < 3; ++c)
    {
        out.corner[c].tangent = tangent * angles[c];
        out.corner[c].bitangent = bitangent * angles[c];
    }
}

void OrthonormalizeTangentFrame(const TangentAccumulator& accumulated, const Vector3f& normal, Vector4f& out)
{
    const Vector3d n(normal);
    const Vector3d t = accumulated.tangent - n * Dot(n, accumulated.tangent);
    const double lengthT = Magnitude(t);
    const Vector3d tn = DivideGuarded(t, lengthT);
    const Vector3d b =
        accumulated.bitangent - n * Dot(n, accumulated.bitangent) - tn * Dot(tn, accumulated.bitangent);
    const double lengthB = Magnitude(b);

    Vector3f tangent, bitangent;
    if (lengthT > kDegenerateFrameLength && lengthB > kDegenerateFrameLength)
    {
        tangent = tn.ToFloat();
        bitangent = DivideGuarded(b, lengthB).ToFloat();
    }
    else
    {
        const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        const float alignment[3] = {std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)};
        int first = 0;
        for (int i = 1; i < 3; ++i)
            if (alignment[i] < alignment[first])
                first = i;
        int second = -1;
        for (int i = 0; i < 3; ++i)
            if (i != first && (second < 0 || alignment[i] < alignment[second]))
                second = i;
        tangent = OrthogonalizedAxis(axes[first], normal, nullptr);
        bitangent = OrthogonalizedAxis(axes[second], normal, &tangent);
    }
    const float w = Dot(Cross(normal, tangent), bitangent) > 0.0f ? 1.0f : -1.0f;
    out = Vector4f(tangent.x, tangent.y, tangent.z, w);
}

bool CalculateTangentFrames(const Vector3f* positions, const Vector2f* uvs, const Vector3f* normals,
                            TangentFrame* frames, int vertexCount, const uint32_t* indices, int triangleCount)
{
    if (vertexCount <= 0)
        return true;
    dynamic_array<Vector3f> tangentSums(static_cast<size_t>(vertexCount), Vector3f(0, 0, 0), kMemGeometry);
    dynamic_array<Vector3f> bitangentSums(static_cast<size_t>(vertexCount), Vector3f(0, 0, 0), kMemGeometry);
    if (tangentSums.size() != static_cast<size_t>(vertexCount) ||
        bitangentSums.size() != static_cast<size_t>(vertexCount))
    {
        ErrorString("CalculateTangentFrames: out of memory for the tangent sums");
        return false;
    }

    int badTriangles = 0;
    for (int tri = 0; tri < triangleCount; ++tri)
    {
        const uint32_t i0 = indices[tri * 3], i1 = indices[tri * 3 + 1], i2 = indices[tri * 3 + 2];
        const uint32_t limit = static_cast<uint32_t>(vertexCount);
        if (i0 >= limit || i1 >= limit || i2 >= limit)
        {
            ++badTriangles;
            continue;
        }
        const float s1 = uvs[i1].x - uvs[i0].x, t1 = uvs[i1].y - uvs[i0].y;
        const float s2 = uvs[i2].x - uvs[i0].x, t2 = uvs[i2].y - uvs[i0].y;
        const float det = s1 * t2 - t1 * s2;
        if (std::fabs(det) < kMeshDegenerateDeterminant)
            continue;
        // The plane points with texture coordinates (0,0), (1,0) and (0,1) differ by these vectors.
        const Vector3f e1 = positions[i1] - positions[i0], e2 = positions[i2] - positions[i0];
        const float r = 1.0f / det;
        const Vector3f uDirection = (e1 * t2 - e2 * t1) * r;
        const Vector3f vDirection = (e2 * s1 - e1 * s2) * r;
        // Collinear positions give no direction: such a triangle adds nothing.
        const float uLength = Magnitude(uDirection), vLength = Magnitude(vDirection);
        const Vector3f u = uLength > 0.0f ? uDirection / uLength : Vector3f(0, 0, 0);
        const Vector3f v = vLength > 0.0f ? vDirection / vLength : Vector3f(0, 0, 0);
        for (uint32_t corner : {i0, i1, i2})
        {
            tangentSums[corner] += u;
            bitangentSums[corner] += v;
        }
    }

    for (int i = 0; i < vertexCount; ++i)
    {
        Vector3f bitangent;
        NormalizeRobust(bitangent, bitangentSums[i]);
        Vector3f tangentSum = tangentSums[i];
        if (SqrMagnitude(tangentSum) < kMinTangentSqrLength)
            tangentSum = Cross(bitangent, normals[i]);
        Vector3f tangent;
        NormalizeRobust(tangent, tangentSum);
        frames[i] = TangentFrame{tangent, bitangent, normals[i]};
    }

    if (badTriangles != 0)
    {
        ErrorString(
            FormatString("CalculateTangentFrames: %d triangles name vertices beyond the %d given; they "
                         "were skipped",
                         badTriangles, vertexCount)
                .c_str());
        return false;
    }
    return true;
}
