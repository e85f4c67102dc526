#include "Runtime/ScriptBindings/MathBindings.h"

#include <cmath>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/BoundsQueries.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/RayQueries.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/QuaternionRotations.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/VectorOperations.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"

namespace
{
const float kPi = 3.14159265358979323846f;
// Shorter quaternions than this have no direction to normalise.
const float kQuaternionEpsilon = 1e-5f;
const float kAxisEpsilon = 1e-6f;
const float kLookEpsilon = 1e-5f;

// t below 0 becomes 0, above 1 becomes 1; a t that is not a number is left alone.
float ClampBlend(float t)
{
    if (t < 0.0f)
        return 0.0f;
    return t > 1.0f ? 1.0f : t;
}

float Length4(const Quaternionf& q)
{
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

void Quaternion_Inverse(const Quaternionf* q, Quaternionf* out)
{
    *out = Quaternionf(-q->x, -q->y, -q->z, q->w);
}

void Quaternion_Slerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out)
{
    *out = QuaternionSlerp(*a, *b, ClampBlend(t));
}

void Quaternion_SlerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out)
{
    *out = QuaternionSlerp(*a, *b, t);
}

// The blend along the shorter arc, normalised.
Quaternionf NormalizedBlend(const Quaternionf& a, const Quaternionf& b, float t)
{
    const Quaternionf near = Dot(a, b) < 0.0f ? -b : b;
    const Quaternionf r(a.x + t * (near.x - a.x), a.y + t * (near.y - a.y), a.z + t * (near.z - a.z),
                        a.w + t * (near.w - a.w));
    const float length = Length4(r);
    return Quaternionf(r.x / length, r.y / length, r.z / length, r.w / length);
}

void Quaternion_Lerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out)
{
    *out = NormalizedBlend(*a, *b, ClampBlend(t));
}

void Quaternion_LerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out)
{
    *out = NormalizedBlend(*a, *b, t);
}

void Quaternion_FromEulerRad(const Vector3f* euler, Quaternionf* out)
{
    *out = EulerToQuaternion(*euler, kOrderZXY);
}

void Quaternion_ToEulerRad(const Quaternionf* q, Vector3f* out)
{
    const float length = Length4(*q);
    const Quaternionf unit = length < kQuaternionEpsilon
                                 ? Quaternionf::Identity()
                                 : Quaternionf(q->x / length, q->y / length, q->z / length, q->w / length);
    Vector3f euler;
    *out = QuaternionToEuler(euler, unit, kOrderZXY);
}

void Quaternion_ToAxisAngleRad(const Quaternionf* q, Vector3f* axis, float* angle)
{
    const float length = Length4(*q);
    if (length < kQuaternionEpsilon)
    {
        *angle = 0.0f;
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
        return;
    }
    const Quaternionf n(q->x / length, q->y / length, q->z / length, q->w / length);
    const float a = 2.0f * std::acos(n.w);
    *angle = a;
    if (std::fabs(a) <= kAxisEpsilon)
    {
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
        return;
    }
    const float s = std::sqrt(1.0f - n.w * n.w);
    *axis = Vector3f(n.x / s, n.y / s, n.z / s);
}

Quaternionf AxisAngleRadians(const Vector3f& axis, float angle)
{
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (!(length > kAxisEpsilon))
        return Quaternionf::Identity();
    const float s = std::sin(angle * 0.5f) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

void Quaternion_AxisAngle(const Vector3f* axis, float angle, Quaternionf* out)
{
    *out = AxisAngleRadians(*axis, angle);
}

void Quaternion_AngleAxis(float degrees, const Vector3f* axis, Quaternionf* out)
{
    *out = AxisAngleRadians(*axis, degrees / 360.0f * 2.0f * kPi);
}

void Quaternion_LookRotation(const Vector3f* forward, const Vector3f* upwards, Quaternionf* out)
{
    Quaternionf result = Quaternionf::Identity();
    if (LookRotationToQuaternion(*forward, *upwards, result))
    {
        *out = result;
        return;
    }
    const float length = std::sqrt(forward->x * forward->x + forward->y * forward->y + forward->z * forward->z);
    if (length > kLookEpsilon)
    {
        // Forward along upwards: the turn of the z axis onto forward.
        Matrix3x3f rotation;
        FromToRotation(rotation, Vector3f(0.0f, 0.0f, 1.0f), *forward / length);
        MatrixToQuaternion(rotation, result);
        *out = result;
        return;
    }
    LogString("Look rotation viewing vector is zero");
    *out = Quaternionf::Identity();
}

void Quaternion_FromToRotation(const Vector3f* from, const Vector3f* to, Quaternionf* out)
{
    *out = FromToRotationQuaternion(*from, *to);
}

// An object's placement at from looking towards to (not a view matrix).
void Matrix4x4_LookAt(const Vector3f* from, const Vector3f* to, const Vector3f* up, Matrix4x4f* out)
{
    Matrix3x3f rotation;
    Matrix4x4f result;
    if (LookRotationToMatrix(*to - *from, *up, rotation))
        result.FromMatrix3x3(rotation);
    else
        result.SetIdentity();
    result.Get(0, 3) = from->x;
    result.Get(1, 3) = from->y;
    result.Get(2, 3) = from->z;
    result.Get(3, 0) = 0.0f;
    result.Get(3, 1) = 0.0f;
    result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
    *out = result;
}

void Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar, Matrix4x4f* out)
{
    Matrix4x4f result;
    *out = result.SetPerspective(fov, aspect, zNear, zFar);
}

void Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar, Matrix4x4f* out)
{
    Matrix4x4f result;
    *out = result.SetOrtho(left, right, bottom, top, zNear, zFar);
}

void Matrix4x4_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale, Matrix4x4f* out)
{
    Matrix4x4f result;
    *out = result.SetTRS(*position, *rotation, *scale);
}

float Matrix4x4_Determinant(const Matrix4x4f* m)
{
    return m->GetDeterminant();
}

bool Matrix4x4_get_isIdentity(const Matrix4x4f* m)
{
    return m->IsIdentity(1e-5f);
}

// A singular matrix gives sixteen zeros.
void Matrix4x4_Inverse(const Matrix4x4f* m, Matrix4x4f* out)
{
    Matrix4x4f copy = *m;
    InvertMatrix4x4Full(copy, copy);
    *out = copy;
}

bool Matrix4x4_Invert(const Matrix4x4f* m, Matrix4x4f* out)
{
    Matrix4x4f result;
    const bool inverted = InvertMatrix4x4Full(*m, result);
    *out = result;
    return inverted;
}

void Matrix4x4_Transpose(const Matrix4x4f* m, Matrix4x4f* out)
{
    Matrix4x4f copy = *m;
    *out = copy.Transpose();
}

void Vector3_Slerp(const Vector3f* a, const Vector3f* b, float t, Vector3f* out)
{
    Vector3f result;
    Slerp(result, *a, *b, ClampBlend(t));
    *out = result;
}

void Vector3_SlerpUnclamped(const Vector3f* a, const Vector3f* b, float t, Vector3f* out)
{
    Vector3f result;
    Slerp(result, *a, *b, t);
    *out = result;
}

void Vector3_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                           float maxMagnitudeDelta, Vector3f* out)
{
    Vector3f result;
    RotateTowards(result, *current, *target, maxRadiansDelta, maxMagnitudeDelta);
    *out = result;
}

void Vector3_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    OrthoNormalize(*normal, *tangent);
}

void Vector3_OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    OrthoNormalize(*normal, *tangent, *binormal);
}

bool Bounds_Contains(const AABB* bounds, const Vector3f* point)
{
    return AABBContainsPoint(*bounds, *point);
}

float Bounds_SqrDistance(const AABB* bounds, const Vector3f* point)
{
    return SqrDistancePointAABB(*point, *bounds);
}

// The distance is written only on a hit; negative when the ray starts inside the box.
bool Bounds_IntersectRay(const Ray* ray, const AABB* bounds, float* distance)
{
    float t = 0.0f;
    if (!IntersectRayAABBDistance(*ray, *bounds, t))
        return false;
    *distance = t;
    return true;
}

void Bounds_GetClosestPoint(const AABB* bounds, const Vector3f* point, Vector3f* out)
{
    Vector3f closest;
    float sqrDistance;
    GetClosestPointOnAABB(*point, *bounds, closest, sqrDistance);
    *out = closest;
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_Inverse", Quaternion_Inverse),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_Slerp", Quaternion_Slerp),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_SlerpUnclamped", Quaternion_SlerpUnclamped),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_Lerp", Quaternion_Lerp),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_LerpUnclamped", Quaternion_LerpUnclamped),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", Quaternion_FromEulerRad),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", Quaternion_ToEulerRad),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad",
                            Quaternion_ToAxisAngleRad),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_AxisAngle", Quaternion_AxisAngle),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_AngleAxis", Quaternion_AngleAxis),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_LookRotation", Quaternion_LookRotation),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Quaternion::INTERNAL_CALL_FromToRotation", Quaternion_FromToRotation),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Matrix4x4::INTERNAL_CALL_LookAt", Matrix4x4_LookAt),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Matrix4x4::INTERNAL_CALL_Perspective", Matrix4x4_Perspective),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Matrix4x4::INTERNAL_CALL_Ortho", Matrix4x4_Ortho),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Matrix4x4::INTERNAL_CALL_TRS", Matrix4x4_TRS),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Matrix4x4::INTERNAL_CALL_Determinant", Matrix4x4_Determinant),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Matrix4x4::get_isIdentity", Matrix4x4_get_isIdentity),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Matrix4x4::INTERNAL_CALL_Inverse", Matrix4x4_Inverse),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Matrix4x4::INTERNAL_CALL_Invert", Matrix4x4_Invert),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Matrix4x4::INTERNAL_CALL_Transpose", Matrix4x4_Transpose),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Vector3::INTERNAL_CALL_Slerp", Vector3_Slerp),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Vector3::INTERNAL_CALL_SlerpUnclamped", Vector3_SlerpUnclamped),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Vector3::INTERNAL_CALL_RotateTowards", Vector3_RotateTowards),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2", Vector3_OrthoNormalize2),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3", Vector3_OrthoNormalize3),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Bounds::INTERNAL_CALL_Internal_Contains", Bounds_Contains),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance", Bounds_SqrDistance),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay", Bounds_IntersectRay),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint", Bounds_GetClosestPoint),
};
} // namespace

void RegisterMathBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
