#include "Runtime/VirtualFileSystem/FileAccessor.h"

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

FileAccessor::FileAccessor() : m_Open(false) {}

FileAccessor::~FileAccessor()
{
    // The entry's own destructor then releases it through its owner.
    if (m_Open && m_Entry.io != nullptr)
        m_Entry.io->Close(m_Entry);
}

bool FileAccessor::Open(const FileEntry& entry, FilePermission mode, std::uint32_t flags)
{
    // Re-opening must not drop a file this accessor still holds: its buffered writes would be lost
    // and its handle leaked.
    if (m_Open && m_Entry.io != nullptr && m_Entry.nativeHandle != nullptr)
        m_Entry.io->Close(m_Entry);
    m_Entry = entry;
    m_Entry.nativeHandle = nullptr;
    m_Open = true;
    if (m_Entry.io == nullptr)
        return false;
    return m_Entry.io->Open(m_Entry, mode, flags);
}

bool FileAccessor::OpenPath(const char* path, FilePermission mode, std::uint32_t flags)
{
    FileEntry entry(path);
    return Open(entry, mode, flags);
}

bool FileAccessor::Close()
{
    if (!m_Open)
        return true;
    if (m_Entry.io == nullptr)
        return false;
    return m_Entry.io->Close(m_Entry);
}

bool FileAccessor::Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    return m_Entry.io != nullptr && m_Entry.io->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(std::uint64_t offset, std::uint64_t size, void* buffer, std::uint64_t* bytesRead)
{
    return m_Entry.io != nullptr && m_Entry.io->ReadAt(m_Entry, offset, size, buffer, bytesRead);
}

bool FileAccessor::Write(std::uint64_t size, const void* data, std::uint64_t* written)
{
    return m_Entry.io != nullptr && m_Entry.io->Write(m_Entry, size, data, written);
}

bool FileAccessor::WriteAt(std::uint64_t offset, std::uint64_t size, const void* data, std::uint64_t* written)
{
    return m_Entry.io != nullptr && m_Entry.io->WriteAt(m_Entry, offset, size, data, written);
}

bool FileAccessor::Seek(std::int64_t offset, FileOrigin origin)
{
    return m_Entry.io != nullptr && m_Entry.io->Seek(m_Entry, offset, origin);
}

std::uint64_t FileAccessor::Tell()
{
    return m_Entry.io != nullptr ? m_Entry.io->Tell(m_Entry) : 0;
}

bool FileAccessor::Truncate(std::uint64_t size)
{
    return m_Entry.io != nullptr && m_Entry.io->Truncate(m_Entry, size);
}

std::uint64_t FileAccessor::GetFileLength()
{
    return m_Entry.io != nullptr ? m_Entry.io->Size(m_Entry) : 0;
}
