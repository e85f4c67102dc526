#pragma once
// Conversions between Euler angles (radians) and quaternions in the six rotation orders. The
// order names the axis applied first; transforms and scripts use kOrderZXY.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

enum RotationOrder
{
    kOrderXYZ = 0, // qz * qy * qx
    kOrderXZY = 1, // qy * qz * qx
    kOrderYZX = 2, // qx * qz * qy
    kOrderYXZ = 3, // qz * qx * qy
    kOrderZXY = 4, // qy * qx * qz
    kOrderZYX = 5, // qx * qy * qz
    kRotationOrderCount = 6
};

// order must be one of the six orders.
Quaternionf EulerToQuaternion(const Vector3f& eulerRadians, int order);
// q must be of unit length. Near gimbal lock the angle about the last-applied axis of the pair
// that coincides is 0 and the other absorbs it, so the three angles still rebuild q's rotation.
Vector3f& QuaternionToEuler(Vector3f& out, const Quaternionf& q, int order);
