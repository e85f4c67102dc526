#pragma once
// Helpers shared by the archive section readers and writers: exact reads, the check that a count
// read from a file can fit in what is left of it, bounded node-path reads, and a buffer that
// collects one big-endian section so that it reaches the file in a single write.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class FileAccessor;

// All size bytes, or false.
bool ReadExactly(FileAccessor& file, void* buffer, std::uint64_t size);
// Whether count records of at least recordSize bytes each fit between the current position and
// the end of the file.
bool CountFitsInFile(FileAccessor& file, std::uint64_t count, std::uint64_t recordSize);
// ReadArchiveString limited to kArchiveMaxPathLength; a longer path is reported and gives -1.
int ReadNodePath(FileAccessor& file, core::string& path);
// The same for version texts, limited to kArchiveMaxVersionLength.
int ReadVersionText(FileAccessor& file, core::string& text);

class SectionBuffer
{
public:
    SectionBuffer() : m_Bytes(kMemTempAlloc) {}

    void AppendU8(std::uint8_t value)
    {
        if (!m_Bytes.push_back(value))
            m_Failed = true;
    }
    void AppendU16(std::uint16_t value);
    void AppendU32(std::uint32_t value);
    void AppendU64(std::uint64_t value);
    // The string's bytes and a 0 byte.
    void AppendString(const core::string& text);

    // True when every byte was written (and no append ran out of memory).
    bool WriteTo(FileAccessor& file) const;

private:
    dynamic_array<std::uint8_t> m_Bytes;
    bool m_Failed = false;
};
