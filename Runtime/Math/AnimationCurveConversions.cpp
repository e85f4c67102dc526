#include "Runtime/Math/AnimationCurveConversions.h"

#include <cmath>

#include "Runtime/Math/AnimationCurveSegments.h"
#include "Runtime/Math/EulerAngles.h"

namespace
{
constexpr float kRadiansToDegrees = 57.2957763671875f;
constexpr float kDegreesToRadians = 0.017453294f;
// Key times closer than this are taken as the same key when merging curves.
constexpr float kSameKeyTime = 0.000002f;
constexpr float kMinimumRotationLength = 0.00001f;

template <typename From, typename To>
void CopyWrapModes(const AnimationCurveTpl<From>& source, AnimationCurveTpl<To>& target)
{
    target.SetPreWrapMode(source.GetPreWrapMode());
    target.SetPostWrapMode(source.GetPostWrapMode());
}

template <typename T>
bool SplitIntoFloatCurvesImpl(const AnimationCurveTpl<T>& source, AnimationCurve** out)
{
    const int n = source.GetKeyCount();
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
    {
        if (!out[c]->GetKeys().resize(static_cast<size_t>(n)))
            return false;
        for (int i = 0; i < n; ++i)
        {
            const KeyframeTpl<T>& key = source.GetKey(i);
            Keyframe& component = out[c]->GetKey(i);
            component.time = key.time;
            component.value = CurveComponent(key.value, c);
            component.inSlope = CurveComponent(key.inSlope, c);
            component.outSlope = CurveComponent(key.outSlope, c);
        }
        CopyWrapModes(source, *out[c]);
        out[c]->InvalidateCache();
        out[c]->SetRotationOrder(source.GetRotationOrder());
    }
    return true;
}

struct ComponentSample
{
    float value, inSlope, outSlope;
};

ComponentSample SampleForMerge(const AnimationCurve& source, int* hint, float time)
{
    const int n = source.GetKeyCount();
    if (n == 0)
        return {0.0f, 0.0f, 0.0f};
    if (!source.IsValid() || n == 1)
        return {n == 1 ? source.GetKey(0).value : 0.0f, 0.0f, 0.0f};
    const int j = source.FindIndex(hint, time);
    *hint = j;
    const Keyframe* key = nullptr;
    if (std::fabs(time - source.GetKey(j).time) <= kSameKeyTime)
        key = &source.GetKey(j);
    else if (std::fabs(time - source.GetKey(j + 1).time) <= kSameKeyTime)
        key = &source.GetKey(j + 1);
    if (key != nullptr)
        return {key->value, key->inSlope, key->outSlope};
    const Keyframe split = SplitKey(source.GetKey(j), source.GetKey(j + 1), time);
    return {split.value, split.inSlope, split.outSlope};
}

template <typename T>
bool SetComponentCurveImpl(const AnimationCurve& source, int component, AnimationCurveTpl<T>& target,
                           const T& defaultValue)
{
    using TargetKey = KeyframeTpl<T>;
    if (component < 0 || component >= kCurveComponentCount<T>)
        return false;
    if (component == 0)
        CopyWrapModes(source, target);

    const int sourceCount = source.GetKeyCount();
    if (target.GetKeyCount() == 0)
    {
        if (!target.GetKeys().resize(static_cast<size_t>(sourceCount)))
            return false;
        for (int i = 0; i < sourceCount; ++i)
        {
            const Keyframe& from = source.GetKey(i);
            TargetKey& key = target.GetKey(i);
            key = TargetKey(from.time, defaultValue);
            CurveComponent(key.value, component) = from.value;
            CurveComponent(key.inSlope, component) = from.inSlope;
            CurveComponent(key.outSlope, component) = from.outSlope;
        }
        target.InvalidateCache();
        target.SetRotationOrder(source.GetRotationOrder());
        return true;
    }

    // Every source key time becomes a target key time, placed on the target's own shape.
    int hint = 0;
    for (int i = 0; i < sourceCount; ++i)
    {
        const float time = source.GetKey(i).time;
        if (target.IsValid() && target.GetKeyCount() > 1)
        {
            const int j = target.FindIndex(&hint, time);
            hint = j;
            if (std::fabs(time - target.GetKey(j).time) > kSameKeyTime &&
                std::fabs(time - target.GetKey(j + 1).time) > kSameKeyTime)
            {
                target.AddKey(SplitKey(target.GetKey(j), target.GetKey(j + 1), time));
                hint = 0;
            }
        }
        else
        {
            TargetKey moved = target.GetKey(0);
            moved.time = time;
            target.AddKey(moved);
            hint = 0;
        }
    }

    int sourceHint = 0;
    for (int i = 0; i < target.GetKeyCount(); ++i)
    {
        TargetKey& key = target.GetKey(i);
        const ComponentSample sample = SampleForMerge(source, &sourceHint, key.time);
        CurveComponent(key.value, component) = sample.value;
        CurveComponent(key.inSlope, component) = sample.inSlope;
        CurveComponent(key.outSlope, component) = sample.outSlope;
    }
    target.InvalidateCache();
    return true;
}

Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    if (length < kMinimumRotationLength)
        return Quaternionf::Identity();
    return q * (1.0f / length);
}

Vector3f EulerDegrees(const Quaternionf& q, int order)
{
    Vector3f euler;
    QuaternionToEuler(euler, NormalizedOrIdentity(q), order);
    return euler * kRadiansToDegrees;
}

// The rotation a third of a neighbouring segment along the key's slope.
Quaternionf TangentPoint(const Quaternionf& value, const Quaternionf& slope, float dt)
{
    Quaternionf point;
    for (int c = 0; c < 4; ++c)
        point[c] = value[c] + slope[c] * dt / 3.0f;
    return point;
}

// An angle difference brought into [-180, 180).
float WrapDegrees(float d)
{
    return (d + 180.0f) - std::floor((d + 180.0f) / 360.0f) * 360.0f - 180.0f;
}
} // namespace

bool SplitIntoFloatCurves(const AnimationCurveVec3& source, AnimationCurve* out[3])
{
    return SplitIntoFloatCurvesImpl(source, out);
}

bool SplitIntoFloatCurves(const AnimationCurveQuat& source, AnimationCurve* out[4])
{
    return SplitIntoFloatCurvesImpl(source, out);
}

bool SetComponentCurve(const AnimationCurve& source, int component, AnimationCurveVec3& target,
                       const Vector3f& defaultValue)
{
    return SetComponentCurveImpl(source, component, target, defaultValue);
}

bool SetComponentCurve(const AnimationCurve& source, int component, AnimationCurveQuat& target,
                       const Quaternionf& defaultValue)
{
    return SetComponentCurveImpl(source, component, target, defaultValue);
}

bool QuaternionToEulerCurves(const AnimationCurveQuat& source, AnimationCurve* out[3])
{
    const int n = source.GetKeyCount();
    const int order = source.GetRotationOrder();
    for (int c = 0; c < 3; ++c)
        if (!out[c]->GetKeys().resize(static_cast<size_t>(n)))
            return false;

    for (int i = 0; i < n; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = source.GetKey(i);
        const Vector3f e = EulerDegrees(key.value, order);
        if (n < 2)
        {
            for (int c = 0; c < 3; ++c)
                out[c]->GetKey(i) = Keyframe(key.time, e[c]);
            continue;
        }
        const float dtIn =
            i == 0 ? source.GetKey(1).time - source.GetKey(0).time : key.time - source.GetKey(i - 1).time;
        const float dtOut =
            i == n - 1 ? key.time - source.GetKey(i - 1).time : source.GetKey(i + 1).time - key.time;
        const Vector3f eIn = EulerDegrees(TangentPoint(key.value, key.inSlope, dtIn), order);
        const Vector3f eOut = EulerDegrees(TangentPoint(key.value, key.outSlope, dtOut), order);
        for (int c = 0; c < 3; ++c)
        {
            Keyframe& angle = out[c]->GetKey(i);
            angle.time = key.time;
            angle.value = e[c];
            angle.inSlope = WrapDegrees(eIn[c] - e[c]) * 3.0f / dtIn;
            angle.outSlope = WrapDegrees(eOut[c] - e[c]) * 3.0f / dtOut;
        }
    }
    for (int c = 0; c < 3; ++c)
    {
        CopyWrapModes(source, *out[c]);
        out[c]->InvalidateCache();
    }
    return true;
}

Quaternionf EvaluateEulerCurvesAsQuaternion(AnimationCurve& x, AnimationCurve& y, AnimationCurve& z,
                                            float time)
{
    const Vector3f degrees(x.Evaluate(time), y.Evaluate(time), z.Evaluate(time));
    return EulerToQuaternion(degrees * kDegreesToRadians, x.GetRotationOrder());
}

bool EulerCurvesToQuaternionCurve(AnimationCurve& x, AnimationCurve& y, AnimationCurve& z,
                                  AnimationCurveQuat& target)
{
    const Quaternionf zero = ZeroCurveValue<Quaternionf>();
    for (AnimationCurve* curve : {&x, &y, &z})
    {
        for (int i = 0; i < curve->GetKeyCount(); ++i)
        {
            const float time = curve->GetKey(i).time;
            // Times already present are refused, leaving the union of all key times.
            target.AddKey(KeyframeTpl<Quaternionf>(time, zero));
        }
    }

    const int n = target.GetKeyCount();
    for (int i = 0; i < n; ++i)
        target.GetKey(i).value = EvaluateEulerCurvesAsQuaternion(x, y, z, target.GetKey(i).time);
    for (int i = 0; i + 1 < n; ++i)
    {
        KeyframeTpl<Quaternionf>& left = target.GetKey(i);
        KeyframeTpl<Quaternionf>& right = target.GetKey(i + 1);
        const float t0 = left.time;
        const float t1 = right.time;
        const Quaternionf qa = EvaluateEulerCurvesAsQuaternion(x, y, z, 0.999f * t0 + 0.001f * t1);
        const Quaternionf qb = EvaluateEulerCurvesAsQuaternion(x, y, z, 0.001f * t0 + 0.999f * t1);
        for (int c = 0; c < 4; ++c)
        {
            left.outSlope[c] = (qa[c] - left.value[c]) * 1000.0f / (t1 - t0);
            right.inSlope[c] = (right.value[c] - qb[c]) * 1000.0f / (t1 - t0);
        }
    }
    CopyWrapModes(x, target);
    target.InvalidateCache();
    target.AlignQuaternionSigns();
    return true;
}
