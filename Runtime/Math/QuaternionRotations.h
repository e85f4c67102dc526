#pragma once
// Quaternion rotations: spherical interpolation, conversion from rotation matrices, the look
// rotation, the from-to rotation, the product of three rotations and the angle between two.
// Nothing here logs or allocates; degenerate input gives a false result or a stated fallback.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

// t is not clamped. Takes the shorter arc; nearly equal rotations are blended linearly and
// normalised, otherwise the result is the spherical blend without renormalisation.
Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& b, float t);
// out = (a * b) * c; out may be one of the inputs.
void QuaternionTripleProduct(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c,
                             Quaternionf& out);
// Angle in radians between two unit rotations; q and -q are the same rotation.
float AngularDistance(const Quaternionf& a, const Quaternionf& b);

// Normalised quaternion of the rotation in m (the upper 3x3 of the 4x4 form).
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out);

// False, with out untouched, when no basis can be built from forward and up.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out);

// The rotation turning from onto to, for any vectors; a vector shorter than 1e-5 gives identity.
Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to);
// The same for vectors already of unit length; nothing is normalised or tested.
Quaternionf FromToRotationQuaternionUnit(const Vector3f& from, const Vector3f& to);
