#include "Runtime/Archive/ArchiveStorageReader.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveBlockCache.h"
#include "Runtime/Archive/ArchiveLegacyFormats.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/Compression/Decompressor.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/Streams/BlockedMemoryData.h"
#include "Runtime/VirtualFileSystem/Streams/ContiguousMemoryData.h"
#include "Runtime/VirtualFileSystem/Streams/FileStreamIOHandler.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryDataStream.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryFileEntry.h"

namespace
{
// Small block-info sections are decoded in stack buffers.
constexpr std::uint32_t kStackBlocksInfoSize = 2000;
constexpr std::uint64_t kScratchBlockSize = 8192;
// A legacy web stream stores 5 property bytes, an 8-byte size the decoder must not see, then the
// stream.
constexpr std::uint64_t kWebPropertiesSize = 5;
constexpr std::uint64_t kWebSizeFieldSize = 8;

bool SeekAbsolute(FileAccessor& file, std::uint64_t position)
{
    return position <= static_cast<std::uint64_t>(INT64_MAX) &&
           file.Seek(static_cast<std::int64_t>(position), kFileBegin);
}

// Parses a legacy directory from the start of a memory stream; the stream stays the caller's.
int ParseDirectoryFromStream(MemoryDataStream& stream, const ArchiveStorageHeader& header,
                             ArchiveDirectory& directory)
{
    if (!stream.Seek(0, kFileBegin))
        return 1;
    FileAccessor file;
    if (!file.Open(MakeStreamFileEntry(kMemTempAlloc, &stream, false), kFileRead, 0))
        return 1;
    const int status = ReadArchiveDirectory(file, header, directory);
    file.Close();
    return status;
}

bool IsDroppedByFilter(const char* path, std::uint32_t filter)
{
    if ((filter & kEnumSkipVisibleFiles) != 0)
        return true;
    const char* name = std::strrchr(path, '/');
    name = name != nullptr ? name + 1 : path;
    const size_t length = std::strlen(name);
    if ((filter & kEnumSkipSpecialNames) != 0 &&
        (name[0] == '.' || StrICmp(name, "cvs") == 0 || (length != 0 && name[length - 1] == '~')))
        return true;
    return (filter & kEnumSkipTempFiles) != 0 && EndsWithCaseInsensitive(name, length, ".tmp", 4);
}
} // namespace

ArchiveStorageReader::ArchiveStorageReader(MemLabelIdentifier label)
    : m_Label(label), m_RefCount(1), m_ReadAheadSize(0), m_DirectoryScratch(nullptr), m_DirectoryRead(false),
      m_DirectoryFailed(false), m_DataPosition(0), m_BytesRead(0), m_OpenCount(0), m_FileOpen(false),
      m_LegacyWebSkip(false), m_CacheEntries(kMemFile), m_NextStamp(0)
{
    for (Decompressor*& decompressor : m_Decompressors)
        decompressor = nullptr;
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    MOXEL_DELETE(m_DirectoryScratch, kMemFile);
    FreeCache();
    for (Decompressor*& decompressor : m_Decompressors)
    {
        MOXEL_DELETE(decompressor, kMemFile);
        decompressor = nullptr;
    }
    if (m_FileOpen)
        m_File.Close();
}

void ArchiveStorageReader::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ArchiveStorageReader* self = this;
        MOXEL_DELETE(self, m_Label);
    }
}

int ArchiveStorageReader::ReadHeaderFromPath(const char* path, std::uint64_t archiveOffset)
{
    FileEntry entry(path);
    return ReadHeader(entry, archiveOffset);
}

int ArchiveStorageReader::ReadHeader(const FileEntry& entry, std::uint64_t archiveOffset)
{
    m_Path = entry;
    if (!Open())
    {
        Close();
        return -1;
    }
    int status = ReadSections(archiveOffset);
    if (status == 0)
        status = CheckBlocksAndNodes();
    if (status != 0)
    {
        if (status < 0)
            ErrorString(
                FormatString("Unable to read header from archive file: %s", m_Path.GetPath()).c_str());
        Close();
        return status;
    }
    BuildOffsets();
    ComputeReadAheadSize();
    return 0;
}

int ArchiveStorageReader::ReadSections(std::uint64_t archiveOffset)
{
    if (!SeekAbsolute(m_File, archiveOffset))
        return -1;
    if (ReadArchiveSignature(m_File, m_Header) != 0)
        return -1;

    int status = 0;
    if (IsLegacyUncompressedSignature(m_Header.signature))
    {
        status = ReadLegacyUncompressedHeader(m_File, archiveOffset, m_Header, m_BlocksInfo, m_Directory);
        m_DirectoryRead.store(status == 0, std::memory_order_release);
    }
    else if (m_Header.signature == kArchiveSignatureWeb)
        status = ReadLegacyWebHeader(m_File, m_Header, m_BlocksInfo);
    else
        status = ReadFSSections(archiveOffset);
    if (status != 0)
        return status;

    const std::uint64_t dataPosition = GetArchiveDataPosition(m_Header);
    if (dataPosition > UINT64_MAX - archiveOffset)
        return -1;
    m_DataPosition = archiveOffset + dataPosition;
    if (!SeekAbsolute(m_File, m_DataPosition))
        return 1;
    m_BytesRead.store(m_File.Tell(), std::memory_order_relaxed);

    if (m_Header.signature == kArchiveSignatureWeb && !m_BlocksInfo.blocks.empty() &&
        m_BlocksInfo.blocks[0].compressedSize > kWebSizeFieldSize)
    {
        m_LegacyWebSkip = true;
        m_BlocksInfo.blocks[0].compressedSize -= static_cast<std::uint32_t>(kWebSizeFieldSize);
    }
    return 0;
}

int ArchiveStorageReader::ReadFSSections(std::uint64_t archiveOffset)
{
    int status = ReadArchiveHeader(m_File, m_Header);
    if (status != 0)
        return status;
    // A block-info position that the header cannot give will not appear with more data.
    const std::uint64_t position = GetArchiveBlocksInfoPosition(m_Header);
    if (position == kArchivePositionUnknown || position > UINT64_MAX - archiveOffset)
        return -1;
    if (!SeekAbsolute(m_File, archiveOffset + position))
        return 1;
    const int type = static_cast<int>(m_Header.flags & kArchiveBlocksInfoCompressionMask);
    if (type != kCompressionNone)
        return ReadCompressedBlocksInfo(type);
    return ReadPlainSections(m_File);
}

int ArchiveStorageReader::ReadCompressedBlocksInfo(int compressionType)
{
    const std::uint32_t compressedSize = m_Header.compressedBlocksInfoSize;
    const std::uint32_t uncompressedSize = m_Header.uncompressedBlocksInfoSize;
    if (uncompressedSize > kMaxBlocksInfoSize)
    {
        ErrorString(
            FormatString("Archive file '%s' declares a block info of %u bytes, more than the %u bytes "
                         "allowed",
                         m_Path.GetPath(), uncompressedSize, kMaxBlocksInfoSize)
                .c_str());
        return -1;
    }
    // The compressed bytes are read before anything is sized for them: a section that runs past
    // the file is a short read.
    const std::uint64_t length = m_File.GetFileLength();
    const std::uint64_t here = m_File.Tell();
    if (here > length || compressedSize > length - here)
        return 1;

    Decompressor* decompressor = CreateDecompressor(compressionType, kMemTempAlloc);
    if (decompressor == nullptr)
        return -1;

    std::uint8_t stackInput[kStackBlocksInfoSize];
    std::uint8_t stackOutput[kStackBlocksInfoSize];
    std::uint8_t* input = stackInput;
    std::uint8_t* output = stackOutput;
    if (compressedSize >= kStackBlocksInfoSize)
        input = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemTempAlloc, compressedSize));
    if (uncompressedSize >= kStackBlocksInfoSize)
        output = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemTempAlloc, uncompressedSize));

    int status = -1;
    std::uint64_t read = 0;
    if (input == nullptr || output == nullptr)
        status = -1;
    else if (compressedSize != 0 && (!m_File.Read(compressedSize, input, &read) || read != compressedSize))
        status = 1;
    else
    {
        // Every byte of the section was there, so a failure to decode it is final.
        std::uint64_t sourceSize = compressedSize;
        std::uint64_t destinationSize = uncompressedSize;
        if (decompressor->DecompressBlock(input, &sourceSize, output, &destinationSize) &&
            destinationSize == uncompressedSize)
        {
            FileAccessor section;
            if (section.Open(MakeMemoryFileEntry(kMemTempAlloc, kFileRead, output, uncompressedSize, false),
                             kFileRead, 0))
                status = ReadPlainSections(section);
            else
                status = 1;
            section.Close();
        }
    }
    if (input != stackInput)
        MOXEL_FREE(kMemTempAlloc, input);
    if (output != stackOutput)
        MOXEL_FREE(kMemTempAlloc, output);
    MOXEL_DELETE(decompressor, kMemTempAlloc);
    return status;
}

int ArchiveStorageReader::ReadPlainSections(FileAccessor& file)
{
    int status = ReadArchiveBlocksInfo(file, m_BlocksInfo);
    if (status == 0 && (m_Header.flags & kArchiveBlocksInfoHasDirectory) != 0)
        status = ReadArchiveDirectory(file, m_Header, m_Directory);
    m_DirectoryRead.store(status == 0, std::memory_order_release);
    return status;
}

int ArchiveStorageReader::CheckBlocksAndNodes()
{
    std::uint64_t compressedTotal = 0;
    for (const StorageBlock& block : m_BlocksInfo.blocks)
    {
        compressedTotal += block.compressedSize;
        const bool coded = (block.flags & kStorageBlockCompressionMask) != kCompressionNone;
        const bool streamed = (block.flags & kStorageBlockStreamed) != 0;
        const int type = static_cast<int>(block.flags & kStorageBlockCompressionMask);
        const bool decoded = coded && !streamed && block.compressedSize != block.uncompressedSize;
        // LZ4 cannot expand its input more than about 255 times; a larger claim is corrupt.
        const bool lz4 = type == kCompressionLZ4 || type == kCompressionLZ4HC;
        if (decoded && (block.uncompressedSize > kMaxDecodedBlockSize ||
                        (lz4 && block.uncompressedSize > std::uint64_t(block.compressedSize) * 255 + 64)))
        {
            ErrorString(
                FormatString("Archive file '%s' has a block of %u bytes, more than the %u bytes a block "
                             "may decode to",
                             m_Path.GetPath(), block.uncompressedSize, kMaxDecodedBlockSize)
                    .c_str());
            return -1;
        }
    }
    // A "MoxelFS" header gives the archive's size: the blocks must end inside it.
    if (m_Header.signature == kArchiveSignatureFS && m_Header.size != 0)
    {
        std::uint64_t end = GetArchiveDataPosition(m_Header) + compressedTotal;
        if ((m_Header.flags & kArchiveBlocksInfoAtEnd) != 0)
            end += m_Header.compressedBlocksInfoSize;
        if (end > m_Header.size)
        {
            ErrorString(
                FormatString("Archive file '%s' has blocks that end at byte %llu, past its size of %llu "
                             "bytes",
                             m_Path.GetPath(), static_cast<unsigned long long>(end),
                             static_cast<unsigned long long>(m_Header.size))
                    .c_str());
            return -1;
        }
    }
    return CheckDirectoryRanges(m_Directory) ? 0 : -1;
}

bool ArchiveStorageReader::CheckDirectoryRanges(const ArchiveDirectory& directory) const
{
    std::uint64_t total = 0;
    for (const StorageBlock& block : m_BlocksInfo.blocks)
        total += block.uncompressedSize;
    for (const ArchiveNode& node : directory)
    {
        if (node.size > total || node.offset > total - node.size)
        {
            ErrorString(FormatString("Archive file '%s' has the node '%s' outside its %llu bytes of data",
                                     m_Path.GetPath(), node.path.c_str(),
                                     static_cast<unsigned long long>(total))
                            .c_str());
            return false;
        }
    }
    return true;
}

void ArchiveStorageReader::BuildOffsets()
{
    const size_t count = m_BlocksInfo.blocks.size();
    m_UncompressedOffsets.clear();
    m_CompressedOffsets.clear();
    if (!m_UncompressedOffsets.resize(count + 1) || !m_CompressedOffsets.resize(count + 1))
        return;
    m_UncompressedOffsets[0] = 0;
    m_CompressedOffsets[0] = 0;
    for (size_t i = 0; i < count; ++i)
    {
        m_UncompressedOffsets[i + 1] = m_UncompressedOffsets[i] + m_BlocksInfo.blocks[i].uncompressedSize;
        m_CompressedOffsets[i + 1] = m_CompressedOffsets[i] + m_BlocksInfo.blocks[i].compressedSize;
    }
}

void ArchiveStorageReader::ComputeReadAheadSize()
{
    if (m_BlocksInfo.blocks.empty())
    {
        m_ReadAheadSize = 0;
        return;
    }
    float size = 65536.0f;
    float smallestRatio = FLT_MAX;
    for (const StorageBlock& block : m_BlocksInfo.blocks)
    {
        if ((block.flags & kStorageBlockStreamed) == 0 && static_cast<float>(block.compressedSize) > size)
            size = static_cast<float>(block.compressedSize);
        // Empty sizes say nothing about the ratio and would divide by zero.
        if (block.compressedSize == 0 || block.uncompressedSize == 0)
            continue;
        const float ratio =
            static_cast<float>(block.compressedSize) / static_cast<float>(block.uncompressedSize);
        smallestRatio = std::min(smallestRatio, ratio);
    }
    const float result = size / smallestRatio;
    m_ReadAheadSize = result < 4294967040.0f ? static_cast<std::uint32_t>(result) : 0xFFFFFFFFu;
}

bool ArchiveStorageReader::Open()
{
    Mutex::AutoLock lock(m_FileLock);
    ++m_OpenCount;
    if (m_FileOpen)
        return true;
    // Also after an earlier failed open: a user is only told the file is open when it is.
    m_FileOpen = m_File.Open(m_Path, kFileRead, 0);
    if (!m_FileOpen)
        ErrorString(FormatString("Unable to open archive file: %s", m_Path.GetPath()).c_str());
    return m_FileOpen;
}

void ArchiveStorageReader::Close()
{
    Mutex::AutoLock lock(m_FileLock);
    if (m_OpenCount <= 0)
        return;
    if (--m_OpenCount != 0)
        return;
    if (m_FileOpen)
        m_File.Close();
    m_FileOpen = false;
    FreeCache();
}

std::int32_t ArchiveStorageReader::GetOpenCount()
{
    Mutex::AutoLock lock(m_FileLock);
    return m_OpenCount;
}

bool ArchiveStorageReader::RawRead(std::uint64_t offset, std::uint64_t size, void* destination,
                                   std::uint64_t* bytesRead)
{
    Mutex::AutoLock lock(m_FileLock);
    *bytesRead = 0;
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    std::uint64_t total = 0;
    bool ok = true;
    if (m_LegacyWebSkip)
    {
        if (offset < kWebPropertiesSize && size > 0)
        {
            const std::uint64_t head = std::min(kWebPropertiesSize - offset, size);
            std::uint64_t got = 0;
            ok = m_File.ReadAt(m_DataPosition + offset, head, out, &got);
            total += got;
            out += got;
            size -= got;
            offset += got;
            if (!ok || got < head)
                size = 0;
        }
        offset += kWebSizeFieldSize;
    }
    if (ok && size > 0)
    {
        if (offset > UINT64_MAX - m_DataPosition)
            ok = false;
        else
        {
            std::uint64_t got = 0;
            ok = m_File.ReadAt(m_DataPosition + offset, size, out, &got);
            total += got;
        }
    }
    *bytesRead = total;
    m_BytesRead.fetch_add(total, std::memory_order_relaxed);
    return ok;
}

bool ArchiveStorageReader::BlockBytesPresent(std::uint32_t index)
{
    Mutex::AutoLock lock(m_FileLock);
    std::uint64_t end = m_CompressedOffsets[index + 1];
    if (m_LegacyWebSkip)
        end += kWebSizeFieldSize;
    return end <= UINT64_MAX - m_DataPosition && m_DataPosition + end <= m_File.GetFileLength();
}

std::uint64_t ArchiveStorageReader::GetUncompressedSize() const
{
    return m_UncompressedOffsets.empty() ? 0 : m_UncompressedOffsets.back();
}

bool ArchiveStorageReader::Read(std::uint64_t position, std::uint64_t size, void* destination,
                                std::uint64_t* bytesRead)
{
    std::uint64_t unused = 0;
    std::uint64_t& done = bytesRead != nullptr ? *bytesRead : unused;
    done = 0;
    const size_t count = m_BlocksInfo.blocks.size();
    if (count == 0 || m_UncompressedOffsets.size() != count + 1 || position >= m_UncompressedOffsets[count])
        return false;
    // The last block starting at or before the position (empty blocks before it are passed over).
    size_t index = static_cast<size_t>(std::upper_bound(m_UncompressedOffsets.begin(),
                                                        m_UncompressedOffsets.end(), position) -
                                       m_UncompressedOffsets.begin()) -
                   1;
    std::uint64_t offsetInBlock = position - m_UncompressedOffsets[index];
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    bool ok = true;
    while (done < size && index < count)
    {
        const std::uint64_t blockSize = m_BlocksInfo.blocks[index].uncompressedSize;
        const std::uint64_t take = std::min(size - done, blockSize - offsetInBlock);
        if (take != 0)
        {
            std::uint64_t got = 0;
            ok = ReadFromBlock(static_cast<std::uint32_t>(index), offsetInBlock, take, out + done, &got);
            done += got;
            // A block that gave less than asked ends the read: the next block's bytes belong
            // behind the missing ones.
            if (!ok || got < take)
                break;
        }
        offsetInBlock = 0;
        ++index;
    }
    if (done != 0 && !m_DirectoryRead.load(std::memory_order_acquire))
        CollectDirectoryBytes(position, destination, done);
    return ok;
}

void ArchiveStorageReader::CollectDirectoryBytes(std::uint64_t position, const void* bytes,
                                                 std::uint64_t size)
{
    Mutex::AutoLock lock(m_DirectoryLock);
    if (m_DirectoryRead.load(std::memory_order_relaxed) || m_DirectoryFailed)
        return;
    ArchiveDirectory directory(kMemDynamicArray);
    int status = 1;
    if (position == 0 && m_DirectoryScratch == nullptr)
    {
        ContiguousMemoryData* view =
            ContiguousMemoryData::Create(kMemTempAlloc, const_cast<void*>(bytes), size, false);
        if (view != nullptr)
        {
            MemoryDataStream stream(kMemTempAlloc, view, kFileRead);
            view->Release();
            status = ParseDirectoryFromStream(stream, m_Header, directory);
        }
    }
    if (status == 1)
    {
        if (m_DirectoryScratch == nullptr)
        {
            BlockedMemoryData* store = BlockedMemoryData::Create(kMemFile, kScratchBlockSize);
            if (store != nullptr)
                m_DirectoryScratch = MemoryDataStream::CreateTakingReference(kMemFile, store, kFileReadWrite);
            if (m_DirectoryScratch == nullptr)
                return;
        }
        const std::uint64_t collected = m_DirectoryScratch->GetLength();
        // Bytes already held, or bytes after a gap (the reads came out of order): a directory
        // parsed over a hole would be made of zeros.
        if (position != collected)
            return;
        std::uint64_t written = 0;
        if (!m_DirectoryScratch->WriteAt(position, size, bytes, &written) || written != size)
            return;
        status = ParseDirectoryFromStream(*m_DirectoryScratch, m_Header, directory);
    }
    if (status == 1)
        return;
    MOXEL_DELETE(m_DirectoryScratch, kMemFile);
    m_DirectoryScratch = nullptr;
    if (status != 0 || !CheckDirectoryRanges(directory))
    {
        ErrorString(
            FormatString("Unable to read the directory of archive file: %s", m_Path.GetPath()).c_str());
        m_DirectoryFailed = true;
        return;
    }
    m_Directory = std::move(directory);
    m_DirectoryRead.store(true, std::memory_order_release);
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const StorageBlock& block : m_BlocksInfo.blocks)
    {
        if ((block.flags & kStorageBlockStreamed) != 0 && (block.flags & kStorageBlockCompressionMask) != 0)
            return true;
    }
    return false;
}

const ArchiveNode* ArchiveStorageReader::FindNode(const char* path) const
{
    if (path == nullptr)
        return nullptr;
    for (const ArchiveNode& node : m_Directory)
    {
        if (std::strcmp(node.path.c_str(), path) == 0)
            return &node;
    }
    return nullptr;
}

bool ArchiveStorageReader::ListNodes(const char* prefix, dynamic_array<DirectoryEntry>* out,
                                     std::uint32_t filter) const
{
    if (out == nullptr)
        return false;
    const size_t prefixLength = prefix != nullptr ? std::strlen(prefix) : 0;
    // Nodes need not be sorted, so every node is looked at.
    for (const ArchiveNode& node : m_Directory)
    {
        if (prefixLength != 0 && std::strncmp(node.path.c_str(), prefix, prefixLength) != 0)
            continue;
        if (filter != 0 && IsDroppedByFilter(node.path.c_str(), filter))
            continue;
        DirectoryEntry* item = out->emplace_back();
        if (item == nullptr)
            return false;
        const size_t length = std::min(node.path.size(), kFileMaxPathLength);
        std::memcpy(item->path, node.path.c_str(), length);
        item->path[length] = '\0';
        item->lastModified = DateTime();
        item->isDirectory = false;
        item->isSymLink = false;
        item->isHidden = false;
    }
    return true;
}
