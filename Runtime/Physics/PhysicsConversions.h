#pragma once
// Conversions between the engine's math types and the physics kit's.

#include "Kits/PhysX/PxMath.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/QuaternionRotations.h"
#include "Runtime/Math/Vector3.h"

inline physx::PxVec3 ToPx(const Vector3f& v)
{
    return physx::PxVec3(v.x, v.y, v.z);
}

inline physx::PxQuat ToPx(const Quaternionf& q)
{
    return physx::PxQuat(q.x, q.y, q.z, q.w);
}

inline Vector3f FromPx(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

inline Quaternionf FromPx(const physx::PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// The rigid transform of a rotation-translation matrix.
inline physx::PxTransform MatrixToPxTransform(const Matrix4x4f& m)
{
    Quaternionf rotation;
    MatrixToQuaternion(m, rotation);
    return physx::PxTransform(physx::PxVec3(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3)), ToPx(rotation));
}
