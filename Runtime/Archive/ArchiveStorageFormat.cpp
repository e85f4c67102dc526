#include "Runtime/Archive/ArchiveStorageFormat.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Archive/ArchiveLegacyFormats.h"
#include "Runtime/Archive/ArchiveSectionIO.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BuildVersion.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

const char* const kArchiveSignatureFS = "MoxelFS";
const char* const kArchiveSignatureWeb = "MoxelWeb";
const char* const kArchiveSignatureRaw = "MoxelRaw";
const char* const kArchiveSignatureArchive = "MoxelArchive";
const char* const kArchivePlayerVersion = "5.x.x";

namespace
{
constexpr std::uint64_t kHashSize = 16;
constexpr std::uint64_t kBlockRecordSize = 10;
constexpr std::uint64_t kNodeRecordMinSize = 21; // offset, size, flags and the path's 0 byte
constexpr std::uint32_t kSignatureFlagsMask = 0x7F;
// Signatures are short; reading stops well before anything that long.
constexpr size_t kMaxSignatureLength = kArchiveMaxVersionLength;

int ReadFSDirectory(FileAccessor& file, ArchiveDirectory& directory)
{
    std::uint32_t count = 0;
    if (!ReadBigEndianU32(file, count))
        return 1;
    if (!CountFitsInFile(file, count, kNodeRecordMinSize))
    {
        ErrorString(FormatString("Archive '%s' lists %u nodes, more than its directory can hold",
                                 file.GetEntry().GetPath(), count)
                        .c_str());
        return -1;
    }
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
    return ValidateArchiveDirectory(directory, file.GetEntry().GetPath());
}
} // namespace

ArchiveStorageHeader::ArchiveStorageHeader()
    : signature(kArchiveSignatureFS), version(kArchiveFormatVersion), playerVersion(kArchivePlayerVersion),
      engineVersion(GetShortBuildVersion()), size(0), compressedBlocksInfoSize(0),
      uncompressedBlocksInfoSize(0), flags(0)
{
}

int ReadArchiveString(FileAccessor& file, core::string& out, size_t maxLength)
{
    out.clear();
    out.reserve(64);
    for (;;)
    {
        char c = 0;
        std::uint64_t read = 0;
        if (!file.Read(1, &c, &read) || read != 1)
            return 1;
        if (c == 0)
            return 0;
        if (out.size() == maxLength)
            return -1;
        out.push_back(c);
    }
}

bool ReadBigEndianU16(FileAccessor& file, std::uint16_t& out)
{
    std::uint8_t bytes[2];
    if (!ReadExactly(file, bytes, sizeof(bytes)))
        return false;
    out = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
    return true;
}

bool ReadBigEndianU32(FileAccessor& file, std::uint32_t& out)
{
    std::uint8_t bytes[4];
    if (!ReadExactly(file, bytes, sizeof(bytes)))
        return false;
    out = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
          bytes[3];
    return true;
}

bool ReadBigEndianU64(FileAccessor& file, std::uint64_t& out)
{
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    if (!ReadBigEndianU32(file, high) || !ReadBigEndianU32(file, low))
        return false;
    out = (std::uint64_t(high) << 32) | low;
    return true;
}

int ReadArchiveSignature(FileAccessor& file, ArchiveStorageHeader& header)
{
    // A short read classifies what could be read: a file cut inside its signature is unknown.
    if (ReadArchiveString(file, header.signature, kMaxSignatureLength) < 0)
        return -1;
    const core::string& signature = header.signature;
    if (signature == kArchiveSignatureFS)
        return 0;
    if (signature == kArchiveSignatureArchive || signature == kArchiveSignatureRaw)
    {
        header.flags = (header.flags & ~kSignatureFlagsMask) | kArchiveBlocksInfoHasDirectory;
        return 0;
    }
    if (signature == kArchiveSignatureWeb)
    {
        const std::uint64_t position = file.Tell();
        std::uint32_t version = 0;
        if (ReadBigEndianU32(file, version) && version == kArchiveFormatVersion)
        {
            header.signature = kArchiveSignatureFS;
            header.flags |= kArchiveWebSignature;
        }
        file.Seek(static_cast<std::int64_t>(position), kFileBegin);
        header.flags &= ~kSignatureFlagsMask;
        return 0;
    }
    return -1;
}

int ReadArchiveHeader(FileAccessor& file, ArchiveStorageHeader& header)
{
    if (header.signature != kArchiveSignatureFS)
        return -1;
    if (!ReadBigEndianU32(file, header.version))
        return 1;
    if (header.version > kArchiveFormatVersion)
        return -1;
    int status = ReadVersionText(file, header.playerVersion);
    if (status == 0)
        status = ReadVersionText(file, header.engineVersion);
    if (status != 0)
        return status;
    if (!ReadBigEndianU64(file, header.size) || !ReadBigEndianU32(file, header.compressedBlocksInfoSize) ||
        !ReadBigEndianU32(file, header.uncompressedBlocksInfoSize))
        return 1;
    if (header.uncompressedBlocksInfoSize < header.compressedBlocksInfoSize)
        return -1;
    if (!ReadBigEndianU32(file, header.flags))
        return 1;
    return 0;
}

bool WriteArchiveHeader(FileAccessor& file, const ArchiveStorageHeader& header)
{
    SectionBuffer buffer;
    buffer.AppendString(header.signature);
    buffer.AppendU32(header.version);
    buffer.AppendString(header.playerVersion);
    buffer.AppendString(header.engineVersion);
    buffer.AppendU64(header.size);
    buffer.AppendU32(header.compressedBlocksInfoSize);
    buffer.AppendU32(header.uncompressedBlocksInfoSize);
    buffer.AppendU32(header.flags);
    return buffer.WriteTo(file);
}

int ReadArchiveBlocksInfo(FileAccessor& file, ArchiveBlocksInfo& info)
{
    std::uint8_t hash[kHashSize];
    if (!ReadExactly(file, hash, sizeof(hash)))
        return 1;
    info.hash = Hash128(hash, sizeof(hash));
    std::uint32_t count = 0;
    if (!ReadBigEndianU32(file, count))
        return 1;
    if (!CountFitsInFile(file, count, kBlockRecordSize))
    {
        ErrorString(FormatString("Archive '%s' lists %u blocks, more than its block info can hold",
                                 file.GetEntry().GetPath(), count)
                        .c_str());
        return -1;
    }
    if (!info.blocks.resize(count, StorageBlock{0, 0, 0}))
        return -1;
    for (StorageBlock& block : info.blocks)
    {
        if (!ReadBigEndianU32(file, block.uncompressedSize) ||
            !ReadBigEndianU32(file, block.compressedSize) || !ReadBigEndianU16(file, block.flags))
            return 1;
    }
    return 0;
}

bool WriteArchiveBlocksInfo(FileAccessor& file, const ArchiveBlocksInfo& info)
{
    SectionBuffer buffer;
    for (int i = 0; i < 16; ++i)
        buffer.AppendU8(info.hash.GetByte(i));
    buffer.AppendU32(static_cast<std::uint32_t>(info.blocks.size()));
    for (const StorageBlock& block : info.blocks)
    {
        buffer.AppendU32(block.uncompressedSize);
        buffer.AppendU32(block.compressedSize);
        buffer.AppendU16(block.flags);
    }
    return buffer.WriteTo(file);
}

int ReadArchiveDirectory(FileAccessor& file, const ArchiveStorageHeader& header, ArchiveDirectory& directory)
{
    if (IsLegacyWebSignature(header.signature))
        return ReadLegacyDirectory(file, directory);
    if (header.signature == kArchiveSignatureArchive)
        return -1;
    return ReadFSDirectory(file, directory);
}

bool WriteArchiveDirectory(FileAccessor& file, const ArchiveDirectory& directory)
{
    SectionBuffer buffer;
    buffer.AppendU32(static_cast<std::uint32_t>(directory.size()));
    for (const ArchiveNode& node : directory)
    {
        buffer.AppendU64(node.offset);
        buffer.AppendU64(node.size);
        buffer.AppendU32(node.flags);
        buffer.AppendString(node.path);
    }
    return buffer.WriteTo(file);
}

bool IsValidArchiveNodePath(const char* path, size_t length)
{
    if (length == 0 || path[0] == '/' || std::memchr(path, '\\', length) != nullptr)
        return false;
    size_t start = 0;
    while (start <= length)
    {
        const char* slash = static_cast<const char*>(std::memchr(path + start, '/', length - start));
        const size_t end = slash != nullptr ? static_cast<size_t>(slash - path) : length;
        const size_t componentLength = end - start;
        if ((componentLength == 1 && path[start] == '.') ||
            (componentLength == 2 && path[start] == '.' && path[start + 1] == '.'))
            return false;
        start = end + 1;
    }
    return true;
}

int ValidateArchiveDirectory(const ArchiveDirectory& directory, const char* fileName)
{
    for (const ArchiveNode& node : directory)
    {
        if (!IsValidArchiveNodePath(node.path.c_str(), node.path.size()))
        {
            ErrorString(
                FormatString("Archive '%s' holds the invalid node path '%s'", fileName, node.path.c_str())
                    .c_str());
            return -1;
        }
    }
    // Repeated paths: sort pointers to the paths and compare neighbours.
    dynamic_array<const core::string*> paths(kMemTempAlloc);
    if (!paths.reserve(directory.size()))
        return -1;
    for (const ArchiveNode& node : directory)
        paths.push_back(&node.path);
    std::sort(paths.begin(), paths.end(),
              [](const core::string* a, const core::string* b) { return *a < *b; });
    for (size_t i = 1; i < paths.size(); ++i)
    {
        if (*paths[i] == *paths[i - 1])
        {
            ErrorString(
                FormatString("Archive '%s' holds the node path '%s' twice", fileName, paths[i]->c_str())
                    .c_str());
            return -1;
        }
    }
    return 0;
}

std::uint64_t GetArchiveHeaderSize(const ArchiveStorageHeader& header)
{
    const std::uint64_t versions = header.playerVersion.size() + header.engineVersion.size();
    if ((header.flags & kArchiveWebSignature) != 0)
        return versions + 36;
    return header.signature.size() + versions + 27;
}

std::uint64_t GetArchiveBlocksInfoSize(const ArchiveBlocksInfo& info)
{
    return kHashSize + 4 + kBlockRecordSize * info.blocks.size();
}

std::uint64_t GetArchiveDirectorySize(const ArchiveDirectory& directory)
{
    std::uint64_t size = 4;
    for (const ArchiveNode& node : directory)
        size += kNodeRecordMinSize + node.path.size();
    return size;
}

namespace
{
bool IsLegacySignature(const core::string& signature)
{
    return IsLegacyWebSignature(signature) || signature == kArchiveSignatureArchive;
}
} // namespace

std::uint64_t GetArchiveBlocksInfoPosition(const ArchiveStorageHeader& header)
{
    if (IsLegacySignature(header.signature))
        return 9;
    if ((header.flags & kArchiveBlocksInfoAtEnd) != 0)
    {
        if (header.size == 0 || header.size < header.compressedBlocksInfoSize)
            return kArchivePositionUnknown;
        return header.size - header.compressedBlocksInfoSize;
    }
    return GetArchiveHeaderSize(header);
}

std::uint64_t GetArchiveDataPosition(const ArchiveStorageHeader& header)
{
    // The legacy readers keep the data position in both block-info size fields.
    if (IsLegacySignature(header.signature))
        return header.compressedBlocksInfoSize;
    if ((header.flags & kArchiveBlocksInfoAtEnd) != 0)
        return GetArchiveHeaderSize(header);
    return GetArchiveHeaderSize(header) + header.compressedBlocksInfoSize;
}

std::uint64_t GetArchiveBytesNeeded(const ArchiveStorageHeader& header)
{
    if (IsLegacySignature(header.signature))
        return header.compressedBlocksInfoSize;
    if ((header.flags & kArchiveBlocksInfoAtEnd) != 0)
        return header.size;
    return GetArchiveBlocksInfoPosition(header) + header.compressedBlocksInfoSize;
}
