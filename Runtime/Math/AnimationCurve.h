#pragma once
// Animation curve: a time-sorted list of keys joined by cubic Hermite segments, evaluated through a
// small cache of the segment last used. Outside its key span a curve repeats, ping-pongs or holds
// its end values (chosen separately before the first and after the last key). Instantiated for
// float (AnimationCurve, Keyframe), Vector3f and Quaternionf values. Key indices passed to the
// editing calls must be valid; nothing here locks, logs or throws, and evaluation never allocates.
// A cache is valid until the next edit of the curve: callers that keep their own cache reset it
// themselves after editing.

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/AnimationCurveValue.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

template <typename T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;  // value per second arriving from the left
    T outSlope; // value per second leaving to the right

    KeyframeTpl() = default;
    KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(ZeroCurveValue<T>()), outSlope(ZeroCurveValue<T>())
    {
    }
};

using Keyframe = KeyframeTpl<float>;
static_assert(sizeof(Keyframe) == 16, "float keys are read and written as raw 16-byte records");
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40 && sizeof(KeyframeTpl<Quaternionf>) == 52,
              "key fields are packed floats");

// Stored behaviour outside the key span.
enum InfinityMode
{
    kInfinityPingPong = 0,
    kInfinityRepeat = 1,
    kInfinityConstant = 2,
    kInfinityDefault = 3 // repeats like kInfinityRepeat, but always evaluated without a cache
};

// Script wrap-mode values: 2 loop -> Repeat, 4 ping-pong -> PingPong, 0 default -> Default, any
// other -> Constant. Back: Repeat 2, PingPong 4, Default 0, anything else 8.
int ScriptWrapModeToInfinityMode(int scriptWrapMode);
int InfinityModeToScriptWrapMode(int infinityMode);

template <typename T>
class AnimationCurveTpl
{
public:
    using Keyframe = KeyframeTpl<T>;
    using KeyframeArray = dynamic_array<Keyframe>;

    // The cubic of one segment with its origin at `time`: it answers times in [time, timeEnd).
    struct Cache
    {
        int32_t index = 0; // left key of the cached segment; the hint of the next search
        float time = std::numeric_limits<float>::infinity();
        float timeEnd = 0.0f;
        T coeff[4] = {ZeroCurveValue<T>(), ZeroCurveValue<T>(), ZeroCurveValue<T>(), ZeroCurveValue<T>()};

        void Invalidate()
        {
            index = 0;
            time = std::numeric_limits<float>::infinity();
        }
    };

    explicit AnimationCurveTpl(MemLabelIdentifier label = kMemDynamicArray) : m_Curve(label) {}

    // The stored form: keys, then the two infinity modes and the rotation order. Defined in
    // AnimationCurveTransfer.h, which callers that serialize curves include.
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    Keyframe& GetKey(int index) { return m_Curve[index]; }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    // Direct access for bulk fills; the keys must stay in ascending time order, and the caller
    // calls InvalidateCache afterwards.
    KeyframeArray& GetKeys() { return m_Curve; }
    const KeyframeArray& GetKeys() const { return m_Curve; }

    // (first, last) key times; (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;
    // At least one key, and both ends of the range finite.
    bool IsValid() const;

    void InvalidateCache()
    {
        m_EvalCache.Invalidate();
        m_ClampEvalCache.Invalidate();
    }

    // Inserts key in time order and returns its index; -1 when its time is taken (or memory ran
    // out). The caches are invalidated either way.
    int AddKey(const Keyframe& key);
    // Erases the keys [first, last).
    void RemoveKeys(int first, int last);
    // Erases keys whose time or value is infinite or NaN; slopes may be infinite. Leaves the caches.
    void RemoveInvalidKeys();
    bool Reserve(uint64_t count);

    void SetPreWrapMode(int scriptWrapMode);
    void SetPostWrapMode(int scriptWrapMode);
    int GetPreWrapMode() const { return InfinityModeToScriptWrapMode(m_PreInfinity); }
    int GetPostWrapMode() const { return InfinityModeToScriptWrapMode(m_PostInfinity); }
    int GetPreInfinity() const { return m_PreInfinity; }
    int GetPostInfinity() const { return m_PostInfinity; }

    // Euler order used when converting between Euler curves and rotation curves; false (and no
    // change) for a value that is not one of the six orders.
    bool SetRotationOrder(int order);
    int GetRotationOrder() const { return m_RotationOrder; }

    // The value at time with the infinity modes applied. Writes only the cache it uses: the
    // caller's, else the curve's own. An empty curve, or one whose end times are not finite, gives
    // zero.
    T Evaluate(float time, Cache* cache = nullptr)
    {
        if (m_Curve.size() == 1)
            return m_Curve[0].value;
        Cache& c = cache != nullptr ? *cache : m_EvalCache;
        if (c.time <= time && time < c.timeEnd)
            return EvaluateCache(c, time);
        return EvaluateMiss(time, c);
    }
    // The value with both ends held constant whatever the infinity modes are (zero without keys).
    T EvaluateClamped(float time, Cache* cache = nullptr)
    {
        if (m_Curve.size() == 1)
            return m_Curve[0].value;
        Cache& c = cache != nullptr ? *cache : m_ClampEvalCache;
        if (c.time <= time && time < c.timeEnd)
            return EvaluateCache(c, time);
        return EvaluateClampedMiss(time, c);
    }
    // Wraps time by the infinity modes, then interpolates the segment directly; reads the curve's
    // own cache only as a search hint.
    T EvaluateWithoutCache(float time) const;

    // time mapped into the key span by the infinity modes (meaningful with two keys or more).
    float WrapTime(float time) const;
    // Keys (lhs, rhs) of the segment holding time, searched from the hint's index first (a hint
    // outside the keys is ignored). rhs is lhs at the last key; a time before the first key gives
    // (0, 0).
    void FindSegment(const Cache& hint, float time, int* lhs, int* rhs) const;
    // Left key of the segment strictly inside the key span that holds time, or -1.
    int FindIndex(float time) const;
    // The same search probing near *hint first; the caller stores the result back into its hint.
    int FindIndex(const int* hint, float time) const;
    void CalculateCacheData(Cache* cache, int lhs, int rhs, float timeOffset) const;

    // Bulk edits of float curves.
    void AddToTimes(float offset) requires std::is_same_v<T, float>;
    // Times are multiplied and slopes divided by factor: the same curve stretched in time.
    void ScaleTimes(float factor) requires std::is_same_v<T, float>;
    void AddToValues(float offset) requires std::is_same_v<T, float>;
    void ScaleValues(float factor) requires std::is_same_v<T, float>;

    // Tangent editing. Every call writes one slope into both inSlope and outSlope of a key and
    // invalidates the caches unless it says otherwise.
    // weight 0 averages the incoming and outgoing slopes; 1 takes the incoming, -1 the outgoing.
    void SmoothTangents(int index, float weight) requires std::is_same_v<T, float>;
    void SmoothTangents(int index) requires std::is_same_v<T, Quaternionf>;
    void SmoothAllTangents() requires(std::is_same_v<T, float> || std::is_same_v<T, Vector3f>);
    // Neighbours wrap around: the last key is taken to repeat the first.
    void SmoothTangentsLooped(int index, float weight);
    // Never overshoots between the neighbours: flat at the ends, peaks and troughs.
    void SmoothTangentsClamped(int index, float weight) requires std::is_same_v<T, float>;
    void SetSegmentLinear(int index) requires std::is_same_v<T, float>;
    void SetAllLinear() requires std::is_same_v<T, float>;
    // Adds a key with the given value and smooths it and its neighbours; -1 when the time is taken.
    int AddKeySmoothed(float time, float value) requires std::is_same_v<T, float>;
    // Moves a key to key.time (keeping its old time when the new one nearly meets another key) and
    // returns its new index; -1 when the time is taken, with the curve left as it was.
    int MoveKey(int index, const Keyframe& key) requires std::is_same_v<T, float>;
    // Overwrites the key in place when key.time stays between its neighbours, otherwise moves it;
    // -1 when the time is taken, with the curve left as it was.
    int ReplaceKey(int index, const Keyframe& key) requires std::is_same_v<T, float>;
    // Closes a loop with a key at time repeating the first key, and smooths both ends looped.
    void AppendLoopKey(float time);
    // Flips keys so that each one lies in the same hemisphere as the one before it (the first is
    // compared with the last). Leaves the caches: callers invalidate before.
    void AlignQuaternionSigns() requires std::is_same_v<T, Quaternionf>;
    // The same walk flipping values only, then every key smoothed.
    void AlignQuaternionSignsAndSmooth() requires std::is_same_v<T, Quaternionf>;
    void AlignLastQuaternionKey() requires std::is_same_v<T, Quaternionf>;

    // Key nearest to time (a tie goes to the earlier key); the curve must hold a key.
    int FindClosestKeyIndex(float time) const;
    // dest gets the keys of [start, end] re-based so that start is time 0, with keys split at the
    // ends; its infinity modes and rotation order stay. false, with dest untouched, when this curve
    // is not valid or the clamped range is shorter than 0.001; otherwise whether dest is valid.
    bool CopyRange(AnimationCurveTpl& dest, float start, float end) const;

private:
    static T EvaluateCache(const Cache& c, float time)
    {
        const float t = time - c.time;
        T result;
        for (int i = 0; i < kCurveComponentCount<T>; ++i)
            CurveComponent(result, i) =
                ((CurveComponent(c.coeff[0], i) * t + CurveComponent(c.coeff[1], i)) * t +
                 CurveComponent(c.coeff[2], i)) *
                    t +
                CurveComponent(c.coeff[3], i);
        return result;
    }
    T EvaluateMiss(float time, Cache& c);
    T EvaluateClampedMiss(float time, Cache& c);
    static void SetConstantCache(Cache& c, float start, float end, const T& value);
    int LowerBound(float time) const;
    int UpperBound(float time) const;
    int ClampSegmentIndex(int p) const;
    bool FindSegmentNearHint(int h, float time, int* lhs, int* rhs) const;
    void SmoothTangentsWeighted(int index, float weight);

    Cache m_EvalCache;
    Cache m_ClampEvalCache;
    KeyframeArray m_Curve;
    int32_t m_PreInfinity = kInfinityConstant;
    int32_t m_PostInfinity = kInfinityConstant;
    int32_t m_RotationOrder = 4; // z first, then x, then y
};

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
