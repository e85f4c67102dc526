#pragma once
// PackedBitVector: values quantised to a fixed number of bits and packed into bytes, item k at
// stream bits [k*b, (k+1)*b), least significant bit first (stream bit s is bit s%8 of byte s/8).
// The float form maps [m_Start, m_Start + m_Range] onto 0 .. 2^b - 1 (b at most 24); the integer
// form stores the values unchanged (b at most 32). PackedQuaternionArray packs unit quaternions
// into 32 bits each (the largest component left out and rebuilt). Decoders check that the data
// holds every item before reading and refuse otherwise. One thread per value.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"

template <bool kFloat>
struct PackedBitVector
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr int kMaxBitSize = kFloat ? 24 : 32;

    std::uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<std::uint8_t> m_Data = dynamic_array<std::uint8_t>(kMemDynamicArray);
    std::uint8_t m_BitSize = 0;

    // The bit size is within the form's limit and the bytes hold m_NumItems items.
    bool IsWellFormed() const;

    // itemsPerChunk floats of each of chunkCount chunks, chunk c at chunkStride * c bytes after
    // data. adjustBitSize adds ceil(log2(range)) bits (the result kept within 1 .. 24).
    void EncodeFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                      bool adjustBitSize)
        requires kFloat;
    // itemsPerChunk floats into each chunk (chunk c at out + chunkStride * c bytes) from item
    // startItem on; chunkCount -1 takes every whole chunk. False, nothing written, when the items
    // asked for are not all there or the data is malformed.
    bool DecodeFloats(float* out, int itemsPerChunk, int chunkStride, int startItem, int chunkCount) const
        requires kFloat;

    // The bit size becomes the significant bits of the largest value.
    void EncodeInts16(const std::uint16_t* data, int count)
        requires(!kFloat);
    void EncodeInts32(const std::uint32_t* data, int count)
        requires(!kFloat);
    // m_NumItems values; false, nothing written, for malformed data.
    bool DecodeInts16(std::uint16_t* out) const
        requires(!kFloat);
    bool DecodeInts32(std::uint32_t* out) const
        requires(!kFloat);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        if constexpr (kFloat)
        {
            transfer.Transfer(m_Range, "m_Range");
            transfer.Transfer(m_Start, "m_Start");
        }
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedQuaternionArray
{
    std::uint32_t m_NumItems = 0;
    dynamic_array<std::uint8_t> m_Data = dynamic_array<std::uint8_t>(kMemDynamicArray);

    void EncodeQuaternions(const Quaternionf* data, int count);
    // m_NumItems quaternions; false, nothing written, when the bytes do not hold them.
    bool DecodeQuaternions(Quaternionf* out) const;
};
