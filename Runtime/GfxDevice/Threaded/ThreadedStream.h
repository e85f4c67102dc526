#pragma once
// The items of the threaded device's command stream, written by the client and read by the
// graphics worker in exactly the same order: every item starts on a multiple of 4 and takes a
// multiple of 4 bytes; pointers and 64-bit words start on a multiple of 8; an item that does not
// fit before the end of a ring is placed at its start (never split). Blocks of data travel either
// inline (the bytes in one item, used where they lie) or chunked (a size word, then pieces of at
// most 4096 bytes each followed by a marker word, published and released piece by piece so that a
// block larger than the ring passes through it). Which form a block takes is decided the same way
// on both sides: chunked when it is larger than the stream's inline limit and the stream is not a
// display list (recorded, or played back).
//
// The byte stream is the core runtime's single-writer, single-reader stream.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Threads/StreamRingBuffer.h"

using ThreadedByteStream = StreamRingBuffer;

// The largest piece of a chunked block.
constexpr std::uint32_t kThreadedStreamPieceSize = 4096;
// The largest block either form carries: a block's size is written as one 32-bit word.
constexpr std::uint64_t kThreadedStreamMaxBlock = 0xFFFFFFF0u;
// Flag bit of a data item: the caller's pointer travels instead of the bytes (valid until the
// command has run).
constexpr std::uint32_t kThreadedDataByPointer = 1;

class ThreadedStreamWriter
{
public:
    // inlineLimit: the largest block written inline (0 for a ring, half the chunk for a chained
    // job stream); recording: the stream is a display list, whose blocks are always inline.
    ThreadedStreamWriter(ThreadedByteStream& stream, std::uint32_t inlineLimit, bool recording);

    bool WriteCommand(std::uint32_t id) { return WriteU32(id); }
    bool WriteU32(std::uint32_t value);
    bool WriteI32(std::int32_t value);
    bool WriteF32(float value);
    // Widened to a 32-bit 0 or 1.
    bool WriteBool(bool value);
    bool WritePtr(const void* pointer);
    bool WriteU64(std::uint64_t value);
    // A record of size bytes (rounded up to 4) at the alignment (4 or 8); returns where it went.
    void* WriteRecord(const void* data, std::uint32_t size, std::uint32_t alignment = 4);
    // The space for a record, for writers that fill it in place; null when it can never fit.
    void* AllocateRecord(std::uint32_t size, std::uint32_t alignment = 4);
    bool WriteInline(const void* data, std::uint64_t size);
    bool WriteChunked(const void* data, std::uint64_t size);
    // Inline or chunked by the stream's rule.
    bool WriteBlock(const void* data, std::uint64_t size);
    // With kThreadedDataByPointer in flags the pointer, else the bytes as a block.
    bool WriteData(std::uint32_t flags, const void* data, std::uint64_t size);
    // A zero-terminated text: its byte count with the terminator is what the reader is told.
    bool WriteText(const char* text, std::uint32_t sizeWithTerminator);
    void Submit() { m_Stream.SubmitWriteData(); }

    bool IsBlockChunked(std::uint64_t size) const { return size > m_InlineLimit && !m_Recording; }
    ThreadedByteStream& GetStream() { return m_Stream; }

private:
    ThreadedByteStream& m_Stream;
    std::uint32_t m_InlineLimit;
    bool m_Recording;
};

class ThreadedStreamReader
{
public:
    // playingBack: the stream is a display list being played (its blocks are inline).
    ThreadedStreamReader(ThreadedByteStream& stream, std::uint32_t inlineLimit, bool playingBack);

    // Every read waits for the writer when the item is not published yet; false (0, null) when the
    // stream can never hold it.
    bool ReadU32(std::uint32_t& value);
    bool ReadI32(std::int32_t& value);
    bool ReadF32(float& value);
    bool ReadBool(bool& value);
    bool ReadPtr(const void*& pointer);
    bool ReadU64(std::uint64_t& value);
    const void* ReadRecord(std::uint32_t size, std::uint32_t alignment = 4);
    // The bytes where they lie in the stream, valid until the next release.
    const void* ReadInline(std::uint64_t size);
    // Into destination (null drops the pieces, keeping the stream in step).
    bool ReadChunked(void* destination, std::uint64_t size);
    // By the stream's rule: a chunked block gathered into the reader's large-data buffer, an inline
    // one in place after a release. Null for a size of 0 or when the stream cannot hold it.
    const void* ReadBlock(std::uint64_t size);
    const void* ReadData(std::uint32_t flags, std::uint64_t size);
    const char* ReadText(std::uint32_t sizeWithTerminator);
    void Release() { m_Stream.ReleaseReadData(); }

    void SetPlayingBack(bool playingBack) { m_PlayingBack = playingBack; }
    bool IsBlockChunked(std::uint64_t size) const { return size > m_InlineLimit && !m_PlayingBack; }
    // The buffer chunked blocks are gathered in; freed by FreeLargeData.
    void FreeLargeData() { m_LargeData.clear(); }
    ThreadedByteStream& GetStream() { return m_Stream; }

private:
    ThreadedByteStream& m_Stream;
    std::uint32_t m_InlineLimit;
    bool m_PlayingBack;
    // 16-byte units, so the gathered bytes start aligned for any value.
    struct alignas(16) LargeDataUnit
    {
        std::uint8_t bytes[16];
    };
    dynamic_array<LargeDataUnit> m_LargeData{kMemGfxThread};
};
