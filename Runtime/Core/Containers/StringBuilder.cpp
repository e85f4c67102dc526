#include "Runtime/Core/Containers/StringBuilder.h"

#include <cstring>

#include "Runtime/Utilities/Word.h"

StringBuilder::StringBuilder(MemLabelIdentifier label, size_t chunkSize)
    : m_ChunkSize(chunkSize != 0 ? chunkSize : kDefaultChunkSize), m_Chunks(label)
{
}

StringBuilder::~StringBuilder()
{
    clear();
}

void StringBuilder::clear()
{
    for (const Chunk& chunk : m_Chunks)
    {
        if (chunk.capacity != 0)
            FreeWithLabel(chunk.data, m_Chunks.get_memory_label());
    }
    m_Chunks.clear();
    m_CommittedLength = 0;
}

bool StringBuilder::StartChunk(char* data, size_t used, size_t capacity)
{
    const size_t previousUsed = m_Chunks.empty() ? 0 : m_Chunks.back().used;
    if (!m_Chunks.push_back(Chunk{data, used, capacity}))
        return false;
    m_CommittedLength += previousUsed;
    return true;
}

StringBuilder& StringBuilder::append(const char* text, size_t length)
{
    if (text == nullptr)
        return *this;
    const MemLabelIdentifier label = m_Chunks.get_memory_label();
    while (length != 0)
    {
        if (m_Chunks.empty() || m_Chunks.back().capacity == 0 ||
            m_Chunks.back().used == m_Chunks.back().capacity)
        {
            char* memory = static_cast<char*>(
                AllocateWithLabel(m_ChunkSize, 16, label, kAllocDefault, __FILE__, __LINE__));
            if (memory == nullptr)
                return *this;
            if (!StartChunk(memory, 0, m_ChunkSize))
            {
                FreeWithLabel(memory, label);
                return *this;
            }
        }
        Chunk& chunk = m_Chunks.back();
        const size_t room = chunk.capacity - chunk.used;
        const size_t count = length < room ? length : room;
        std::memcpy(chunk.data + chunk.used, text, count);
        chunk.used += count;
        text += count;
        length -= count;
    }
    return *this;
}

StringBuilder& StringBuilder::append(const char* text)
{
    return append(text, text != nullptr ? std::strlen(text) : 0);
}

StringBuilder& StringBuilder::AppendExternal(const char* text, size_t length)
{
    if (text != nullptr && length != 0)
        StartChunk(const_cast<char*>(text), length, 0);
    return *this;
}

size_t StringBuilder::length() const
{
    return m_CommittedLength + (m_Chunks.empty() ? 0 : m_Chunks.back().used);
}

core::string StringBuilder::ToString(MemLabelIdentifier label) const
{
    core::string result(label);
    result.reserve(length());
    for (const Chunk& chunk : m_Chunks)
        result.append(chunk.data, chunk.used);
    return result;
}

StringBuilder& StringBuilder::append(std::int8_t value)
{
    return append(IntToString(value));
}

StringBuilder& StringBuilder::append(std::int16_t value)
{
    return append(IntToString(value));
}

StringBuilder& StringBuilder::append(std::int32_t value)
{
    return append(IntToString(value));
}

StringBuilder& StringBuilder::append(std::int64_t value)
{
    return append(Int64ToString(value));
}

StringBuilder& StringBuilder::append(std::uint8_t value)
{
    return append(UnsignedIntToString(value));
}

StringBuilder& StringBuilder::append(std::uint16_t value)
{
    return append(UnsignedIntToString(value));
}

StringBuilder& StringBuilder::append(std::uint32_t value)
{
    return append(UnsignedIntToString(value));
}

StringBuilder& StringBuilder::append(std::uint64_t value)
{
    return append(UInt64ToString(value));
}

StringBuilder& StringBuilder::append(float value)
{
    return append(DoubleToString(value));
}

StringBuilder& StringBuilder::append(double value)
{
    return append(DoubleToString(value));
}
