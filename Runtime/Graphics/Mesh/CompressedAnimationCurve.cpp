#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kSlopeBitSize = 6;

// (t - smallest) * 100 truncated, in single precision; out-of-range values saturate.
std::uint32_t Hundredths(float time, float smallest)
{
    const float scaled = (time - smallest) * 100.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(scaled);
}

void SetInfinityModes(AnimationCurveQuat& curve, int pre, int post)
{
    curve.SetPreWrapMode(InfinityModeToScriptWrapMode(pre));
    curve.InvalidateCache();
    curve.SetPostWrapMode(InfinityModeToScriptWrapMode(post));
    curve.InvalidateCache();
}
} // namespace

void CompressedAnimationCurve::EncodeKeyTimes(const AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    float smallest = 0.0f;
    for (int i = 0; i < n; ++i)
        smallest = std::min(smallest, curve.GetKey(i).time);
    dynamic_array<std::uint32_t> steps(kMemTempAlloc);
    steps.resize(static_cast<std::size_t>(n));
    std::uint32_t previous = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::uint32_t q = Hundredths(curve.GetKey(i).time, smallest);
        steps[i] = q - previous;
        previous = q;
    }
    m_Times.EncodeInts32(steps.data(), n);
}

bool CompressedAnimationCurve::DecodeKeyTimes(AnimationCurveQuat& curve) const
{
    dynamic_array<std::uint32_t> steps(kMemTempAlloc);
    if (!steps.resize(m_Times.m_NumItems) || !m_Times.DecodeInts32(steps.data()))
        return false;
    AnimationCurveQuat::KeyframeArray& keys = curve.GetKeys();
    if (!keys.resize(m_Times.m_NumItems))
        return false;
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < m_Times.m_NumItems; ++i)
    {
        sum += steps[i];
        keys[i].time = static_cast<float>(sum * 0.01);
    }
    curve.InvalidateCache();
    return true;
}

void CompressedAnimationCurve::EncodeRotationCurve(const QuaternionCurve& source)
{
    const AnimationCurveQuat& curve = source.curve;
    const int n = curve.GetKeyCount();
    EncodeKeyTimes(curve);

    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    values.resize(static_cast<std::size_t>(n));
    slopes.resize(8 * static_cast<std::size_t>(n));
    bool inSlopeNaN = false;
    for (int i = 0; i < n; ++i)
    {
        const AnimationCurveQuat::Keyframe& key = curve.GetKey(i);
        values[i] = key.value;
        const float in[4] = {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w};
        const float out[4] = {key.outSlope.x, key.outSlope.y, key.outSlope.z, key.outSlope.w};
        std::memcpy(&slopes[4 * static_cast<std::size_t>(i)], in, sizeof(in));
        std::memcpy(&slopes[4 * (static_cast<std::size_t>(n) + i)], out, sizeof(out));
        for (float component : in)
            inSlopeNaN = inSlopeNaN || std::isnan(component);
    }
    m_Values.EncodeQuaternions(values.data(), n);
    m_Slopes.EncodeFloats(slopes.data(), 1, 4, inSlopeNaN ? 8 * n : 4 * n, kSlopeBitSize, false);
    m_PreInfinity = curve.GetPreInfinity();
    m_PostInfinity = curve.GetPostInfinity();
    m_Path = source.path;
}

bool CompressedAnimationCurve::DecodeRotationCurve(QuaternionCurve& out) const
{
    AnimationCurveQuat& curve = out.curve;
    SetInfinityModes(curve, m_PreInfinity, m_PostInfinity);
    out.path = m_Path;
    const std::uint64_t n = m_Times.m_NumItems;
    const bool slopesFit = m_Slopes.m_NumItems == 4 * n || m_Slopes.m_NumItems == 8 * n;
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    // Every count is checked against the key count before any decoder writes: the value and
    // slope arrays are sized from the key count.
    if (m_Values.m_NumItems != n || !slopesFit || !values.resize(n) || !slopes.resize(8 * n) ||
        !DecodeKeyTimes(curve) || !m_Values.DecodeQuaternions(values.data()) ||
        !m_Slopes.DecodeFloats(slopes.data(), 1, 4, 0, -1))
    {
        ErrorString(FormatString("Compressed rotation curve '%s' does not hold its keys (%u times, %u values, %u "
                                 "slopes); it is read as an empty curve",
                                 m_Path.c_str(), m_Times.m_NumItems, m_Values.m_NumItems, m_Slopes.m_NumItems)
                        .c_str());
        curve.GetKeys().clear();
        curve.InvalidateCache();
        return false;
    }
    const bool separateOutSlopes = m_Slopes.m_NumItems == 8 * n;
    AnimationCurveQuat::KeyframeArray& keys = curve.GetKeys();
    for (std::uint64_t i = 0; i < n; ++i)
    {
        keys[i].value = values[i];
        const float* in = &slopes[4 * i];
        const float* outSlope = separateOutSlopes ? &slopes[4 * (n + i)] : in;
        keys[i].inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        keys[i].outSlope = Quaternionf(outSlope[0], outSlope[1], outSlope[2], outSlope[3]);
    }
    curve.InvalidateCache();
    return true;
}
