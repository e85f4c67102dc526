#pragma once
// Built into the file system library (Tools/Layers.txt): it works through the virtual file system.
// File: one open file, owned by whoever created it and used by one thread at a time. It keeps the
// opened path's entry and the accessor through which every read and write goes, and the byte
// position after its last transfer. Closed after construction, after Close, after a failed Open
// and on destruction; opening an open File first lets go of what it holds.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

class FileAccessor;
class FileEntry;

class File
{
public:
    // Bit of Open's flags: retry a failed open four more times, 0.2 seconds apart (for files
    // another program may hold briefly).
    static constexpr std::uint32_t kRetryOpen = 2;

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // mode is the file system's open mode (0 read, 1 write, 2 read and write, 3 append). The
    // path is made absolute against the current folder first.
    bool Open(const core::string& path, int mode, std::uint32_t flags);
    bool OpenEntry(const FileEntry& entry, int mode, std::uint32_t flags);
    // True when nothing was open; a failed close is reported and gives false. Closed afterwards
    // in both cases.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    // Reads at position; returns the bytes read, 0 when the read fails.
    std::uint64_t Read(std::uint64_t position, void* buffer, std::uint64_t size);
    // Reads at the accessor's current position; returns the bytes read.
    std::uint64_t ReadNext(void* buffer, std::uint64_t size);
    // True only when every byte was written.
    bool Write(std::uint64_t position, const void* data, std::uint64_t size);
    bool WriteNext(const void* data, std::uint64_t size);

    // The length the file system reports for the path (bytes still buffered are not counted).
    std::uint64_t GetFileLength() const;
    bool SetFileLength(std::uint64_t size);
    // Takes (kFileLockShared, kFileLockExclusive) or releases (kFileUnlock) an advisory lock on
    // the path without blocking.
    bool Lock(int mode);

    // The byte position after the last transfer made through this object.
    std::uint64_t GetPosition() const { return m_Position; }

private:
    void Release();

    FileEntry* m_Entry;
    FileAccessor* m_Accessor;
    std::uint64_t m_Position;
};
