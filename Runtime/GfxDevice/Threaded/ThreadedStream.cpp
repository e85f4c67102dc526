#include "Runtime/GfxDevice/Threaded/ThreadedStream.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Sizes are 64-bit wherever they are computed; one that no item can carry is refused on both
// sides alike, so the stream stays in step.
bool FitsBlock(std::uint64_t size)
{
    if (size <= kThreadedStreamMaxBlock)
        return true;
    ErrorString("Threaded graphics command: a data block of more than 4 GB cannot be sent");
    return false;
}
} // namespace

ThreadedStreamWriter::ThreadedStreamWriter(ThreadedByteStream& stream, std::uint32_t inlineLimit,
                                           bool recording)
    : m_Stream(stream), m_InlineLimit(inlineLimit), m_Recording(recording)
{
}

bool ThreadedStreamWriter::WriteU32(std::uint32_t value)
{
    return m_Stream.WriteValue(value);
}

bool ThreadedStreamWriter::WriteI32(std::int32_t value)
{
    return m_Stream.WriteValue(value);
}

bool ThreadedStreamWriter::WriteF32(float value)
{
    return m_Stream.WriteValue(value);
}

bool ThreadedStreamWriter::WriteBool(bool value)
{
    return WriteU32(value ? 1u : 0u);
}

bool ThreadedStreamWriter::WritePtr(const void* pointer)
{
    return m_Stream.WriteValue(pointer);
}

bool ThreadedStreamWriter::WriteU64(std::uint64_t value)
{
    return m_Stream.WriteValue(value);
}

void* ThreadedStreamWriter::AllocateRecord(std::uint32_t size, std::uint32_t alignment)
{
    return m_Stream.GetWriteDataPointer(size, alignment < 4 ? 4 : alignment);
}

void* ThreadedStreamWriter::WriteRecord(const void* data, std::uint32_t size, std::uint32_t alignment)
{
    void* target = AllocateRecord(size, alignment);
    if (target != nullptr && size != 0)
        std::memcpy(target, data, size);
    return target;
}

bool ThreadedStreamWriter::WriteInline(const void* data, std::uint64_t size)
{
    if (!FitsBlock(size))
        return false;
    if (size == 0)
        return true;
    return WriteRecord(data, static_cast<std::uint32_t>(size)) != nullptr;
}

bool ThreadedStreamWriter::WriteChunked(const void* data, std::uint64_t size)
{
    if (!FitsBlock(size))
        return false;
    return m_Stream.WriteStreamingData(data, static_cast<std::uint32_t>(size), 4, kThreadedStreamPieceSize);
}

bool ThreadedStreamWriter::WriteBlock(const void* data, std::uint64_t size)
{
    return IsBlockChunked(size) ? WriteChunked(data, size) : WriteInline(data, size);
}

bool ThreadedStreamWriter::WriteData(std::uint32_t flags, const void* data, std::uint64_t size)
{
    if ((flags & kThreadedDataByPointer) != 0)
        return WritePtr(data);
    return WriteBlock(data, size);
}

bool ThreadedStreamWriter::WriteText(const char* text, std::uint32_t sizeWithTerminator)
{
    if (sizeWithTerminator == 0)
        return true;
    char* target = static_cast<char*>(AllocateRecord(sizeWithTerminator));
    if (target == nullptr)
        return false;
    std::memcpy(target, text, sizeWithTerminator - 1);
    target[sizeWithTerminator - 1] = '\0';
    return true;
}

ThreadedStreamReader::ThreadedStreamReader(ThreadedByteStream& stream, std::uint32_t inlineLimit,
                                           bool playingBack)
    : m_Stream(stream), m_InlineLimit(inlineLimit), m_PlayingBack(playingBack)
{
}

bool ThreadedStreamReader::ReadU32(std::uint32_t& value)
{
    return m_Stream.ReadValue(value);
}

bool ThreadedStreamReader::ReadI32(std::int32_t& value)
{
    return m_Stream.ReadValue(value);
}

bool ThreadedStreamReader::ReadF32(float& value)
{
    return m_Stream.ReadValue(value);
}

bool ThreadedStreamReader::ReadBool(bool& value)
{
    std::uint32_t word = 0;
    const bool read = ReadU32(word);
    value = word != 0;
    return read;
}

bool ThreadedStreamReader::ReadPtr(const void*& pointer)
{
    return m_Stream.ReadValue(pointer);
}

bool ThreadedStreamReader::ReadU64(std::uint64_t& value)
{
    return m_Stream.ReadValue(value);
}

const void* ThreadedStreamReader::ReadRecord(std::uint32_t size, std::uint32_t alignment)
{
    return m_Stream.GetReadDataPointer(size, alignment < 4 ? 4 : alignment);
}

const void* ThreadedStreamReader::ReadInline(std::uint64_t size)
{
    if (!FitsBlock(size) || size == 0)
        return nullptr;
    return ReadRecord(static_cast<std::uint32_t>(size));
}

bool ThreadedStreamReader::ReadChunked(void* destination, std::uint64_t size)
{
    if (!FitsBlock(size))
        return false;
    return m_Stream.ReadStreamingData(destination, static_cast<std::uint32_t>(size), 4,
                                      kThreadedStreamPieceSize);
}

const void* ThreadedStreamReader::ReadBlock(std::uint64_t size)
{
    if (size == 0 || !FitsBlock(size))
        return nullptr;
    if (!IsBlockChunked(size))
    {
        // What was read before is done with: its space may go back to the writer.
        Release();
        return ReadInline(size);
    }
    const std::size_t units =
        static_cast<std::size_t>((size + sizeof(LargeDataUnit) - 1) / sizeof(LargeDataUnit));
    void* destination = nullptr;
    if (m_LargeData.size() >= units || m_LargeData.resize(units))
        destination = m_LargeData.data();
    // Without memory the pieces are still read, so the stream stays in step.
    if (!ReadChunked(destination, size) || destination == nullptr)
        return nullptr;
    return destination;
}

const void* ThreadedStreamReader::ReadData(std::uint32_t flags, std::uint64_t size)
{
    if ((flags & kThreadedDataByPointer) != 0)
    {
        const void* pointer = nullptr;
        ReadPtr(pointer);
        return pointer;
    }
    return ReadBlock(size);
}

const char* ThreadedStreamReader::ReadText(std::uint32_t sizeWithTerminator)
{
    if (sizeWithTerminator == 0)
        return nullptr;
    char* text = static_cast<char*>(const_cast<void*>(ReadRecord(sizeWithTerminator)));
    // A damaged stream never hands out text without its end.
    if (text != nullptr)
        text[sizeWithTerminator - 1] = '\0';
    return text;
}
