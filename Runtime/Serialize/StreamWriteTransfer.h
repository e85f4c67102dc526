#pragma once
// StreamWriteTransfer turns a Transfer body into a flat byte stream in little-endian order: the
// fields' bytes in body order, zero padding where the body aligns. SwappedStreamWriteTransfer
// writes the same stream with every scalar and count big-endian. Neither knows field names.
// The starter calls SetupWrite, binds the returned cursor to a cacher (BlockCachedWriter::Init),
// runs the body and finishes the cursor; one thread uses a visitor, once.

#include <cstdint>
#include <cstring>
#include <utility>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/SerializeIO/BlockCachedWriter.h"

template <class Derived, bool kSwap>
class BasicStreamWriteTransfer : public TransferBase
{
public:
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }

    // Stores the options and the target (kept for Transfer bodies), clears the user data and gives
    // the cursor for the starter to bind.
    BlockCachedWriter& SetupWrite(TransferFlags flags, std::uint64_t targetValue, std::uint32_t targetOption)
    {
        ResetBase(flags);
        m_TargetValue = targetValue;
        m_TargetOption = targetOption;
        return m_Cache;
    }
    BlockCachedWriter& GetCachedWriter() { return m_Cache; }
    std::uint64_t GetTargetValue() const { return m_TargetValue; }
    std::uint32_t GetTargetOption() const { return m_TargetOption; }

    template <typename T>
    void Transfer(T& data, const char*, TransferMetaFlags = kNoMetaFlags)
    {
        SerializeTraits<T>::Transfer(data, Self());
    }
    template <typename T>
    void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags = kNoMetaFlags)
    {
        SerializeTraits<T>::Transfer(data, Self());
    }

    template <typename T>
    void TransferBasicData(T& data)
    {
        T value = data;
        if constexpr (kSwap)
            SwapEndianBytes(value);
        // The cursor must stay inside a locked block, so a write that would end exactly on the
        // block end takes the slow path, which locks the next block.
        if (m_Cache.m_BlockEnd - m_Cache.m_Cursor > static_cast<std::ptrdiff_t>(sizeof(T)))
        {
            std::memcpy(m_Cache.m_Cursor, &value, sizeof(T));
            m_Cache.m_Cursor += sizeof(T);
        }
        else
            m_Cache.WriteSlow(&value, sizeof(T));
    }

    void SetVersion(int) {}
    void Align() { m_Cache.Align(); }

    // i32 element count, then the elements back to back; scalar elements are written as one block.
    // Writing never changes the container (a string that refers to outside text keeps referring).
    template <typename Container>
    void TransferArray(Container& data, TransferMetaFlags = kNoMetaFlags)
    {
        using Element = typename Container::value_type;
        std::int32_t count = static_cast<std::int32_t>(data.size());
        TransferBasicData(count);
        if constexpr (SerializeTraits<Element>::kIsBasicType && (!kSwap || sizeof(Element) == 1))
        {
            m_Cache.Write(std::as_const(data).data(),
                          static_cast<std::uint64_t>(data.size()) * sizeof(Element));
        }
        else
        {
            for (Element& element : data)
                SerializeTraits<Element>::Transfer(element, Self());
        }
    }

    // The 4-byte byte count of a typeless block; the name and meta flags only matter to the
    // type-tree builder.
    void TransferTypelessDataHeader(std::int32_t* size, const char*, TransferMetaFlags = kNoMetaFlags)
    {
        TransferBasicData(*size);
    }
    // The block's bytes, then padding to 4 (also for an empty block).
    void TransferTypelessData(std::int32_t size, const void* data)
    {
        if (size > 0)
            m_Cache.Write(data, static_cast<std::uint64_t>(size));
        Align();
    }

    // u32 offset, u32 size, u32 path length, the path's characters, padding to 4.
    void TransferStreamingInfo(const char*, StreamingInfo& info)
    {
        TransferBasicData(info.offset);
        TransferBasicData(info.size);
        std::uint32_t length = static_cast<std::uint32_t>(info.path.size());
        TransferBasicData(length);
        m_Cache.Write(std::as_const(info.path).data(), length);
        Align();
    }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    BlockCachedWriter m_Cache;
    std::uint64_t m_TargetValue = 0;
    std::uint32_t m_TargetOption = 0;
};

class StreamWriteTransfer final : public BasicStreamWriteTransfer<StreamWriteTransfer, false>
{
};

class SwappedStreamWriteTransfer final : public BasicStreamWriteTransfer<SwappedStreamWriteTransfer, true>
{
};
