#pragma once
// ArchiveNodeStream: the read-only FileStream of one open archive node (file). It holds a
// reference of its reader and one count of the reader's open file from construction until Close
// or destruction, and reads the node's bytes through ArchiveStorageReader::Read, never past the
// node's size. One thread uses a stream at a time; several streams may read one reader at once.

#include <cstdint>

#include "Runtime/VirtualFileSystem/Streams/FileStream.h"

class ArchiveStorageReader;
struct ArchiveNode;

class ArchiveNodeStream : public FileStream
{
public:
    // Takes a reference of reader and opens it; IsOpen tells whether the archive file could be
    // opened (its failure is reported by the reader). The node must belong to reader.
    ArchiveNodeStream(ArchiveStorageReader* reader, const ArchiveNode* node);
    ~ArchiveNodeStream() override;
    ArchiveNodeStream(const ArchiveNodeStream&) = delete;
    ArchiveNodeStream& operator=(const ArchiveNodeStream&) = delete;

    bool IsOpen() override { return m_Reader != nullptr; }
    // Closes the reader's file use and drops the reference; true, also when already closed.
    bool Close() override;
    // Reads min(size, node size - offset) bytes; an offset past the node's size reads nothing and
    // fails. The position ends after the bytes read (at offset when the read failed).
    bool ReadAt(std::uint64_t offset, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool Read(std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool WriteAt(std::uint64_t, std::uint64_t, const void*, std::uint64_t* written) override;
    bool Write(std::uint64_t, const void*, std::uint64_t* written) override;
    // Targets from 0 up to the node's size (the end included) are allowed, others refused.
    bool Seek(std::int64_t offset, FileOrigin origin) override;
    std::uint64_t Tell() override { return m_Position; }
    bool SetLength(std::uint64_t) override { return false; }
    std::uint64_t GetLength() override;
    bool Flush() override { return true; }

    ArchiveStorageReader* GetReader() const { return m_Reader; }
    const ArchiveNode* GetNode() const { return m_Node; }

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveNode* m_Node;
    std::uint64_t m_Position;
};
