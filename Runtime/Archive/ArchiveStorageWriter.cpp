#include "Runtime/Archive/ArchiveStorageWriter.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryFileEntry.h"

namespace
{
constexpr std::uint64_t kStreamBufferSize = 0x20000;
constexpr std::uint64_t kCopyBufferSize = 32768;
constexpr std::uint16_t kTypeMask = kStorageBlockCompressionMask;
constexpr std::uint32_t kHeaderSectionFlagsMask = 0x7F;
} // namespace

ArchiveStorageWriter::ArchiveStorageWriter() : m_Input(kMemDynamicArray), m_Output(kMemDynamicArray) {}

ArchiveStorageWriter::~ArchiveStorageWriter()
{
    DestroyCompressor();
    m_File.Close();
}

void ArchiveStorageWriter::DestroyCompressor()
{
    if (m_Compressor == nullptr)
        return;
    if (m_StreamState != nullptr)
        m_Compressor->DestroyStreamState(m_StreamState);
    m_StreamState = nullptr;
    MOXEL_DELETE(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

void ArchiveStorageWriter::ReportError(const char* format) const
{
    ErrorString(FormatString(format, m_Path.c_str()).c_str());
}

bool ArchiveStorageWriter::Create(const char* path, bool useTemporaryFile)
{
    m_Path = path;
    m_NodeIndexByPath.clear();
    m_Nodes.clear();
    m_BlocksInfo.blocks.clear();
    m_BlocksInfo.hash = Hash128();
    m_UncompressedTotal = 0;
    m_CompressedTotal = 0;
    if (useTemporaryFile)
        m_Header.flags &= ~kArchiveBlocksInfoAtEnd;
    else
        m_Header.flags |= kArchiveBlocksInfoAtEnd;
    m_CRC = useTemporaryFile ? CRC32Begin() : 0;

    const core::string target = useTemporaryFile ? m_Path + ".tmp" : m_Path;
    if (!m_File.OpenPath(target.c_str(), kFileWrite, 0))
    {
        ErrorString(FormatString("Unable to open archive file for writing: '%s'", target.c_str()).c_str());
        return false;
    }
    if (!useTemporaryFile && (!m_File.Truncate(GetArchiveHeaderSize(m_Header)) || !m_File.Seek(0, kFileEnd)))
    {
        ReportError("Unable to reserve header in the archive file: '%s'");
        return false;
    }
    return true;
}

bool ArchiveStorageWriter::CheckBlockBegun()
{
    if (m_BlockBegun)
        return true;
    ReportError("BeginBlock must be called before adding any data to the archive '%s'!");
    return false;
}

bool ArchiveStorageWriter::BeginBlock(bool streamed, int compressionType, std::uint32_t level,
                                      std::uint32_t chunkSize)
{
    if (m_BlockBegun && !FlushCurrentBlock(true))
        return false;
    // Chunks of 0 bytes would never take any data.
    if (!streamed && chunkSize == 0)
    {
        ReportError("Chunked blocks need a chunk size of at least 1 byte in the archive '%s'");
        return false;
    }
    if (m_Compressor != nullptr)
    {
        const bool typeChanges = m_Compressor->GetCompressionType() != compressionType;
        if (typeChanges ||
            (streamed && !m_Compressor->CreateStreamState(&m_StreamState, static_cast<int>(level))))
        {
            if (m_StreamState != nullptr)
                m_Compressor->DestroyStreamState(m_StreamState);
            m_StreamState = nullptr;
            if (typeChanges)
                DestroyCompressor();
        }
    }
    m_ChunkSize = chunkSize;
    m_Level = level;
    if (compressionType != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(compressionType, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_StreamState == nullptr && m_Compressor != nullptr &&
        !m_Compressor->CreateStreamState(&m_StreamState, static_cast<int>(level)))
    {
        ErrorString(
            FormatString("Streamed blocks cannot be compressed with this format (%d) in the archive '%s'",
                         compressionType, m_Path.c_str())
                .c_str());
        return false;
    }
    m_Current.uncompressedSize = 0;
    m_Current.compressedSize = 0;
    m_Current.flags =
        static_cast<std::uint16_t>((compressionType & kTypeMask) | (streamed ? kStorageBlockStreamed : 0));
    m_BlockBegun = true;
    return true;
}

bool ArchiveStorageWriter::BeginChunkedBlock(int compressionType, std::uint32_t level,
                                             std::uint32_t chunkSize)
{
    return BeginBlock(false, compressionType, level, chunkSize);
}

bool ArchiveStorageWriter::BeginStreamedBlock(int compressionType, std::uint32_t level)
{
    return BeginBlock(true, compressionType, level, 0xFFFFFFFF);
}

bool ArchiveStorageWriter::AddNode(const char* path, std::uint32_t flags, std::uint64_t offset,
                                   std::uint64_t size)
{
    const size_t length = std::strlen(path);
    if (length > kArchiveMaxPathLength || !IsValidArchiveNodePath(path, length))
    {
        ErrorString(
            FormatString("Node path '%s' is not valid in the archive '%s'", path, m_Path.c_str()).c_str());
        return false;
    }
    const auto inserted = m_NodeIndexByPath.emplace(core::string(path), -1);
    if (!inserted.second)
    {
        ErrorString(FormatString("Node '%s' already exists in the archive", path).c_str());
        return false;
    }
    const std::uint64_t end = offset + size;
    for (const ArchiveNode& node : m_Nodes)
    {
        if (offset < node.offset + node.size && node.offset < end)
        {
            ErrorString(FormatString("Node '%s' overlaps with existing node '%s' in the archive", path,
                                     node.path.c_str())
                            .c_str());
            // A refused node leaves no trace, so the same path may be added again.
            m_NodeIndexByPath.erase(inserted.first);
            return false;
        }
    }
    ArchiveNode* node = m_Nodes.emplace_back();
    if (node == nullptr)
    {
        m_NodeIndexByPath.erase(inserted.first);
        return false;
    }
    node->offset = offset;
    node->size = size;
    node->flags = flags;
    node->path = path;
    inserted.first->second = static_cast<int>(m_Nodes.size() - 1);
    return true;
}

bool ArchiveStorageWriter::AddNodeAtEnd(const char* path, std::uint32_t flags, std::uint64_t size)
{
    const std::uint64_t offset = m_Nodes.empty() ? 0 : m_Nodes.back().offset + m_Nodes.back().size;
    return AddNode(path, flags, offset, size);
}

bool ArchiveStorageWriter::AddData(const void* data, std::uint64_t size)
{
    if (!CheckBlockBegun())
        return false;
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    if (IsStreamed())
    {
        if (!m_Input.empty())
        {
            ErrorString("Compression buffer must not be used for the streamed block!");
            return false;
        }
        // The caller's bytes are written before returning, so they need no copy.
        m_Input.assign_external(const_cast<std::uint8_t*>(bytes), static_cast<size_t>(size));
        const bool flushed = FlushCurrentBlock(false);
        m_Input.clear();
        return flushed;
    }
    while (size > 0)
    {
        const std::uint64_t room = m_ChunkSize - m_Input.size();
        const std::uint64_t n = size < room ? size : room;
        if (!m_Input.empty() || n < m_ChunkSize)
        {
            if (m_Input.insert(m_Input.end(), bytes, bytes + n) == nullptr)
                return false;
        }
        else
            m_Input.assign_external(const_cast<std::uint8_t*>(bytes), static_cast<size_t>(n));
        if (m_Input.size() == m_ChunkSize && !StoreChunk())
            return false;
        if (!m_Input.owns_data())
            m_Input.clear();
        bytes += n;
        size -= n;
    }
    return true;
}

bool ArchiveStorageWriter::AddNodeWithData(const char* path, std::uint32_t flags, const void* data,
                                           std::uint64_t size)
{
    return AddNodeAtEnd(path, flags, size) && AddData(data, size);
}

bool ArchiveStorageWriter::AddFile(const char* sourcePath, const char* nodePath, std::uint32_t flags)
{
    if (!CheckBlockBegun())
        return false;
    FileEntry source(sourcePath);
    const bool isDirectory = source.IsExistingDirectory();
    const std::uint64_t size = isDirectory ? 0 : source.GetSize();
    if (!AddNodeAtEnd(nodePath, isDirectory ? flags | kArchiveNodeDirectory : flags, size))
        return false;
    if (isDirectory)
        return true;

    FileAccessor file;
    if (!file.Open(source, kFileRead, 0))
        return false;
    const std::uint64_t bufferSize = IsStreamed() ? kStreamBufferSize : m_ChunkSize;
    std::uint64_t remaining = size;
    while (remaining > 0)
    {
        const std::uint64_t room = bufferSize - m_Input.size();
        const std::uint64_t piece = remaining < room ? remaining : room;
        const size_t start = m_Input.size();
        std::uint64_t read = 0;
        if (!m_Input.resize(start + static_cast<size_t>(piece)) ||
            !file.Read(piece, m_Input.data() + start, &read) || read != piece)
        {
            m_Input.resize(start);
            ErrorString(FormatString("Failed to read data from file '%s' when adding to the archive '%s'!",
                                     sourcePath, m_Path.c_str())
                            .c_str());
            return false;
        }
        remaining -= piece;
        if ((IsStreamed() || m_Input.size() == bufferSize) && !FlushCurrentBlock(false))
            return false;
    }
    return file.Close();
}

bool ArchiveStorageWriter::FlushBlock(bool finish)
{
    return CheckBlockBegun() && FlushCurrentBlock(finish);
}

bool ArchiveStorageWriter::FlushCurrentBlock(bool finish)
{
    if (!IsStreamed())
        return StoreChunk();
    const std::uint8_t* data = m_Input.data();
    std::uint64_t size = m_Input.size();
    // A streamed block's size is 32-bit: a longer stream closes the block at the limit and goes
    // on in a new block with the same flags.
    while (m_Current.uncompressedSize + size > kMaxStreamedBlockSize)
    {
        const std::uint64_t part = kMaxStreamedBlockSize - m_Current.uncompressedSize;
        if (!FlushStream(data, part, true))
            return false;
        if (m_Compressor != nullptr &&
            !m_Compressor->CreateStreamState(&m_StreamState, static_cast<int>(m_Level)))
            return false;
        data += part;
        size -= part;
    }
    const bool flushed = FlushStream(data, size, finish);
    m_Input.clear();
    return flushed;
}

bool ArchiveStorageWriter::WriteToFile(const void* data, std::uint64_t size)
{
    std::uint64_t written = 0;
    return size == 0 || (m_File.Write(size, data, &written) && written == size);
}

bool ArchiveStorageWriter::StoreChunk()
{
    const std::uint64_t n = m_Input.size();
    if (n == 0)
        return true;
    if (UsesTemporaryFile())
        m_CRC = CRC32Feed(m_CRC, m_Input.data(), static_cast<size_t>(n));
    const std::uint8_t* stored = m_Input.data();
    std::uint64_t storedSize = n;
    std::uint16_t type = kCompressionNone;
    if (m_Compressor != nullptr && m_Output.resize(static_cast<size_t>(n)))
    {
        std::uint64_t capacity = n;
        // A chunk that does not shrink is stored as it is.
        if (m_Compressor->CompressBlock(m_Input.data(), n, m_Output.data(), &capacity,
                                        static_cast<int>(m_Level)) &&
            capacity < n)
        {
            stored = m_Output.data();
            storedSize = capacity;
            type = static_cast<std::uint16_t>(m_Current.flags & kTypeMask);
        }
    }
    if (!WriteToFile(stored, storedSize))
    {
        ReportError("Failed to write compressed chunk to the archive '%s'!");
        return false;
    }
    m_UncompressedTotal += n;
    m_CompressedTotal += storedSize;
    const StorageBlock block = {static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(storedSize),
                                static_cast<std::uint16_t>((m_Current.flags & ~kTypeMask) | type)};
    if (!m_BlocksInfo.blocks.push_back(block))
        return false;
    m_Input.clear();
    m_Current.uncompressedSize = 0;
    m_Current.compressedSize = 0;
    return true;
}

bool ArchiveStorageWriter::FlushStream(const std::uint8_t* data, std::uint64_t size, bool finish)
{
    if (UsesTemporaryFile() && size > 0)
        m_CRC = CRC32Feed(m_CRC, data, static_cast<size_t>(size));
    std::uint64_t written = 0;
    if (m_Compressor == nullptr)
    {
        if (!WriteToFile(data, size))
        {
            ReportError("Failed to write compressed stream to the archive '%s'!");
            return false;
        }
        written = size;
    }
    else
    {
        std::uint64_t taken = 0;
        for (;;)
        {
            const std::uint64_t remaining = size - taken;
            if (remaining == 0 && !finish)
                break;
            if (!m_Output.resize(kStreamBufferSize))
                return false;
            std::uint64_t consumed = remaining;
            std::uint64_t produced = kStreamBufferSize;
            if (!m_Compressor->CompressStream(m_StreamState, data + taken, &consumed, m_Output.data(),
                                              &produced, remaining == 0))
            {
                ReportError("Failed to compress stream when creating archive '%s'!");
                return false;
            }
            taken += consumed;
            if (produced == 0)
            {
                if (consumed > 0)
                    continue;
                break;
            }
            if (!WriteToFile(m_Output.data(), produced))
            {
                ReportError("Failed to write compressed stream to the archive '%s'!");
                return false;
            }
            written += produced;
        }
    }
    m_UncompressedTotal += size;
    m_Current.uncompressedSize += static_cast<std::uint32_t>(size);
    m_CompressedTotal += written;
    m_Current.compressedSize += static_cast<std::uint32_t>(written);
    if (finish && m_Current.uncompressedSize > 0)
    {
        if (!m_BlocksInfo.blocks.push_back(m_Current))
            return false;
        m_Current.uncompressedSize = 0;
        m_Current.compressedSize = 0;
    }
    return true;
}

bool ArchiveStorageWriter::WriteSectionsAndHeader(std::uint64_t headerSize)
{
    const std::uint64_t sectionSize =
        GetArchiveBlocksInfoSize(m_BlocksInfo) + GetArchiveDirectorySize(m_Nodes);
    bool written = sectionSize <= 0xFFFFFFFF;
    void* buffer = written ? MOXEL_MALLOC_NULL(kMemTempAlloc, static_cast<size_t>(sectionSize)) : nullptr;
    if (buffer != nullptr)
    {
        {
            FileEntry entry = MakeMemoryFileEntry(kMemTempAlloc, kFileReadWrite, buffer, sectionSize, false);
            FileAccessor memory;
            written = memory.Open(entry, kFileReadWrite, 0) && WriteArchiveBlocksInfo(memory, m_BlocksInfo) &&
                      WriteArchiveDirectory(memory, m_Nodes) && memory.Tell() == sectionSize &&
                      memory.Close();
        }
        written = written && WriteToFile(buffer, sectionSize);
        MOXEL_FREE(kMemTempAlloc, buffer);
    }
    if (buffer == nullptr || !written)
    {
        ReportError("Unable to write directory to archive file: '%s'");
        return false;
    }
    m_Header.compressedBlocksInfoSize = static_cast<std::uint32_t>(sectionSize);
    m_Header.uncompressedBlocksInfoSize = static_cast<std::uint32_t>(sectionSize);
    m_Header.flags = (m_Header.flags & ~kHeaderSectionFlagsMask) | kArchiveBlocksInfoHasDirectory;
    m_Header.size = headerSize + sectionSize + m_CompressedTotal;
    return true;
}

bool ArchiveStorageWriter::CopyTemporaryData()
{
    const core::string temporaryPath = m_Path + ".tmp";
    FileAccessor temporary;
    if (!temporary.OpenPath(temporaryPath.c_str(), kFileRead, 0))
    {
        ReportError("Unable to open temporary archive file for reading: '%s'");
        return false;
    }
    void* buffer = MOXEL_MALLOC(kMemTempAlloc, kCopyBufferSize);
    std::uint64_t copied = 0;
    for (;;)
    {
        std::uint64_t read = 0;
        if (buffer == nullptr || !temporary.Read(kCopyBufferSize, buffer, &read) || read == 0)
            break;
        std::uint64_t written = 0;
        const bool ok = m_File.Write(read, buffer, &written);
        copied += written;
        if (!ok || written != read)
            break;
    }
    MOXEL_FREE(kMemTempAlloc, buffer);
    temporary.Close();
    if (copied != m_CompressedTotal)
    {
        ReportError("Copying data failed when creating archive file: '%s'");
        return false;
    }
    if (GetFileSystem() != nullptr)
        GetFileSystem()->Delete(temporaryPath.c_str(), false);
    return true;
}

bool ArchiveStorageWriter::Finish(std::uint32_t* crc)
{
    if (!CheckBlockBegun())
        return false;
    if (!FlushCurrentBlock(true))
    {
        ReportError("Unable to process final block of to archive file: '%s'");
        return false;
    }
    const std::uint64_t headerSize = GetArchiveHeaderSize(m_Header);
    const bool temporaryLayout = UsesTemporaryFile();
    if (temporaryLayout)
    {
        if (!m_File.Close())
        {
            ReportError("Failed to close temporary archive file: '%s'");
            return false;
        }
        if (!m_File.OpenPath(m_Path.c_str(), kFileWrite, 0))
        {
            ReportError("Unable to open final archive file for writing: %s");
            return false;
        }
        if (!m_File.Truncate(headerSize) || !m_File.Seek(0, kFileEnd))
        {
            ReportError("Unable to reserve header in the archive file: '%s'");
            return false;
        }
        m_CRC = CRC32Finish(m_CRC);
    }
    if (!WriteSectionsAndHeader(headerSize))
        return false;
    if (temporaryLayout && !CopyTemporaryData())
        return false;
    if (!m_File.Seek(0, kFileBegin))
    {
        ReportError("Unable to seek archive file: '%s'");
        return false;
    }
    if (!WriteArchiveHeader(m_File, m_Header))
    {
        ReportError("Unable to write header to archive file: '%s'");
        return false;
    }
    const std::uint64_t expected = m_CompressedTotal + m_Header.compressedBlocksInfoSize + headerSize;
    const std::uint64_t actual = m_File.GetFileLength();
    if (actual != expected)
    {
        ErrorString(FormatString("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                                 static_cast<unsigned long long>(expected),
                                 static_cast<unsigned long long>(actual))
                        .c_str());
        return false;
    }
    if (!m_File.Close())
    {
        ReportError("Failed to close archive file: '%s'");
        return false;
    }
    if (crc != nullptr)
        *crc = m_CRC;
    return true;
}
