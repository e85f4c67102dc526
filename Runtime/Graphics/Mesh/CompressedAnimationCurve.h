#pragma once
// The compressed form of an animation clip's rotation curve: key times in hundredths of a second
// as packed integer steps, the key values as packed unit quaternions, the slopes as 6-bit packed
// floats (the in-slopes only, unless one of them is NaN; the out-slopes then read back as the
// in-slopes), the two infinity modes and the curve's path. One thread per curve.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Math/AnimationCurve.h"

// A rotation curve of a clip: the path of the animated transform and its quaternion keys.
struct QuaternionCurve
{
    core::string path;
    AnimationCurveQuat curve;
};

struct CompressedAnimationCurve
{
    PackedBitVector<false> m_Times;
    PackedQuaternionArray m_Values;
    PackedBitVector<true> m_Slopes;
    std::int32_t m_PreInfinity = 0;
    std::int32_t m_PostInfinity = 0;
    core::string m_Path;

    // Times from the smallest of 0 and the key times on, truncated to hundredths.
    void EncodeKeyTimes(const AnimationCurveQuat& curve);
    // The curve gets m_Times.m_NumItems keys with the decoded times (from 0); false, keys
    // untouched, for malformed times.
    bool DecodeKeyTimes(AnimationCurveQuat& curve) const;

    void EncodeRotationCurve(const QuaternionCurve& source);
    // Rebuilds keys, infinity modes and path. Stored counts that do not describe n keys (n values
    // and 4n or 8n slopes), or packed data that does not hold them, report an error and give a
    // curve without keys; false then.
    bool DecodeRotationCurve(QuaternionCurve& out) const;
};
