#pragma once
// Bounding volumes of lights: a sphere for every light and, for spot lights, a pyramid with its
// apex at the light, its axis along the light's forward direction and its rectangular base at the
// light's range, optionally cut short near the apex. The lighting code asks whether two volumes
// overlap; touching volumes do not. Everything is a pure function except IntersectsFrustum, which
// uses temporary memory of the calling thread.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"

struct LightVolume;

struct LightFrustum
{
    Vector3f origin;
    // An orthonormal frame; direction points from the apex to the base.
    Vector3f right;
    Vector3f up;
    Vector3f direction;
    float rightExtent;
    float upExtent;
    // Distance of the near cut along direction; 0 or less means the solid reaches the apex.
    float nearDistance;
    // Distance of the base; greater than 0 and than nearDistance.
    float farDistance;

    LightFrustum() = default;
    LightFrustum(const Vector3f& inOrigin, const Vector3f& inRight, const Vector3f& inUp,
                 const Vector3f& inDirection, float inRightExtent, float inUpExtent, float inNearDistance,
                 float inFarDistance);

    bool HasNearCut() const { return nearDistance > 0.0f; }
    // 12 with a near cut, else 8.
    int GetEdgeCount() const { return HasNearCut() ? 12 : 8; }

    // Appends the base corners, each followed by its near corner when cut, else the apex last.
    void GetVertices(dynamic_array<Vector3f>& out) const;
    // Edges 0 to 3 run from the apex side along the side edges, 4 to 7 along the base, 8 to 11 along
    // the near cut. Only the line matters: direction is not normalised. index is taken modulo 12.
    void GetEdge(int index, Vector3f& start, Vector3f& edgeDirection) const;

    // Squared distance to the solid, 0 inside or on it.
    float SqrDistanceToPoint(const Vector3f& point) const;
    // Strict: a sphere touching the solid does not intersect it.
    bool IntersectsSphere(const LightVolume& volume) const;
    // Separating-axis test; shapes that only touch do not intersect.
    bool IntersectsFrustum(const LightFrustum& other) const;
};

struct LightVolume
{
    Sphere sphere;
    LightFrustum frustum;
    // 1 for spot lights, whose frustum is set; 0 for lights bounded by the sphere alone.
    uint8_t hasFrustum;
};

// 1 when every point lies on or above the plane (also for none), -1 when some lie below and none
// above, 0 when the set straddles it.
int ClassifyPointsAgainstPlane(const dynamic_array<Vector3f>& points, const Vector3f& planePoint,
                               const Vector3f& planeNormal);

// Strict: spheres that touch do not intersect.
bool IntersectLightVolumeSpheres(const LightVolume& a, const LightVolume& b);

// The sphere through the apex and the rim of the spot's base; writes out.sphere only. lightToWorld's
// column 2 is the light's forward axis; cotangent is that of half the spot angle.
void CalculateSpotLightBoundingSphere(const Matrix4x4f& lightToWorld, LightVolume& out, float range,
                                      float cotangent);
// The apex followed by the base corners (-r -r), (r -r), (r r), (-r r) at distance range.
void CalculateSpotLightPyramid(const Matrix4x4f& lightToWorld, Vector3f out[5], float range, float cotangent);
