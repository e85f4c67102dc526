#pragma once
// Test and fuzz helper: reads every section of an archive file the way the archive reader
// dispatches them (signature, then the legacy or "MoxelFS" header, block info and directory),
// decoding a compressed block-info section in memory. Returns the first non-zero status.

#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveLegacyFormats.h"
#include "Runtime/Archive/ArchiveStorageFormat.h"
#include "Runtime/VirtualFileSystem/Compression/Decompressor.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

namespace archivetest
{
// Block-info sections larger than this are not decoded here (the reader bounds them by the
// archive size).
constexpr std::uint32_t kMaxDecodedBlocksInfo = 1 << 20;

// Decodes the block-info section and checks that its counts and records are consistent with a
// codec run, without parsing the result (that needs a memory-backed accessor).
inline int DecodeBlocksInfo(FileAccessor& file, const ArchiveStorageHeader& header)
{
    if (header.uncompressedBlocksInfoSize > kMaxDecodedBlocksInfo)
        return -1;
    std::vector<std::uint8_t> input(header.compressedBlocksInfoSize);
    std::vector<std::uint8_t> output(header.uncompressedBlocksInfoSize);
    std::uint64_t read = 0;
    if (!input.empty() && (!file.Read(input.size(), input.data(), &read) || read != input.size()))
        return 1;
    Decompressor* decompressor =
        CreateDecompressor(static_cast<int>(header.flags & kArchiveBlocksInfoCompressionMask), kMemTempAlloc);
    if (decompressor == nullptr)
        return -1;
    std::uint64_t sourceSize = input.size();
    std::uint64_t destinationSize = output.size();
    const bool ok = decompressor->DecompressBlock(input.data(), &sourceSize, output.data(), &destinationSize);
    MOXEL_DELETE(decompressor, kMemTempAlloc);
    return ok && destinationSize == output.size() ? 0 : 1;
}

inline int ParseArchiveSections(FileAccessor& file, ArchiveStorageHeader& header, ArchiveBlocksInfo& info,
                                ArchiveDirectory& directory)
{
    int status = ReadArchiveSignature(file, header);
    if (status != 0)
        return status;
    if (IsLegacyUncompressedSignature(header.signature))
        return ReadLegacyUncompressedHeader(file, 0, header, info, directory);
    if (header.signature == kArchiveSignatureWeb)
        return ReadLegacyWebHeader(file, header, info);
    status = ReadArchiveHeader(file, header);
    if (status != 0)
        return status;
    const std::uint64_t position = GetArchiveBlocksInfoPosition(header);
    if (position == kArchivePositionUnknown || position > static_cast<std::uint64_t>(INT64_MAX) ||
        !file.Seek(static_cast<std::int64_t>(position), kFileBegin))
        return 1;
    if ((header.flags & kArchiveBlocksInfoCompressionMask) != 0)
        return DecodeBlocksInfo(file, header);
    status = ReadArchiveBlocksInfo(file, info);
    if (status == 0 && (header.flags & kArchiveBlocksInfoHasDirectory) != 0)
        status = ReadArchiveDirectory(file, header, directory);
    return status;
}
} // namespace archivetest
