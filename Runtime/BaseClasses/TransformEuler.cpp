// Euler angles and rotations about an axis for transforms. The sines, cosines and arctangents are
// the polynomial approximations of TransformMath.h, so results are the same on every platform.

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformMath.h"
#include "Runtime/BaseClasses/TransformWorldSpace.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

using namespace transformmath;

namespace
{
struct EulerSigns
{
    float f[4];
    float e[4];
};

// Per order: the signs of the first and second product terms of each quaternion component.
constexpr EulerSigns kEulerSigns[kRotationOrderCount] = {
    {{+1, +1, +1, +1}, {-1, +1, -1, +1}}, // XYZ
    {{+1, +1, +1, +1}, {+1, +1, -1, -1}}, // XZY
    {{+1, -1, +1, +1}, {-1, +1, +1, +1}}, // YZX
    {{+1, +1, +1, +1}, {-1, +1, +1, -1}}, // YXZ
    {{+1, -1, +1, +1}, {+1, +1, -1, +1}}, // ZXY
    {{+1, -1, +1, +1}, {+1, +1, +1, -1}}, // ZYX
};

// The axes of each order in application order (first, middle, last), and whether they are an even
// permutation of x, y, z.
struct OrderAxes
{
    int first;
    int middle;
    int last;
    float parity;
};
constexpr OrderAxes kOrderAxes[kRotationOrderCount] = {
    {0, 1, 2, +1.0f}, {0, 2, 1, -1.0f}, {1, 2, 0, +1.0f},
    {1, 0, 2, -1.0f}, {2, 0, 1, +1.0f}, {2, 1, 0, -1.0f},
};

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kInverseTwoPi = 0.15915494f;

int ValidOrder(RotationOrder order)
{
    if (order >= 0 && order < kRotationOrderCount)
        return static_cast<int>(order);
    ErrorString(
        FormatString("Rotation order %d is not one of the six orders; ZXY is used", static_cast<int>(order))
            .c_str());
    return static_cast<int>(kOrderZXY);
}

Quaternionf EulerDegreesToQuaternion(const Vector3f& degrees, RotationOrder order)
{
    float s[3];
    float c[3];
    for (int i = 0; i < 3; ++i)
        SinCosTurns(degrees[i] * kDegreesToRadians * 0.5f * kInverseTwoPi, s[i], c[i]);
    const EulerSigns& k = kEulerSigns[ValidOrder(order)];
    return Quaternionf(k.f[0] * s[0] * c[1] * c[2] + k.e[0] * c[0] * s[1] * s[2],
                       k.e[1] * c[0] * s[1] * c[2] + k.f[1] * s[0] * c[1] * s[2],
                       k.f[2] * c[0] * c[1] * s[2] + k.e[2] * s[0] * s[1] * c[2],
                       k.f[3] * c[0] * c[1] * c[2] + k.e[3] * s[0] * s[1] * s[2]);
}
} // namespace

Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    Vector3f columns[3];
    RotationColumns(q, columns);
    auto r = [&](int row, int column) { return columns[column][row]; };
    const OrderAxes& axes = kOrderAxes[ValidOrder(order)];
    const int i = axes.first;
    const int j = axes.middle;
    const int k = axes.last;
    const float sign = axes.parity;

    Vector3f angles;
    float sineOfMiddle = -sign * r(k, i);
    if (sineOfMiddle * sineOfMiddle < 0.99999595f)
    {
        angles[j] = Asin(sineOfMiddle);
        angles[i] = Atan2(sign * r(k, j), r(k, k));
        angles[k] = Atan2(sign * r(j, i), r(i, i));
    }
    else
    {
        // Gimbal lock: the first and last axes coincide, so the first angle takes both.
        sineOfMiddle = sineOfMiddle > 1.0f ? 1.0f : (sineOfMiddle < -1.0f ? -1.0f : sineOfMiddle);
        angles[j] = Asin(sineOfMiddle);
        angles[i] = Atan2(-sign * r(j, k), r(j, j));
        angles[k] = 0.0f;
    }
    return angles;
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order)
{
    ApplyLocalRotation(EulerDegreesToQuaternion(degrees, order), true);
}

Vector3f Transform::GetLocalEulerAngles(RotationOrder order) const
{
    return QuaternionToEuler(GetLocalRotation(), order) * kRadiansToDegrees;
}

void Transform::RotateAround(const Vector3f& axis, float angle)
{
    if (!EnsureNode())
        return;
    const float lengthSquared = Dot(axis, axis);
    const Vector3f r = lengthSquared > 1e-30f ? axis * (RefinedReciprocalSqrt(lengthSquared) * angle)
                                              : Vector3f(0.0f, 0.0f, 0.0f);
    const float length = Magnitude(r);
    Quaternionf turn = Quaternionf::Identity();
    if (length != 0.0f)
    {
        float sine;
        float cosine;
        SinCosTurns(length * 0.5f * kInverseTwoPi, sine, cosine);
        const Vector3f unit = r / length;
        turn = Quaternionf(unit.x * sine, unit.y * sine, unit.z * sine, cosine);
    }
    const Quaternionf world = turn * GetRotation();
    ApplyWorldPositionRotation(nullptr, &world, true);
}

void Transform::RotateAroundLocal(const Vector3f& axis, float angle)
{
    const float lengthSquared = Dot(axis, axis);
    if (!(lengthSquared > 1e-5f))
        return;
    const Vector3f unit = axis / std::sqrt(lengthSquared);
    const float sine = std::sin(angle * 0.5f);
    const Quaternionf turn(unit.x * sine, unit.y * sine, unit.z * sine, std::cos(angle * 0.5f));
    ApplyLocalRotation(turn * GetLocalRotation(), true);
}
