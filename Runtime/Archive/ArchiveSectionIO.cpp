#include "Runtime/Archive/ArchiveSectionIO.h"

#include "Runtime/Archive/ArchiveStorageFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

bool ReadExactly(FileAccessor& file, void* buffer, std::uint64_t size)
{
    std::uint64_t read = 0;
    return file.Read(size, buffer, &read) && read == size;
}

bool CountFitsInFile(FileAccessor& file, std::uint64_t count, std::uint64_t recordSize)
{
    const std::uint64_t length = file.GetFileLength();
    const std::uint64_t position = file.Tell();
    const std::uint64_t left = length > position ? length - position : 0;
    return count <= left / recordSize;
}

int ReadNodePath(FileAccessor& file, core::string& path)
{
    const int status = ReadArchiveString(file, path, kArchiveMaxPathLength);
    if (status < 0)
        ErrorString(FormatString("Archive '%s' holds a node path longer than %u characters",
                                 file.GetEntry().GetPath(), static_cast<unsigned>(kArchiveMaxPathLength))
                        .c_str());
    return status;
}

int ReadVersionText(FileAccessor& file, core::string& text)
{
    const int status = ReadArchiveString(file, text, kArchiveMaxVersionLength);
    if (status < 0)
        ErrorString(FormatString("Archive '%s' holds a version text longer than %u characters",
                                 file.GetEntry().GetPath(), static_cast<unsigned>(kArchiveMaxVersionLength))
                        .c_str());
    return status;
}

void SectionBuffer::AppendU16(std::uint16_t value)
{
    AppendU8(static_cast<std::uint8_t>(value >> 8));
    AppendU8(static_cast<std::uint8_t>(value));
}

void SectionBuffer::AppendU32(std::uint32_t value)
{
    AppendU16(static_cast<std::uint16_t>(value >> 16));
    AppendU16(static_cast<std::uint16_t>(value));
}

void SectionBuffer::AppendU64(std::uint64_t value)
{
    AppendU32(static_cast<std::uint32_t>(value >> 32));
    AppendU32(static_cast<std::uint32_t>(value));
}

void SectionBuffer::AppendString(const core::string& text)
{
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(text.c_str());
    if (m_Bytes.insert(m_Bytes.end(), bytes, bytes + text.size() + 1) == nullptr)
        m_Failed = true;
}

bool SectionBuffer::WriteTo(FileAccessor& file) const
{
    if (m_Failed)
        return false;
    std::uint64_t written = 0;
    return file.Write(m_Bytes.size(), m_Bytes.data(), &written) && written == m_Bytes.size();
}
