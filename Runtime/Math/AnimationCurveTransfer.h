#pragma once
// Part of the serialization layer (Tools/Layers.txt): the stored form of curves, kept beside them.
// The stored form of animation curves ("AnimationCurve", version 2): "m_Curve", a vector of
// "Keyframe" (version 2: "time", "value", "inSlope", "outSlope") followed by alignment to 4, then
// the ints "m_PreInfinity", "m_PostInfinity" and "m_RotationOrder", stored as they are. A float
// curve takes 16 + 16 bytes per key in either byte order. The native stream visitors move float
// keys as one block of 16-byte records; every other visitor goes key by key and field by field.
// Stored key counts are checked by the reading visitors against the bytes left in the object
// before the key array is sized; a refused count leaves the curve without keys. Reading always
// invalidates the curve's caches.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"

class StreamReadTransfer;
class StreamWriteTransfer;

template <typename T>
struct SerializeTraits<KeyframeTpl<T>>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    static void Transfer(KeyframeTpl<T>& key, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(key.time, "time");
        transfer.Transfer(key.value, "value");
        transfer.Transfer(key.inSlope, "inSlope");
        transfer.Transfer(key.outSlope, "outSlope");
    }
};

// A key is stored as its packed floats: 16, 40 or 52 bytes.
template <>
constexpr std::uint64_t MinimalSerializedSize<KeyframeTpl<float>>()
{
    return sizeof(KeyframeTpl<float>);
}
template <>
constexpr std::uint64_t MinimalSerializedSize<KeyframeTpl<Vector3f>>()
{
    return sizeof(KeyframeTpl<Vector3f>);
}
template <>
constexpr std::uint64_t MinimalSerializedSize<KeyframeTpl<Quaternionf>>()
{
    return sizeof(KeyframeTpl<Quaternionf>);
}

// A float key as a stream of the machine's byte order holds it: four floats moved as one record.
struct RawKeyframeRecord
{
    float fields[4];
};
static_assert(sizeof(RawKeyframeRecord) == sizeof(Keyframe), "a raw record is exactly one float key");

template <>
struct SerializeTraits<RawKeyframeRecord> : SerializeBasicTraits<RawKeyframeRecord>
{
    static const char* GetTypeString() { return "Keyframe"; }
};

// The keys of a float curve seen as raw records, so that the native stream visitors read them
// with one copy into the key storage and write them with one copy out of it.
class RawKeyframeRecordArray
{
public:
    using value_type = RawKeyframeRecord;

    explicit RawKeyframeRecordArray(dynamic_array<Keyframe>& keys) : m_Keys(keys) {}

    std::size_t size() const { return m_Keys.size(); }
    // New keys are zero; a larger count makes the capacity exactly that count.
    bool resize(std::size_t count) { return m_Keys.resize(count); }
    // Only ever handed to byte copies.
    RawKeyframeRecord* data() { return reinterpret_cast<RawKeyframeRecord*>(m_Keys.data()); }
    const RawKeyframeRecord* data() const
    {
        return reinterpret_cast<const RawKeyframeRecord*>(m_Keys.data());
    }

private:
    dynamic_array<Keyframe>& m_Keys;
};

// Every field of the curve carries meta flag 0x1 in stored type trees.
constexpr TransferMetaFlags kAnimationCurveFieldMetaFlags = 0x1;

template <typename T>
template <class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    constexpr bool kNativeStream = std::is_same_v<TransferFunction, StreamReadTransfer> ||
                                   std::is_same_v<TransferFunction, StreamWriteTransfer>;
    if constexpr (std::is_same_v<T, float> && kNativeStream)
    {
        // The reader gives the array the object's label itself; the view has none to adopt.
        if constexpr (TransferFunction::IsReading())
            m_Curve.set_memory_label(transfer.GetMemoryLabel());
        RawKeyframeRecordArray records(m_Curve);
        transfer.TransferArray(records, kAnimationCurveFieldMetaFlags);
    }
    else
        transfer.Transfer(m_Curve, "m_Curve", kAnimationCurveFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(m_PreInfinity, "m_PreInfinity", kAnimationCurveFieldMetaFlags);
    transfer.Transfer(m_PostInfinity, "m_PostInfinity", kAnimationCurveFieldMetaFlags);
    transfer.Transfer(m_RotationOrder, "m_RotationOrder", kAnimationCurveFieldMetaFlags);
    if (transfer.IsReading())
        InvalidateCache();
}
