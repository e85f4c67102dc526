#include "Runtime/Serialize/BlobWriter.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::uint64_t RoundUp(std::uint64_t value, std::uint64_t alignment)
{
    if (alignment <= 1)
        return value;
    return (value + alignment - 1) & ~(alignment - 1);
}

bool UsesWideOffsets(std::int32_t targetPlatform)
{
    return targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25 || targetPlatform == -2;
}
} // namespace

BlobWriter::BlobWriter(dynamic_array<std::uint8_t>& blob, TransferFlags flags, std::int32_t targetPlatform)
    : m_Blob(&blob), m_TargetPlatform(targetPlatform), m_PushPending(true), m_ReduceCopies(false),
      m_Use64BitOffsets(UsesWideOffsets(targetPlatform)), m_Swap((flags & kTransferSwapEndianess) != 0),
      m_Failed(false), m_DroppedPushes(0), m_Contexts(kMemSerialization)
{
    ResetBase(flags);
}

void BlobWriter::Fail(const char* message)
{
    if (!m_Failed)
        ErrorString(message);
    m_Failed = true;
}

void BlobWriter::Push(std::uint64_t size, const void* source, std::uint64_t alignment)
{
    m_PushPending = false;
    std::uint64_t position = RoundUp(m_Blob->size(), alignment);
    const std::uint64_t end = position + size;
    if (end < position || end > SIZE_MAX || !m_Blob->resize(static_cast<size_t>(end), 0))
    {
        Fail("The blob writer could not grow the blob");
        // An empty structure: the writes into it find no room and are dropped.
        position = m_Blob->size();
        size = 0;
    }
    if (m_DroppedPushes == 0 && m_Contexts.push_back(Context{position, 0, source, size}))
        return;
    Fail("The blob writer could not record a structure");
    ++m_DroppedPushes;
}

void BlobWriter::Pop()
{
    if (m_DroppedPushes > 0)
    {
        --m_DroppedPushes;
        return;
    }
    if (m_Contexts.empty())
    {
        Fail("The blob writer's structures were popped more often than pushed");
        return;
    }
    m_Contexts.pop_back();
}

void BlobWriter::WriteOffsetValue(std::uint64_t position, std::int64_t value)
{
    const std::uint64_t width = m_Use64BitOffsets ? 8 : 4;
    if (position > m_Blob->size() || m_Blob->size() - position < width)
    {
        Fail("The blob writer was asked to store an offset outside the blob");
        return;
    }
    if (m_Use64BitOffsets)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        std::memcpy(m_Blob->data() + position, &value, 8);
        return;
    }
    std::int32_t narrow = static_cast<std::int32_t>(value);
    if (narrow != value)
    {
        Fail("A blob offset does not fit in 32 bits");
        return;
    }
    if (m_Swap)
        SwapEndianBytes(narrow);
    std::memcpy(m_Blob->data() + position, &narrow, 4);
}

void BlobWriter::WriteU64(std::uint64_t position, std::uint64_t value)
{
    if (position > m_Blob->size() || m_Blob->size() - position < 8)
    {
        Fail("The blob writer was asked to store a value outside the blob");
        return;
    }
    if (m_Swap)
        SwapEndianBytes(value);
    std::memcpy(m_Blob->data() + position, &value, 8);
}

void BlobWriter::AlignWriteOffset(std::uint64_t alignment)
{
    if (m_Contexts.empty())
        return;
    Context& context = m_Contexts.back();
    context.writeOffset = RoundUp(context.position + context.writeOffset, alignment) - context.position;
}

bool BlobWriter::ReserveField(std::uint64_t size, std::uint64_t alignment, const void* field,
                              const char* name, std::uint64_t& position)
{
    if (m_DroppedPushes > 0)
        return false;
    if (m_Contexts.empty())
    {
        Fail("The blob writer was given a field with no structure pushed");
        return false;
    }
    AlignWriteOffset(alignment);
    FieldHook(field, name);
    Context& context = m_Contexts.back();
    if (context.writeOffset > context.reservedSize || context.reservedSize - context.writeOffset < size)
    {
        Fail("A blob field was written past the size reserved for its structure");
        context.writeOffset = context.reservedSize;
        return false;
    }
    position = context.position + context.writeOffset;
    context.writeOffset += size;
    return true;
}

void BlobWriter::TransferOffsetPtr(bool hasTarget, BlobReduceCopyRecord* record,
                                   std::uint64_t targetAlignment)
{
    m_PushPending = hasTarget;
    const std::uint64_t width = m_Use64BitOffsets ? 8 : 4;
    const std::uint64_t target = RoundUp(m_Blob->size(), targetAlignment);
    if (record != nullptr)
        *record = BlobReduceCopyRecord{kBlobNoTarget, kBlobNoTarget, kBlobNoTarget};

    // The pointer field is written where the body's write offset stands; it aligns it itself.
    std::uint64_t position;
    if (!ReserveField(width, 1, this, "", position))
        return;
    const std::int64_t value = hasTarget ? static_cast<std::int64_t>(target - position) : 0;
    WriteOffsetValue(position, value);
    if (record != nullptr && hasTarget)
        *record = BlobReduceCopyRecord{position, target, m_Blob->size()};
}

void BlobWriter::ReduceCopy(const BlobReduceCopyRecord& record, std::uint64_t step)
{
    const std::uint64_t target = record.targetPosition;
    if (!m_ReduceCopies || target == kBlobNoTarget || target == 0)
        return;
    const std::uint64_t size = m_Blob->size();
    if (target > size || record.blobSizeBeforeTarget > target || record.pointerPosition > target)
    {
        Fail("The blob writer was given a reduce-copy record that does not match the blob");
        return;
    }
    const std::uint64_t length = size - target;
    const std::uint8_t* bytes = m_Blob->data();
    if (step == 0)
        step = 1;
    for (std::uint64_t candidate = 0; candidate < target; candidate += step)
    {
        if (std::memcmp(bytes + candidate, bytes + target, static_cast<size_t>(length)) != 0)
            continue;
        WriteOffsetValue(record.pointerPosition, static_cast<std::int64_t>(candidate) -
                                                     static_cast<std::int64_t>(record.pointerPosition));
        m_Blob->resize(static_cast<size_t>(record.blobSizeBeforeTarget));
        return;
    }
}
