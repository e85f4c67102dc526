#pragma once
// StreamReadTransfer reads the byte stream of a Transfer body written in the same (little-endian)
// order and of exactly the current layout; SwappedStreamReadTransfer reads such a stream written
// big-endian, swapping every scalar and count (bytes, characters and typeless data are not
// swapped). Neither knows field names or checks the layout: they are chosen only when the stored
// layout is the current one.
//
// Counts read from the data are checked before anything is sized from them: a negative count, or
// one whose elements could not fit in the rest of the bound range, marks the cursor out of
// bounds (reported once, later reads give zeros) and leaves the container empty. Reads past the
// range behave the same way; the starter compares the bytes consumed with the object's size.
//
// Calling order: SetupRead, optionally SetResourceImages on the returned cursor, Bind, the body,
// EndRead. Binding through the visitor (not the cursor) lets it know where the range ends. One
// thread uses a visitor at a time.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/SerializeIO/BlockCachedReader.h"

class CacheReaderBase;

template <class Derived, bool kSwap>
class BasicStreamReadTransfer : public TransferBase
{
public:
    static constexpr bool kSwapsBytes = kSwap;
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }

    // Stores the options and the label under which bodies allocate what they read, clears the
    // user data and the cursor, and gives the cursor (for its resource images).
    BlockCachedReader& SetupRead(TransferFlags flags, MemLabelIdentifier label)
    {
        ResetBase(flags);
        m_MemLabel = label;
        m_Cache.Init();
        m_RangeEnd = 0;
        return m_Cache;
    }
    // Binds the cursor to [position, position + size) of the cacher.
    void Bind(CacheReaderBase& cacher, std::uint64_t position, std::uint64_t size)
    {
        m_RangeEnd = size <= UINT64_MAX - position ? position + size : UINT64_MAX;
        m_Cache.Bind(cacher, position, size);
    }
    // The absolute position reached; unlocks the cursor's block.
    std::uint64_t EndRead() { return m_Cache.End(); }

    BlockCachedReader& GetCachedReader() { return m_Cache; }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemLabel; }
    // True once a read or a count of this binding fell outside the range.
    bool IsOutOfBounds() const { return m_Cache.IsOutOfBounds(); }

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
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any byte but 0 reads as true; a stored byte is never taken as a bool's representation.
            std::uint8_t byte = 0;
            TransferBasicData(byte);
            data = byte != 0;
            return;
        }
        // Signed: after Align the cursor may lie up to 3 bytes past the block end.
        if (m_Cache.m_BlockEnd - m_Cache.m_Cursor >= static_cast<std::ptrdiff_t>(sizeof(T)))
        {
            std::memcpy(&data, m_Cache.m_Cursor, sizeof(T));
            m_Cache.m_Cursor += sizeof(T);
        }
        else
            m_Cache.ReadSlow(&data, sizeof(T));
        if constexpr (kSwap)
            SwapEndianBytes(data);
    }

    // A count is sound when it is not negative and its elements fit in the rest of the range.
    // Otherwise the cursor is moved past the range end, which reports the data as corrupted
    // once and makes every later read give zeros. Public for the readers of data that no
    // Transfer body describes (script fields).
    bool AcceptCount(std::int32_t count, std::uint64_t minimalElementSize)
    {
        if (count == 0)
            return true;
        if (count > 0 && static_cast<std::uint64_t>(count) * minimalElementSize <= RemainingBytes())
            return true;
        if (!m_Cache.IsOutOfBounds() && m_RangeEnd != UINT64_MAX)
            m_Cache.Seek(m_RangeEnd + 1);
        // The refused seek leaves the cursor in its block; at the block end every later read
        // takes the slow path, which gives zeros from now on.
        m_Cache.m_Cursor = m_Cache.m_BlockEnd;
        return false;
    }

    // Copies raw bytes (characters, byte blocks), whole blocks straight from the cacher.
    void ReadDirect(void* destination, std::uint64_t size) { m_Cache.Read(destination, size); }

    void SetVersion(int) {}
    // Moves to the next multiple of 4; nothing is read or checked.
    void Align() { m_Cache.Align(); }

    template <typename Container>
    void TransferArray(Container& data, TransferMetaFlags = kNoMetaFlags)
    {
        using Element = typename Container::value_type;
        std::int32_t count = 0;
        TransferBasicData(count);
        AdoptReadLabel(data);
        if (!AcceptCount(count, MinimalSerializedSize<Element>()) || !ResizeSerializedContainer(data, count))
        {
            data.resize(0);
            return;
        }
        if constexpr (SerializeTraits<Element>::kIsBasicType && !std::is_same_v<Element, bool>)
        {
            ReadDirect(data.data(), static_cast<std::uint64_t>(count) * sizeof(Element));
            if constexpr (kSwap && sizeof(Element) > 1)
            {
                for (Element& element : data)
                    SwapEndianBytes(element);
            }
        }
        else
        {
            for (Element& element : data)
                SerializeTraits<Element>::Transfer(element, Self());
        }
    }

    // The byte count of a typeless block; a count that cannot be in the range reads as 0.
    void TransferTypelessDataHeader(std::int32_t* size, const char*, TransferMetaFlags = kNoMetaFlags)
    {
        TransferBasicData(*size);
        if (!AcceptCount(*size, 1))
            *size = 0;
    }
    // Size 0 does nothing at all; otherwise reads the bytes (skips them for a null destination)
    // and aligns.
    void TransferTypelessData(std::int32_t size, void* data)
    {
        if (size <= 0)
            return;
        if (data != nullptr)
            ReadDirect(data, static_cast<std::uint64_t>(size));
        else
            m_Cache.Skip(static_cast<std::uint64_t>(size));
        Align();
    }

    void TransferStreamingInfo(const char*, StreamingInfo& info)
    {
        TransferBasicData(info.offset);
        TransferBasicData(info.size);
        std::uint32_t length = 0;
        TransferBasicData(length);
        if (length > static_cast<std::uint32_t>(INT32_MAX) ||
            !AcceptCount(static_cast<std::int32_t>(length), 1) ||
            !ResizeSerializedContainer(info.path, length))
            info.path.clear();
        else if (length != 0)
            ReadDirect(info.path.data(), length);
        Align();
    }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    // An array that holds no memory yet allocates what it reads under the visitor's label (the
    // object's own); strings and arrays that already own memory keep theirs.
    template <typename T>
    void AdoptReadLabel(dynamic_array<T>& data)
    {
        data.set_memory_label(m_MemLabel);
    }
    template <typename Container>
    void AdoptReadLabel(Container&)
    {
    }

    std::uint64_t RemainingBytes() const
    {
        const std::uint64_t position = m_Cache.GetPosition();
        return position < m_RangeEnd ? m_RangeEnd - position : 0;
    }

    MemLabelIdentifier m_MemLabel = kMemTempAlloc;
    BlockCachedReader m_Cache;
    // End of the bound range, for the checks of counts.
    std::uint64_t m_RangeEnd = 0;
};

class StreamReadTransfer final : public BasicStreamReadTransfer<StreamReadTransfer, false>
{
};

class SwappedStreamReadTransfer final : public BasicStreamReadTransfer<SwappedStreamReadTransfer, true>
{
};
