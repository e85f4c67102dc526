#pragma once
// MemoryDataStream: the FileStream over a MemoryData store, with its own position and an access
// mode: kFileRead and kFileReadWrite may read; every mode but kFileRead may write and change the
// length (kFileAppend behaves as kFileWrite: the stream does not move to the end by itself).
// The stream holds one reference of its store from construction until Close or destruction, so
// several streams (on different threads) may share a store. A stream is used by one thread at a
// time. Refusals return false (or 0) and change nothing; nothing is logged.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/VirtualFileSystem/Streams/FileStream.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryData.h"

class MemoryDataStream : public FileStream
{
public:
    static constexpr std::uint64_t kDefaultBlockSize = 8192;

    // With data: takes one more reference of it. Without: creates a BlockedMemoryData under label
    // with blocks of kDefaultBlockSize bytes and keeps its first reference.
    MemoryDataStream(MemLabelIdentifier label, MemoryData* data, FilePermission mode);
    ~MemoryDataStream() override;
    MemoryDataStream(const MemoryDataStream&) = delete;
    MemoryDataStream& operator=(const MemoryDataStream&) = delete;

    // Hands the creator's first reference of data to a new stream allocated under label (the
    // creator keeps none). Null when the stream could not be allocated; the reference is then
    // dropped.
    static MemoryDataStream* CreateTakingReference(MemLabelIdentifier label, MemoryData* data,
                                                   FilePermission mode);

    bool IsOpen() override { return m_Data != nullptr; }
    // Drops the store's reference; true, also when already closed.
    bool Close() override;
    // A read at or past the end succeeds with 0 bytes and leaves the position unchanged;
    // otherwise the position ends after the bytes read. bytesRead may be null.
    bool ReadAt(std::uint64_t offset, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    // The position ends after the bytes the store took (a borrowed buffer takes only what fits).
    // written may be null.
    bool WriteAt(std::uint64_t offset, std::uint64_t size, const void* data, std::uint64_t* written) override;
    bool Write(std::uint64_t size, const void* data, std::uint64_t* written) override;
    // Targets up to the end are allowed, beyond it not; an unknown origin seeks to 0.
    bool Seek(std::int64_t offset, FileOrigin origin) override;
    std::uint64_t Tell() override { return m_Position; }
    // Resizes the store; the position is not changed.
    bool SetLength(std::uint64_t size) override;
    // 0 when closed.
    std::uint64_t GetLength() override;
    bool Flush() override { return true; }

    MemoryData* GetData() const { return m_Data; }
    FilePermission GetMode() const { return m_Mode; }

private:
    bool CanRead() const { return m_Mode == kFileRead || m_Mode == kFileReadWrite; }
    bool CanWrite() const { return m_Mode != kFileRead; }

    MemoryData* m_Data;
    FilePermission m_Mode;
    MemLabelIdentifier m_Label;
    std::uint64_t m_Position;
};
