#pragma once
// Moving boxes between coordinate spaces and building bounds from point sets. Pure functions on
// value types: nothing allocates or reports. Matrices are applied as affine point transforms
// (rows 0 to 2, translation included, no perspective division). An output must not alias an input.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

// Exact bounds of the transformed box for any affine matrix, from the absolute matrix elements.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);
// Rotation about the origin by q, then a move by position.
void TransformAABBPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                   AABB& out);
// The box brought into the local space of the pose (position, rotation).
void InverseTransformAABBPositionRotation(const AABB& box, const Vector3f& position,
                                          const Quaternionf& rotation, AABB& out);
// Reference form of TransformAABB: the bounds of the eight transformed corners.
void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out);

// Bounds of the points transformed by m (not applied when m is the identity within 1e-5). No points
// (count 0 or null) give an unbounded box: centre 0, infinite extent.
void CalculateBoundsFromPoints(AABB& out, const Matrix4x4f& m, const Vector3f* points, unsigned count);
// Sphere about the origin through the farthest point (radius 0 for no points).
void CalculateBoundingSphereAtOrigin(Sphere& out, const Vector3f* points, unsigned count);
