#pragma once
// World-space queries over the nodes of a transform hierarchy. Nothing world-space is stored: a
// query walks from the node up through its ancestors, and an inverse conversion applies each node
// from the root down. A node's step on a point p is T + R(q)(S * p); the inverse step uses the
// guarded inverse scale (0 for components below 1e-9 in size), so zero scale never gives
// infinities. Negative scale flips rotations by the signs of the scale. Main thread, or a job while
// the main thread leaves the hierarchy alone; nothing here allocates for trees up to 64 deep.

#include <cstdint>

#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct TransformHierarchy;

Vector3f GetWorldPosition(const TransformHierarchy& hierarchy, std::uint32_t index);
// Not renormalised.
Quaternionf GetWorldRotation(const TransformHierarchy& hierarchy, std::uint32_t index);
void GetWorldPositionAndRotation(const TransformHierarchy& hierarchy, std::uint32_t index, Vector3f& position,
                                 Quaternionf& rotation);

// From the node's own space into world space.
Vector3f HierarchyTransformPoint(const TransformHierarchy& hierarchy, std::uint32_t index,
                                 const Vector3f& point);
Vector3f HierarchyTransformVector(const TransformHierarchy& hierarchy, std::uint32_t index,
                                  const Vector3f& vector);
// Rotations and mirrorings only; the length is kept.
Vector3f HierarchyTransformDirection(const TransformHierarchy& hierarchy, std::uint32_t index,
                                     const Vector3f& direction);

// From world space into the space of the node's children (the node's own step included); called
// with a father's node they give the father's space.
Vector3f HierarchyInverseTransformPoint(const TransformHierarchy& hierarchy, std::uint32_t index,
                                        const Vector3f& point);
Vector3f HierarchyInverseTransformVector(const TransformHierarchy& hierarchy, std::uint32_t index,
                                         const Vector3f& vector);
Vector3f HierarchyInverseTransformDirection(const TransformHierarchy& hierarchy, std::uint32_t index,
                                            const Vector3f& direction);
Quaternionf HierarchyInverseTransformRotation(const TransformHierarchy& hierarchy, std::uint32_t index,
                                              const Quaternionf& rotation);
void HierarchyInverseTransformPositionAndRotation(const TransformHierarchy& hierarchy, std::uint32_t index,
                                                  Vector3f& position, Quaternionf& rotation);

// The local-to-world matrix of the node, exact for sheared trees.
Matrix4x4f GetWorldMatrix(const TransformHierarchy& hierarchy, std::uint32_t index);
Matrix4x4f GetWorldToLocalMatrix(const TransformHierarchy& hierarchy, std::uint32_t index);
// The world rotation-and-scale matrix: R(q) diag(S) of the node, then of each ancestor on the left.
Matrix3x3f GetWorldRotationAndScale(const TransformHierarchy& hierarchy, std::uint32_t index);
// R(world rotation)^T times the above: scale and shear in the node's own axes.
Matrix3x3f GetWorldScaleMatrix(const TransformHierarchy& hierarchy, std::uint32_t index);

// Places the node at a world position, rotation and world scale matrix (as GetWorldScaleMatrix
// gives it): position and rotation go into the father's space, the scale becomes the diagonal of
// what the father's space leaves (shear it cannot express is dropped). Sets the change bits of the
// interested systems; sends nothing and does not queue. Whether anything changed.
bool SetWorldPositionRotationScale(TransformHierarchy& hierarchy, std::uint32_t index,
                                   const Vector3f& position, const Quaternionf& rotation,
                                   const Matrix3x3f& worldScale);

// The Euler angles in radians that give q back (up to sign) when composed in the same order: the
// middle axis's angle in [-pi/2, pi/2], the others in [-pi, pi]. At gimbal lock the last-applied
// angle is 0 and the first takes the whole turn about the shared axis. An order outside the six is
// reported and read as ZXY.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order);
