#pragma once
// ArchiveStorageWriter: produces a "MoxelFS" archive from nodes and data given in order. Open it
// with Create, start a block (chunked: data cut into independently compressed chunks, one stored
// block each; streamed: one continuous stream), add nodes and their bytes, then Finish writes the
// block info with the directory and the header and closes the file.
//
// Two layouts: with the temporary file, data goes to "<path>.tmp" first (with a CRC-32 of the
// uncompressed bytes) and is copied behind the header and block info at Finish; without it, data
// goes straight behind a reserved header and the block info is appended at the end. Every failure
// is reported through the log with the archive path and returns false; what was written so far
// stays. One thread uses a writer at a time. Allocate it under kMemFile.

#include <cstdint>
#include <map>

#include "Runtime/Archive/ArchiveStorageFormat.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

class Compressor;

class ArchiveStorageWriter
{
public:
    // Streamed blocks never hold more bytes than this; longer streams continue in a new block.
    static constexpr std::uint64_t kMaxStreamedBlockSize = 0xFFFFFFFF;
    static constexpr std::uint32_t kDefaultLevel = 5;

    ArchiveStorageWriter();
    ~ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;

    bool Create(const char* path, bool useTemporaryFile);

    // Ends the current block, then starts one that stores the following data with the given
    // codec. Only codecs that CreateCompressor makes are available, and streamed blocks need a
    // codec that compresses streams (none here: streamed blocks are stored uncompressed).
    // Chunked blocks need a chunk size of at least 1.
    bool BeginBlock(bool streamed, int compressionType, std::uint32_t level, std::uint32_t chunkSize);
    bool BeginChunkedBlock(int compressionType, std::uint32_t level, std::uint32_t chunkSize);
    bool BeginStreamedBlock(int compressionType, std::uint32_t level);

    // Registers a node; paths must be valid node paths (IsValidArchiveNodePath), unique, and the
    // byte ranges of nodes must not overlap.
    bool AddNode(const char* path, std::uint32_t flags, std::uint64_t offset, std::uint64_t size);
    // AddNode at the end of the node added last (0 when there is none).
    bool AddNodeAtEnd(const char* path, std::uint32_t flags, std::uint64_t size);
    // Stores bytes in the current block. For a streamed block the bytes are written before the
    // call returns; a chunked block may keep up to one chunk buffered.
    bool AddData(const void* data, std::uint64_t size);
    bool AddNodeWithData(const char* path, std::uint32_t flags, const void* data, std::uint64_t size);
    // A node with the bytes of a file (a directory becomes an empty directory node).
    bool AddFile(const char* sourcePath, const char* nodePath, std::uint32_t flags);
    bool FlushBlock(bool finish);

    // Writes block info, directory and header and closes the file; *crc (when given) receives
    // the CRC-32 of the uncompressed data with the temporary file, else 0.
    bool Finish(std::uint32_t* crc);

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const ArchiveBlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    const ArchiveDirectory& GetDirectory() const { return m_Nodes; }

private:
    bool IsStreamed() const { return (m_Current.flags & kStorageBlockStreamed) != 0; }
    bool UsesTemporaryFile() const { return (m_Header.flags & kArchiveBlocksInfoAtEnd) == 0; }
    bool CheckBlockBegun();
    bool FlushCurrentBlock(bool finish);
    bool StoreChunk();
    bool FlushStream(const std::uint8_t* data, std::uint64_t size, bool finish);
    bool WriteToFile(const void* data, std::uint64_t size);
    bool WriteSectionsAndHeader(std::uint64_t headerSize);
    bool CopyTemporaryData();
    void DestroyCompressor();
    void ReportError(const char* format) const;

    using NodeIndexMap = std::map<core::string, int, std::less<core::string>,
                                  stl_allocator<std::pair<const core::string, int>, kMemFile>>;

    core::string m_Path;
    FileAccessor m_File;
    NodeIndexMap m_NodeIndexByPath;
    ArchiveStorageHeader m_Header;
    ArchiveBlocksInfo m_BlocksInfo;
    ArchiveDirectory m_Nodes;
    std::uint64_t m_UncompressedTotal = 0;
    std::uint64_t m_CompressedTotal = 0;
    std::uint32_t m_CRC = 0;
    std::uint32_t m_Level = kDefaultLevel;
    std::uint64_t m_ChunkSize = 0;
    Compressor* m_Compressor = nullptr;
    void* m_StreamState = nullptr;
    dynamic_array<std::uint8_t> m_Input;
    dynamic_array<std::uint8_t> m_Output;
    StorageBlock m_Current = {0, 0, 0};
    bool m_BlockBegun = false;
};
