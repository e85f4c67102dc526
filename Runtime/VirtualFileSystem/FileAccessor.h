#pragma once
// FileAccessor: an open file. It keeps its own copy of the entry it was opened from and performs
// every read, write and seek through that entry's `io` handler. It counts as open from Open until
// it is destroyed, whether or not the handler's open succeeded: the destructor closes through the
// handler again and then releases the entry. One thread uses an accessor at a time.

#include <cstdint>

#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileAccessor
{
public:
    FileAccessor();
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Copies entry (without its open handle), marks the accessor open and opens through the io
    // handler; false without an io handler. A file this accessor still holds open is closed first.
    // flags pass through to the handler unchanged.
    bool Open(const FileEntry& entry, FilePermission mode, std::uint32_t flags);
    // Binds a temporary entry to path, then as Open.
    bool OpenPath(const char* path, FilePermission mode, std::uint32_t flags);
    // True without a call when not open; otherwise the handler's Close. The accessor stays marked
    // open until it is destroyed.
    bool Close();

    bool Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead);
    bool ReadAt(std::uint64_t offset, std::uint64_t size, void* buffer, std::uint64_t* bytesRead);
    bool Write(std::uint64_t size, const void* data, std::uint64_t* written);
    bool WriteAt(std::uint64_t offset, std::uint64_t size, const void* data, std::uint64_t* written);
    bool Seek(std::int64_t offset, FileOrigin origin);
    std::uint64_t Tell();
    bool Truncate(std::uint64_t size);
    std::uint64_t GetFileLength();

    FileEntry& GetEntry() { return m_Entry; }
    const FileEntry& GetEntry() const { return m_Entry; }
    bool IsOpen() const { return m_Open; }

private:
    friend class FileEntry; // a successful FileEntry::Lock hands its entry to the accessor

    FileEntry m_Entry;
    bool m_Open;
};
