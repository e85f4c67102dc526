#pragma once
// FileStream: a seekable stream with one position, the open-file object of handlers that do not
// sit on an operating-system file (kept in an entry's nativeHandle). One thread uses a stream at
// a time. A seek from kFileEnd counts its offset back from the end: the target is the length
// minus the offset.

#include <cstdint>

#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileStream
{
public:
    virtual ~FileStream() = default;

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(std::uint64_t offset, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) = 0;
    // Reads at the position.
    virtual bool Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead) = 0;
    virtual bool WriteAt(std::uint64_t offset, std::uint64_t size, const void* data,
                         std::uint64_t* written) = 0;
    // Writes at the position.
    virtual bool Write(std::uint64_t size, const void* data, std::uint64_t* written) = 0;
    virtual bool Seek(std::int64_t offset, FileOrigin origin) = 0;
    virtual std::uint64_t Tell() = 0;
    virtual bool SetLength(std::uint64_t size) = 0;
    virtual std::uint64_t GetLength() = 0;
    virtual bool Flush() = 0;
};
