#pragma once
// View frustum corners and slices, and the spheres that bound them (shadow cascades). A slice is
// eight points: corners 0 to 3 on the near face, 4 to 7 on the far face, in the clip-cube order
// (-1 -1), (+1 -1), (+1 +1), (-1 +1) for x and y, so corner i and corner i + 4 share an edge.
// Pure functions; nothing allocates or reports.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// clipToWorld is the inverse of a view-projection matrix (clip z = -1 is the near plane). A corner
// whose homogeneous w has magnitude 1e-7 or less comes out as (0, 0, 0).
void ExtractFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f out[8]);
// The part of the slice between the fractions t0 and t1 of each near-to-far edge. out must not be
// the input slice.
void InterpolateFrustumCorners(const Vector3f slice[8], Vector3f out[8], float t0, float t1);
// Sphere through four points; coplanar points give non-finite results. Returns the radius.
float CalculateTetrahedronCircumsphere(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                       const Vector3f& p3, Vector3f& center, float& radius);
// A sphere holding the slice, from its corners 0, 3, 5 and 7. Returns the radius.
float CalculateFrustumSliceBoundingSphere(const Vector3f slice[8], Vector3f& center, float& radius);
