#pragma once
// The block cacher through which serialized files are read from disk. It holds two block buffers
// filled through the asynchronous read manager: a locked block is read in the caller's thread and,
// with read-ahead on, the next block is requested from the reader thread into the other buffer.
// One thread uses a cacher at a time, and the read manager must outlive it. Blocks or direct
// reads that cannot be read in full come back zero-filled and set the read-error flag.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/SerializeIO/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    // The file is not opened here: the read manager opens it on the first read and keeps it in
    // its cache of open files until the cacher goes away.
    FileCacherRead(MemLabelIdentifier label, const core::string& path, std::uint64_t cacheSize,
                   bool readAhead);
    // Waits for a read-ahead still in flight before the buffers go.
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void DirectRead(void* dst, std::uint64_t position, std::uint64_t size) override;
    void LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void UnlockCacheBlock(std::int64_t block) override;
    std::uint64_t GetCacheSize() const override { return m_CacheSize; }
    core::string GetPathName() const override { return m_Path; }
    std::uint64_t GetFileLength() const override { return m_FileSize; }

    // True once a block or direct read delivered fewer bytes than asked for.
    bool HasReadError() const { return m_ReadError; }

private:
    struct CacheBlock
    {
        std::uint8_t* buffer;
        std::int32_t index;  // the block held, -1 for none
        std::int32_t locked; // 1 from LockCacheBlock to UnlockCacheBlock
    };

    // False, reading nothing, when the block starts at or past the end of the file.
    bool HoldsData(std::int64_t block) const;
    // Fills the slot with the block, in this thread when wait is set, else on the reader thread.
    void ReadBlock(std::int64_t block, int slot, bool wait);
    // Waits for the slot's read; a failed one leaves a zero-filled block and the error flag.
    void FinishBlockRead(int slot);

    MemLabelIdentifier m_Label;
    std::uint64_t m_CacheSize;
    std::uint64_t m_FileSize;
    core::string m_Path;
    bool m_ReadAhead;
    bool m_ReadError;
    CacheBlock m_Blocks[2];
    // 0 and 1 fill the matching slot; 2 serves DirectRead.
    AsyncReadCommand m_Commands[3];
};
