#include "Runtime/Archive/ArchiveLegacyFormats.h"

#include <cstring>

#include "Runtime/Archive/ArchiveSectionIO.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

namespace
{
constexpr std::uint32_t kLegacyArchiveVersion = 5;
constexpr std::uint64_t kLevelRecordSize = 8;
constexpr std::uint64_t kLegacyNodeMinSize = 9;       // the path's 0 byte, offset and size
constexpr std::uint64_t kArchiveNodeMinSize = 21;     // offset, size, flags and the path's 0 byte
constexpr std::uint64_t kArchiveBlockRecordSize = 24; // an uncompressed end and a compressed position
constexpr std::uint64_t kMaxBlockSize = 0xFFFFFFFF;

bool Skip(FileAccessor& file, std::uint64_t size)
{
    std::uint8_t buffer[16];
    while (size > 0)
    {
        const std::uint64_t piece = size < sizeof(buffer) ? size : sizeof(buffer);
        if (!ReadExactly(file, buffer, piece))
            return false;
        size -= piece;
    }
    return true;
}

void ReportCorruptTable(FileAccessor& file, const char* what)
{
    ErrorString(FormatString("Archive '%s' has a corrupt %s", file.GetEntry().GetPath(), what).c_str());
}

bool SeekTo(FileAccessor& file, std::uint64_t base, std::uint64_t offset)
{
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        base > static_cast<std::uint64_t>(INT64_MAX) - offset)
        return false;
    return file.Seek(static_cast<std::int64_t>(base + offset), kFileBegin);
}

// Version, version texts and level table of "MoxelWeb" and "MoxelRaw" headers.
int ReadWebFields(FileAccessor& file, ArchiveStorageHeader& header, ArchiveBlocksInfo& info)
{
    std::uint32_t version = 0;
    if (!ReadBigEndianU32(file, version))
        return 1;
    int status = ReadVersionText(file, header.playerVersion);
    if (status == 0)
        status = ReadVersionText(file, header.engineVersion);
    if (status != 0)
        return status;
    // Hash and CRC (version 4 on), then an unused word.
    if ((version >= 4 && !Skip(file, 16 + 4)) || !Skip(file, 4))
        return 1;
    std::uint32_t headerSize = 0;
    std::uint32_t levelsToStart = 0;
    std::uint32_t levelCount = 0;
    if (!ReadBigEndianU32(file, headerSize) || !ReadBigEndianU32(file, levelsToStart) ||
        !ReadBigEndianU32(file, levelCount))
        return 1;
    // More data cannot make this header valid, so it is refused rather than waited on.
    if (levelsToStart > levelCount)
    {
        ReportCorruptTable(file, "level table (more levels to start than levels)");
        return -1;
    }
    if (!CountFitsInFile(file, levelCount, kLevelRecordSize))
        return 1;
    // Only the last pair sizes the data; the ends are cumulative and never decrease.
    std::uint32_t compressedEnd = 0;
    std::uint32_t uncompressedEnd = 0;
    for (std::uint32_t i = 0; i < levelCount; ++i)
    {
        std::uint32_t compressed = 0;
        std::uint32_t uncompressed = 0;
        if (!ReadBigEndianU32(file, compressed) || !ReadBigEndianU32(file, uncompressed))
            return 1;
        if (compressed < compressedEnd || uncompressed < uncompressedEnd)
        {
            ReportCorruptTable(file, "level table (decreasing ends)");
            return -1;
        }
        compressedEnd = compressed;
        uncompressedEnd = uncompressed;
    }
    std::uint32_t completeFileSize = 0;
    if ((version >= 2 && !ReadBigEndianU32(file, completeFileSize)) || (version >= 3 && !Skip(file, 4)))
        return 1;

    header.version = version;
    header.size = completeFileSize;
    header.compressedBlocksInfoSize = headerSize;
    header.uncompressedBlocksInfoSize = headerSize;
    header.flags = 0;
    info.hash = Hash128();
    const bool lzma = header.signature == kArchiveSignatureWeb;
    const StorageBlock block = {uncompressedEnd, compressedEnd,
                                static_cast<std::uint16_t>(kStorageBlockStreamed | (lzma ? 1 : 0))};
    info.blocks.clear();
    return info.blocks.push_back(block) ? 0 : -1;
}

bool HasSerializedFileExtension(const core::string& path)
{
    const char* name = std::strrchr(path.c_str(), '/');
    name = name != nullptr ? name + 1 : path.c_str();
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr)
        return false;
    return std::strcmp(dot + 1, "assets") == 0 || std::strcmp(dot + 1, "sharedAssets") == 0;
}

int ReadArchiveNodes(FileAccessor& file, ArchiveDirectory& directory)
{
    std::uint32_t count = 0;
    if (!ReadBigEndianU32(file, count))
        return 1;
    if (!CountFitsInFile(file, count, kArchiveNodeMinSize))
        return 1;
    if (!directory.resize(count))
        return -1;
    for (ArchiveNode& node : directory)
    {
        if (!ReadBigEndianU64(file, node.offset) || !ReadBigEndianU64(file, node.size) ||
            !ReadBigEndianU32(file, node.flags))
            return 1;
        const int status = ReadNodePath(file, node.path);
        if (status != 0)
            return status;
    }
    return 0;
}

int ReadArchiveBlockTable(FileAccessor& file, ArchiveBlocksInfo& info)
{
    std::uint32_t count = 0;
    if (!ReadBigEndianU32(file, count))
        return 1;
    info.hash = Hash128();
    info.blocks.clear();
    if (count == 0)
        return 0;
    if (!CountFitsInFile(file, std::uint64_t(count) + 1, kArchiveBlockRecordSize))
        return 1;
    if (!info.blocks.resize(count, StorageBlock{0, 0, 0}))
        return -1;
    std::uint64_t previous = 0;
    if (!ReadBigEndianU64(file, previous))
        return 1;
    for (StorageBlock& block : info.blocks)
    {
        std::uint64_t end = 0;
        if (!ReadBigEndianU64(file, end))
            return 1;
        if (end < previous || end - previous > kMaxBlockSize)
        {
            ReportCorruptTable(file, "block table (uncompressed ends)");
            return -1;
        }
        block.uncompressedSize = static_cast<std::uint32_t>(end - previous);
        previous = end;
    }
    for (std::uint32_t i = 0; i <= count; ++i)
    {
        std::uint64_t position = 0;
        std::uint32_t type = 0;
        std::uint32_t streamed = 0;
        if (!ReadBigEndianU64(file, position) || !ReadBigEndianU32(file, type) ||
            !ReadBigEndianU32(file, streamed))
            return 1;
        if (i > 0)
        {
            if (position < previous || position - previous > kMaxBlockSize)
            {
                ReportCorruptTable(file, "block table (compressed positions)");
                return -1;
            }
            info.blocks[i - 1].compressedSize = static_cast<std::uint32_t>(position - previous);
        }
        // The last entry only closes the last block.
        if (i < count)
            info.blocks[i].flags = static_cast<std::uint16_t>(
                (type & kStorageBlockCompressionMask) | ((streamed & 1) != 0 ? kStorageBlockStreamed : 0));
        previous = position;
    }
    return 0;
}

int ReadMoxelArchiveHeader(FileAccessor& file, std::uint64_t archiveOffset, ArchiveStorageHeader& header,
                           ArchiveBlocksInfo& info, ArchiveDirectory& directory)
{
    std::uint64_t headerPosition = 0;
    if (!ReadBigEndianU64(file, headerPosition))
        return 1;
    if (!SeekTo(file, archiveOffset, headerPosition))
        return 1;
    std::uint32_t version = 0;
    if (!ReadBigEndianU32(file, version))
        return 1;
    if (version != kLegacyArchiveVersion)
        return -1;
    int status = ReadVersionText(file, header.playerVersion);
    if (status == 0)
        status = ReadVersionText(file, header.engineVersion);
    if (status != 0)
        return status;
    std::uint32_t tablesOffset = 0;
    if (!Skip(file, 16 + 4 + 4) || !ReadBigEndianU32(file, tablesOffset))
        return 1;
    if (headerPosition > UINT64_MAX - tablesOffset ||
        !SeekTo(file, archiveOffset, headerPosition + tablesOffset))
        return 1;
    std::uint32_t dataPosition = 0;
    if (!ReadBigEndianU32(file, dataPosition))
        return 1;
    status = ReadArchiveNodes(file, directory);
    if (status == 0)
        status = ReadArchiveBlockTable(file, info);
    if (status != 0)
        return status;

    header.version = version;
    header.size = 0;
    header.compressedBlocksInfoSize = dataPosition;
    header.uncompressedBlocksInfoSize = dataPosition;
    header.flags = kArchiveBlocksInfoHasDirectory;
    return ValidateArchiveDirectory(directory, file.GetEntry().GetPath());
}
} // namespace

bool IsLegacyUncompressedSignature(const core::string& signature)
{
    return signature == kArchiveSignatureArchive || signature == kArchiveSignatureRaw;
}

bool IsLegacyWebSignature(const core::string& signature)
{
    return signature == kArchiveSignatureWeb || signature == kArchiveSignatureRaw;
}

int ReadLegacyWebHeader(FileAccessor& file, ArchiveStorageHeader& header, ArchiveBlocksInfo& info)
{
    if (!IsLegacyWebSignature(header.signature))
        return -1;
    return ReadWebFields(file, header, info);
}

int ReadLegacyUncompressedHeader(FileAccessor& file, std::uint64_t archiveOffset,
                                 ArchiveStorageHeader& header, ArchiveBlocksInfo& info,
                                 ArchiveDirectory& directory)
{
    if (header.signature == kArchiveSignatureArchive)
        return ReadMoxelArchiveHeader(file, archiveOffset, header, info, directory);
    if (header.signature != kArchiveSignatureRaw)
        return -1;
    const int status = ReadWebFields(file, header, info);
    if (status != 0)
        return status;
    if (!SeekTo(file, archiveOffset, header.compressedBlocksInfoSize))
        return 1;
    return ReadLegacyDirectory(file, directory);
}

int ReadLegacyDirectory(FileAccessor& file, ArchiveDirectory& directory)
{
    std::uint32_t count = 0;
    if (!ReadBigEndianU32(file, count))
        return 1;
    if (!CountFitsInFile(file, count, kLegacyNodeMinSize))
        return 1;
    if (!directory.resize(count))
        return -1;
    for (ArchiveNode& node : directory)
    {
        const int status = ReadNodePath(file, node.path);
        if (status != 0)
            return status;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        if (!ReadBigEndianU32(file, offset) || !ReadBigEndianU32(file, size))
            return 1;
        node.offset = offset;
        node.size = size;
        node.flags = HasSerializedFileExtension(node.path) ? std::uint32_t(kArchiveNodeSerializedFile) : 0u;
    }
    return ValidateArchiveDirectory(directory, file.GetEntry().GetPath());
}

bool IsArchiveSignatureKnown(FileAccessor& file)
{
    core::string signature;
    if (ReadArchiveString(file, signature, kArchiveMaxVersionLength) != 0)
        return false;
    return signature == kArchiveSignatureFS || signature == kArchiveSignatureWeb ||
           signature == kArchiveSignatureRaw || signature == kArchiveSignatureArchive;
}
