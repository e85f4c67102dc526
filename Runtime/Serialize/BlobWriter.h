#pragma once
// BlobWriter lays out run-time data as a blob: one contiguous, position-independent block in
// which structures refer to each other by OffsetPtr fields (the distance from the field to its
// target, 0 for null). Transfer bodies of the blob's structure types drive it: a structure met
// while a push is pending (the root, or the target of the offset pointer just written) is placed
// at the blob's end with its full size reserved (Push, the size taken from the bodies' own size
// pass), its fields are written in place, and its pointers' targets are placed after it, depth
// first; the body pops what it pushed. Everything is kept as positions from the blob's start, so
// nothing moves when the blob grows. All padding is zero.
//
// Alignment is relative to the blob's start; the user copies the finished blob into storage
// aligned to 16 so that positions and addresses agree. A writer builds one blob on one thread.
// Misuse (a write with no structure pushed, a field past its structure's reserved size, an
// unbalanced pop, a blob that cannot grow) is reported once and sets HasFailed; the blob is then
// incomplete and must be discarded, but nothing is written outside it.

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferBase.h"

// Where an offset pointer and its target went, for BlobWriter::ReduceCopy. All three are
// kBlobNoTarget for a null pointer.
struct BlobReduceCopyRecord
{
    std::uint64_t pointerPosition;
    std::uint64_t targetPosition;
    std::uint64_t blobSizeBeforeTarget;
};

constexpr std::uint64_t kBlobNoTarget = 0xFFFFF;

class BlobWriter : public TransferBase
{
public:
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }

    // Platform codes 19, 24, 25 and -2 (the running player) use 8-byte offsets, others 4-byte
    // ones. TransferFlags 0x200 writes every scalar and offset byte-swapped.
    BlobWriter(dynamic_array<std::uint8_t>& blob, TransferFlags flags, std::int32_t targetPlatform);
    BlobWriter(const BlobWriter&) = delete;
    BlobWriter& operator=(const BlobWriter&) = delete;

    // Places a new structure of size bytes at the blob's end, rounded up to alignment (a power of
    // two), zero-filled, and makes it the one written; clears the pending push.
    void Push(std::uint64_t size, const void* source, std::uint64_t alignment);
    // The body that pushed ends its structure.
    void Pop();

    // Whether the next structure met must place itself with Push.
    bool IsPushPending() const { return m_PushPending; }
    // Sizing passes ask this; the writer answers false.
    bool QueryFlag() const { return false; }
    // Called before every field is written; nothing to do here.
    void FieldHook(const void*, const char*) {}
    bool Uses64BitOffsets() const { return m_Use64BitOffsets; }
    bool IsSwapping() const { return m_Swap; }
    // With reduce copies, a pointer target equal to bytes already in the blob is shared.
    void SetReduceCopies(bool reduce) { m_ReduceCopies = reduce; }
    bool GetReduceCopies() const { return m_ReduceCopies; }
    std::int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool HasFailed() const { return m_Failed; }

    // Contexts of the structures being written, innermost last.
    size_t GetContextDepth() const { return m_Contexts.size(); }
    // The current structure's position and write offset (0 when none is pushed).
    std::uint64_t GetStructurePosition() const { return m_Contexts.empty() ? 0 : m_Contexts.back().position; }
    std::uint64_t GetWriteOffset() const { return m_Contexts.empty() ? 0 : m_Contexts.back().writeOffset; }

    // Stores an offset (8 or 4 bytes) or 8 bytes at a blob position, swapped when asked.
    void WriteOffsetValue(std::uint64_t position, std::int64_t value);
    void WriteU64(std::uint64_t position, std::uint64_t value);

    // Moves the write offset so that the next field's position in the blob is a multiple of
    // alignment: what a structure written inline does before its fields.
    void AlignWriteOffset(std::uint64_t alignment);

    // Writes one scalar at the next multiple of alignment in the current structure.
    template <typename T>
    void WriteScalar(const T& value, std::uint64_t alignment, const char* name)
    {
        std::uint64_t position;
        if (!ReserveField(sizeof(T), alignment, &value, name, position))
            return;
        T stored = value;
        if (m_Swap)
            SwapEndianBytes(stored);
        std::memcpy(m_Blob->data() + position, &stored, sizeof(T));
    }

    // Scalars are written at their natural alignment; structures run their own bodies, which
    // follow the blob protocol (push when pending, align, write the fields, pop).
    template <typename T>
    void Transfer(T& data, const char* name, TransferMetaFlags = kNoMetaFlags)
    {
        if constexpr (SerializeTraits<T>::kIsBasicType)
            WriteScalar(data, alignof(T), name);
        else
            SerializeTraits<T>::Transfer(data, *this);
    }
    template <typename T>
    void TransferBasicData(T& data)
    {
        WriteScalar(data, alignof(T), "");
    }
    void SetVersion(int) {}
    void Align() {}

    // Writes an OffsetPtr field at the write offset: the distance to where its target will be
    // placed (the blob's end rounded up to targetAlignment), or 0 without a target. Sets the
    // pending push when there is a target; fills record when given.
    void TransferOffsetPtr(bool hasTarget, BlobReduceCopyRecord* record, std::uint64_t targetAlignment);
    // After the target was written and popped: with reduce copies on, an earlier equal run of
    // bytes at a multiple of step takes the target's place and the new copy is dropped.
    void ReduceCopy(const BlobReduceCopyRecord& record, std::uint64_t step);

    // An array behind an offset pointer: the pointer, then (when count is not 0) the elements
    // placed as one structure of count * elementSize bytes, each written as "data", then the
    // reduce-copy step. The count itself is an ordinary field of the holding structure.
    template <typename T>
    void TransferOffsetArray(T* elements, std::uint32_t count, std::uint64_t elementSize,
                             std::uint64_t elementAlignment)
    {
        BlobReduceCopyRecord record;
        TransferOffsetPtr(count != 0, &record, elementAlignment);
        if (count != 0)
        {
            Push(static_cast<std::uint64_t>(count) * elementSize, elements, elementAlignment);
            for (std::uint32_t i = 0; i < count; ++i)
                Transfer(elements[i], "data");
            Pop();
        }
        ReduceCopy(record, elementAlignment);
    }

private:
    struct Context
    {
        std::uint64_t position;
        std::uint64_t writeOffset;
        const void* source;
        std::uint64_t reservedSize;
    };

    // Aligns the current structure's write offset, calls FieldHook, checks that size bytes fit
    // in the structure and advances past them; position receives where they go.
    bool ReserveField(std::uint64_t size, std::uint64_t alignment, const void* field, const char* name,
                      std::uint64_t& position);
    void Fail(const char* message);

    dynamic_array<std::uint8_t>* m_Blob;
    std::int32_t m_TargetPlatform;
    bool m_PushPending;
    bool m_ReduceCopies;
    bool m_Use64BitOffsets;
    bool m_Swap;
    bool m_Failed;
    // Pushes that could not be recorded; their pops are counted off first.
    std::uint32_t m_DroppedPushes;
    dynamic_array<Context> m_Contexts;
};
