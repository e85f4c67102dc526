#pragma once
// ArchiveStorageReader: opens one block-compressed archive ("MoxelFS", or a legacy "MoxelWeb",
// "MoxelRaw" or "MoxelArchive" container) that starts at an offset of a file, reads its header,
// block info and directory, and serves reads of any byte range of its uncompressed stream. Only
// the blocks a read touches are decoded; decoded blocks stay in a cache that every thread reading
// through the reader shares, and streamed blocks are decoded in 64 KiB windows.
//
// The reader is reference counted (it starts at 1; the last Release destroys it and frees it with
// the label it was made with). The file is opened by ReadHeader and kept open by a separate use
// count: each Open is balanced by a Close, and the last Close closes the file and drops the cache.
// Read may be called from any number of threads at once; ReadHeader, the node prefix and the
// mount path are set up by one thread before the reader is shared.
//
// ReadHeader statuses: 0 success, -1 invalid or unreadable (reported through the log), 1 the file
// ended before the header, block info or directory was complete (more data may cure it).

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Archive/ArchiveStorageFormat.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"

class Decompressor;
class MemoryDataStream;
struct DirectoryEntry;
struct ArchiveBlockCacheEntry;

class ArchiveStorageReader
{
public:
    // Streamed blocks are decoded in windows of this many bytes, from inputs of at most as many.
    static constexpr std::uint32_t kStreamWindowSize = 65536;
    // Blocks that must be decoded whole in memory may not decode to more than this; neither may
    // a compressed block-info section.
    static constexpr std::uint32_t kMaxDecodedBlockSize = 64u << 20;
    static constexpr std::uint32_t kMaxBlocksInfoSize = 64u << 20;
    static constexpr int kCompressionTypeCount = 5;

    explicit ArchiveStorageReader(MemLabelIdentifier label);
    virtual ~ArchiveStorageReader();
    ArchiveStorageReader(const ArchiveStorageReader&) = delete;
    ArchiveStorageReader& operator=(const ArchiveStorageReader&) = delete;

    // Opens the file and reads everything up to the data. On success the file stays open (open
    // count 1) until the owner's Close; on failure it is closed again.
    int ReadHeader(const FileEntry& entry, std::uint64_t archiveOffset);
    int ReadHeaderFromPath(const char* path, std::uint64_t archiveOffset);

    // Counted open of the archive file; a failure is reported and still counted, so every Open
    // is balanced by a Close.
    bool Open();
    void Close();

    // Copies up to size bytes of the uncompressed stream from position. False when the position
    // is at or past the end, or a block cannot be read or decoded; a read may end early (true)
    // when the file does not hold a block's bytes yet.
    bool Read(std::uint64_t position, std::uint64_t size, void* destination, std::uint64_t* bytesRead);

    bool HasStreamedCompressedBlocks() const;
    // The node whose path equals path exactly, or null.
    const ArchiveNode* FindNode(const char* path) const;
    // Appends the nodes whose path starts with prefix (every node for an empty prefix) in
    // directory order, as files; filter bits 8 (visible files), 0x20 (special names) and 0x40
    // (".tmp") drop entries. False for a null list.
    bool ListNodes(const char* prefix, dynamic_array<DirectoryEntry>* out, std::uint32_t filter) const;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    std::int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelIdentifier GetLabel() const { return m_Label; }

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const ArchiveBlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    // Nodes stay at fixed addresses while the reader lives (once the directory is complete).
    const ArchiveDirectory& GetDirectory() const { return m_Directory; }
    bool IsDirectoryRead() const { return m_DirectoryRead.load(std::memory_order_acquire); }
    // Size of the whole uncompressed stream.
    std::uint64_t GetUncompressedSize() const;
    // A read size that keeps a reader busy for about one compressed block.
    std::uint32_t GetReadAheadSize() const { return m_ReadAheadSize; }
    const FileEntry& GetPath() const { return m_Path; }
    // Absolute file position of the data region.
    std::uint64_t GetDataPosition() const { return m_DataPosition; }
    // File position reached by the raw reads so far.
    std::uint64_t GetBytesRead() const { return m_BytesRead.load(std::memory_order_relaxed); }
    std::int32_t GetOpenCount();

    // Set by the archive handlers: the key prefix of the nodes, and the folder where they appear.
    const core::string& GetNodePrefix() const { return m_NodePrefix; }
    void SetNodePrefix(const char* prefix) { m_NodePrefix = prefix != nullptr ? prefix : ""; }
    const core::string& GetMountPath() const { return m_MountPath; }
    void SetMountPath(const char* path) { m_MountPath = path != nullptr ? path : ""; }

    // The cache entries that hold a block now (for tests and statistics).
    size_t GetCachedBlockCount();

private:
    int ReadSections(std::uint64_t archiveOffset);
    int ReadFSSections(std::uint64_t archiveOffset);
    int ReadCompressedBlocksInfo(int compressionType);
    int ReadPlainSections(FileAccessor& file);
    int CheckBlocksAndNodes();
    bool CheckDirectoryRanges(const ArchiveDirectory& directory) const;
    void BuildOffsets();
    void ComputeReadAheadSize();

    bool RawRead(std::uint64_t offset, std::uint64_t size, void* destination, std::uint64_t* bytesRead);
    bool BlockBytesPresent(std::uint32_t index);
    void CollectDirectoryBytes(std::uint64_t position, const void* bytes, std::uint64_t size);

    // Block cache (ArchiveBlockCache.cpp).
    bool ReadFromBlock(std::uint32_t index, std::uint64_t offsetInBlock, std::uint64_t size,
                       void* destination, std::uint64_t* bytesRead);
    ArchiveBlockCacheEntry* AcquireCachedBlock(std::uint32_t index, std::uint64_t offsetInBlock);
    void ReleaseCachedBlock(ArchiveBlockCacheEntry* entry, bool streamed);
    ArchiveBlockCacheEntry* LoadBlock(std::uint32_t index, int* status);
    void AssignEntry(ArchiveBlockCacheEntry* entry, std::uint32_t index);
    int LoadNonStreamedBlock(ArchiveBlockCacheEntry* entry);
    // The decompressor of a non-streamed block whose bytes the file holds; otherwise null with
    // status -1 (no codec for its type) or 1 (its bytes are not all there yet).
    Decompressor* WholeBlockDecompressor(std::uint32_t index, int* status);
    // A non-streamed block with a type decoded (or, stored as it is, read) straight into destination,
    // which has room for all of it, without the cache: 0, 1 when the file does not hold its bytes yet,
    // negative when they cannot be read or decoded.
    int ReadWholeBlockInto(std::uint32_t index, void* destination);
    // Reads a non-streamed block's bytes and decodes them into output (its uncompressed size), through
    // input (room for its compressed size; unused for a block stored as it is).
    int DecodeBlockBytes(std::uint32_t index, Decompressor& decompressor, std::uint8_t* input,
                         std::uint8_t* output);
    int LoadStreamedChunk(ArchiveBlockCacheEntry* entry);
    Decompressor* GetDecompressor(int compressionType);
    void DestroyCacheEntry(ArchiveBlockCacheEntry* entry);
    void FreeCache();
    bool IsStreamedBlock(std::uint32_t index) const;

    MemLabelIdentifier m_Label;
    std::atomic<std::int32_t> m_RefCount;
    ArchiveStorageHeader m_Header;
    ArchiveBlocksInfo m_BlocksInfo;
    ArchiveDirectory m_Directory;
    dynamic_array<std::uint64_t> m_UncompressedOffsets;
    dynamic_array<std::uint64_t> m_CompressedOffsets;
    std::uint32_t m_ReadAheadSize;

    // Collects the first bytes of the data while a legacy directory is still incomplete.
    Mutex m_DirectoryLock;
    MemoryDataStream* m_DirectoryScratch;
    std::atomic<bool> m_DirectoryRead;
    // The collected directory was invalid: collecting stops.
    bool m_DirectoryFailed;

    FileEntry m_Path;
    FileAccessor m_File;
    std::uint64_t m_DataPosition;
    std::atomic<std::uint64_t> m_BytesRead;
    std::int32_t m_OpenCount;
    bool m_FileOpen;
    Mutex m_FileLock;

    core::string m_NodePrefix;
    core::string m_MountPath;
    bool m_LegacyWebSkip;

    dynamic_array<ArchiveBlockCacheEntry*> m_CacheEntries;
    Mutex m_CacheLock;
    std::int32_t m_NextStamp;
    Decompressor* m_Decompressors[kCompressionTypeCount];
};
