#pragma once
// The byte layout of serialized files: the 20-byte header (always big-endian), where the metadata
// block lies for each format version, the checks a header must pass before anything is read
// through it, a bounded cursor over the metadata block in either byte order, and the helpers that
// take class names out of reference type names. Pure functions over bytes; safe on any thread.

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/BuildVersion.h"

class TypeTreeIterator;

constexpr std::uint32_t kCurrentSerializedFileVersion = 17;
constexpr std::uint32_t kSerializedFileHeaderSize = 20;
// The engine version text files are written with and read against: the build's own.
constexpr const char* kSerializedFileEngineVersion = kBuildVersionText;

// The four big-endian words and the endianness byte of the header, converted to native values.
struct SerializedFileHeader
{
    std::uint32_t metadataSize;
    std::uint32_t fileSize;
    std::uint32_t version;
    std::uint32_t dataOffset;
    std::uint8_t endianness;
};

void DecodeSerializedFileHeader(const std::uint8_t bytes[kSerializedFileHeaderSize],
                                SerializedFileHeader& out);

// Where a file's parts lie, positions counted from its start offset. For versions up to 8 the
// metadata block is the trailing block without its leading endianness byte.
struct SerializedFileLayout
{
    std::uint64_t endiannessPosition;
    std::uint64_t metadataPosition;
    std::uint32_t metadataSize;
    std::uint32_t dataOffset;
    std::uint32_t objectBound;
};

enum SerializedFileHeaderCheck : int
{
    kSerializedFileHeaderValid = 0,
    kSerializedFileHeaderInvalid = -1,
    kSerializedFileHeaderTooNew = 1,
};

// Checks a decoded header against the bytes the opener makes available (from the start offset
// on; sums in 64 bits) and gives the layout. The endianness byte is checked by the caller once it
// has been read (versions up to 8 keep it in the trailing block).
SerializedFileHeaderCheck CheckSerializedFileHeader(const SerializedFileHeader& header,
                                                    std::uint64_t startOffset, std::uint64_t availableLength,
                                                    SerializedFileLayout& layout);

// The smallest number of bytes one object record of a format version takes, alignment left out.
std::uint32_t GetSerializedObjectRecordSize(std::uint32_t version);

// A bounded reader of the metadata block. Every read that would pass the end fails and leaves the
// cursor failed: later reads fail too. Integers are converted from big-endian when kSwap is set.
// Alignment counts from the first byte of the block.
template <bool kSwap>
class SerializedMetadataCursor
{
public:
    SerializedMetadataCursor(const std::uint8_t* begin, const std::uint8_t* end)
        : m_Begin(begin), m_Cursor(begin), m_End(end), m_Failed(false)
    {
    }

    template <typename T>
    bool Read(T& value)
    {
        if (m_Failed || Remaining() < sizeof(T))
            return Fail();
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if constexpr (kSwap)
            SwapEndianBytes(value);
        return true;
    }

    // A text ended by one 0 byte; a text without its 0 byte before the end fails. out may be null.
    bool ReadText(core::string* out)
    {
        if (m_Failed)
            return false;
        const void* zero = std::memchr(m_Cursor, 0, Remaining());
        if (zero == nullptr)
            return Fail();
        const std::uint8_t* textEnd = static_cast<const std::uint8_t*>(zero);
        if (out != nullptr)
            out->assign(reinterpret_cast<const char*>(m_Cursor), static_cast<size_t>(textEnd - m_Cursor));
        m_Cursor = textEnd + 1;
        return true;
    }

    bool Skip(size_t bytes)
    {
        if (m_Failed || Remaining() < bytes)
            return Fail();
        m_Cursor += bytes;
        return true;
    }

    bool Align4()
    {
        const size_t offset = static_cast<size_t>(m_Cursor - m_Begin);
        return Skip(((offset + 3) & ~static_cast<size_t>(3)) - offset);
    }

    // Whether count records of at least minimalSize bytes each can still be in the block; a
    // negative count never can. A refused count fails the cursor.
    bool AcceptCount(std::int32_t count, std::uint64_t minimalSize)
    {
        if (m_Failed || count < 0 || static_cast<std::uint64_t>(count) * minimalSize > Remaining())
            return Fail();
        return true;
    }

    size_t Remaining() const { return static_cast<size_t>(m_End - m_Cursor); }
    bool AtEnd() const { return !m_Failed && m_Cursor == m_End; }
    bool HasFailed() const { return m_Failed; }

    const std::uint8_t*& Position() { return m_Cursor; }
    const std::uint8_t* End() const { return m_End; }

private:
    bool Fail()
    {
        m_Failed = true;
        return false;
    }

    const std::uint8_t* m_Begin;
    const std::uint8_t* m_Cursor;
    const std::uint8_t* m_End;
    bool m_Failed;
};

// "PPtr<Texture2D>" gives "Texture2D"; a script reference ("PPtr<$...>") or anything else gives
// the empty text.
core::string GetReferencedClassName(const TypeTreeIterator& node);
// "PPtr<$Player>" gives "Player"; anything else gives the empty text.
core::string GetReferencedScriptClassName(const TypeTreeIterator& node);
