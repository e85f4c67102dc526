#pragma once
// StringBuilder: collects text in fixed-size chunks so that appending never moves text already
// written. Chunks are allocated under the builder's label; a chunk can also refer to text the
// builder does not own (AppendExternal), which must outlive the builder and is never written.
// The text is the concatenation of the chunks; ToString copies it into one engine string.
// One thread uses a builder at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class StringBuilder
{
public:
    struct Chunk
    {
        char* data;
        size_t used;
        size_t capacity; // 0: text the builder does not own
    };

    static constexpr size_t kDefaultChunkSize = 512;

    // A chunk size of 0 means the default.
    explicit StringBuilder(MemLabelIdentifier label = kMemString, size_t chunkSize = kDefaultChunkSize);
    ~StringBuilder();
    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;

    StringBuilder& append(const char* text, size_t length);
    StringBuilder& append(const char* text);
    StringBuilder& append(const core::string& text) { return append(text.c_str(), text.size()); }
    StringBuilder& append(char c) { return append(&c, 1); }
    // Decimal text of the value; floating-point values with six fraction digits.
    StringBuilder& append(std::int8_t value);
    StringBuilder& append(std::int16_t value);
    StringBuilder& append(std::int32_t value);
    StringBuilder& append(std::int64_t value);
    StringBuilder& append(std::uint8_t value);
    StringBuilder& append(std::uint16_t value);
    StringBuilder& append(std::uint32_t value);
    StringBuilder& append(std::uint64_t value);
    StringBuilder& append(float value);
    StringBuilder& append(double value);

    // Adds length characters at text as a chunk of their own, without copying them.
    StringBuilder& AppendExternal(const char* text, size_t length);

    size_t length() const;
    bool empty() const { return length() == 0; }
    core::string ToString(MemLabelIdentifier label = kMemString) const;
    // Frees the chunks the builder owns and empties it.
    void clear();

    const dynamic_array<Chunk>& GetChunks() const { return m_Chunks; }
    size_t GetChunkSize() const { return m_ChunkSize; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Chunks.get_memory_label(); }

private:
    bool StartChunk(char* data, size_t used, size_t capacity);

    size_t m_CommittedLength = 0;
    size_t m_ChunkSize;
    dynamic_array<Chunk> m_Chunks;
};
