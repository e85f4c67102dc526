#pragma once
// The block-compressed archive container ("MoxelFS"): the in-memory records shared by the archive
// reader, writer and converter, and the routines that read and write each on-disk section through
// an open FileAccessor at its current position. On disk every integer is big-endian and every
// string is its bytes and one 0 byte. The routines hold no state and are safe on any thread that
// owns the accessor.
//
// Read routines return 0 on success, -1 when the data is not of this format or is invalid, and 1
// when the file ended before the section was complete (the caller may retry with more data).
// Sizes and counts read from a file are checked before anything is allocated for them; strings,
// counts and node paths that can never be valid are reported through the log and give -1.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/Hash128.h"

class FileAccessor;

extern const char* const kArchiveSignatureFS;      // "MoxelFS"
extern const char* const kArchiveSignatureWeb;     // "MoxelWeb"
extern const char* const kArchiveSignatureRaw;     // "MoxelRaw"
extern const char* const kArchiveSignatureArchive; // "MoxelArchive"

constexpr std::uint32_t kArchiveFormatVersion = 6;
extern const char* const kArchivePlayerVersion; // "5.x.x"

// Longest strings accepted from a file: node paths must fit a file-system path, version texts are
// short; a longer string means a corrupt or hostile file.
constexpr size_t kArchiveMaxPathLength = 1039;
constexpr size_t kArchiveMaxVersionLength = 255;

// What a position routine returns when the position cannot be known yet.
constexpr std::uint64_t kArchivePositionUnknown = ~std::uint64_t(0);

// ArchiveStorageHeader::flags
enum ArchiveHeaderFlags : std::uint32_t
{
    kArchiveBlocksInfoCompressionMask = 0x3F, // CompressionType of the block-info section
    kArchiveBlocksInfoHasDirectory = 0x40,    // the block-info section also holds the directory
    kArchiveBlocksInfoAtEnd = 0x80,           // the block-info section follows the data
    kArchiveWebSignature = 0x100,             // "MoxelWeb" on disk, read as "MoxelFS"
};

// StorageBlock::flags
enum StorageBlockFlags : std::uint16_t
{
    kStorageBlockCompressionMask = 0x3F,
    kStorageBlockStreamed = 0x40, // one continuous codec stream, decoded step by step
};

// ArchiveNode::flags; other bits are carried through unchanged.
enum ArchiveNodeFlags : std::uint32_t
{
    kArchiveNodeDirectory = 1,
    kArchiveNodeSerializedFile = 4,
};

struct ArchiveStorageHeader
{
    core::string signature;
    std::uint32_t version;
    core::string playerVersion;
    core::string engineVersion;
    std::uint64_t size; // whole archive, header included
    std::uint32_t compressedBlocksInfoSize;
    std::uint32_t uncompressedBlocksInfoSize;
    std::uint32_t flags;

    // "MoxelFS", version 6, player version "5.x.x", this engine's version, sizes and flags 0.
    ArchiveStorageHeader();
};

struct StorageBlock
{
    std::uint32_t uncompressedSize;
    std::uint32_t compressedSize;
    std::uint16_t flags;
};

struct ArchiveBlocksInfo
{
    Hash128 hash; // of the uncompressed data: written as zero, never checked
    dynamic_array<StorageBlock> blocks;
};

struct ArchiveNode
{
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t flags = 0;
    core::string path;
};

using ArchiveDirectory = dynamic_array<ArchiveNode>;

// Reads bytes up to a 0 byte into out (without it): 0 when the 0 byte was read, 1 when the file
// ended first, -1 when more than maxLength characters come before it.
int ReadArchiveString(FileAccessor& file, core::string& out, size_t maxLength);
bool ReadBigEndianU16(FileAccessor& file, std::uint16_t& out);
bool ReadBigEndianU32(FileAccessor& file, std::uint32_t& out);
bool ReadBigEndianU64(FileAccessor& file, std::uint64_t& out);

// Reads the signature string and classifies it: 0 for the four known signatures, -1 otherwise.
// "MoxelArchive" and "MoxelRaw" set the directory flag; a "MoxelWeb" followed by version 6 becomes
// "MoxelFS" with kArchiveWebSignature, and the file is left just after the signature.
int ReadArchiveSignature(FileAccessor& file, ArchiveStorageHeader& header);
// After ReadArchiveSignature found "MoxelFS": the fields from the version on. Versions above 6 and
// an uncompressed block-info size below the compressed one are -1.
int ReadArchiveHeader(FileAccessor& file, ArchiveStorageHeader& header);
bool WriteArchiveHeader(FileAccessor& file, const ArchiveStorageHeader& header);

// The hash, the block count and the blocks. A count whose blocks cannot fit in the rest of the
// file is refused (-1) before the list is sized.
int ReadArchiveBlocksInfo(FileAccessor& file, ArchiveBlocksInfo& info);
bool WriteArchiveBlocksInfo(FileAccessor& file, const ArchiveBlocksInfo& info);

// The directory of the archive whose header is given: "MoxelWeb" and "MoxelRaw" read the legacy
// layout, "MoxelArchive" gives -1 (its directory comes with its header), others the "MoxelFS"
// layout. Node paths must be valid (IsValidArchiveNodePath) and unique.
int ReadArchiveDirectory(FileAccessor& file, const ArchiveStorageHeader& header, ArchiveDirectory& directory);
bool WriteArchiveDirectory(FileAccessor& file, const ArchiveDirectory& directory);

// A node path is a relative '/'-separated path: not empty, not starting with '/', without '\\'
// and without "." or ".." components.
bool IsValidArchiveNodePath(const char* path, size_t length);
// -1 after reporting the first invalid or repeated path of the directory (fileName names the
// archive in the message), else 0.
int ValidateArchiveDirectory(const ArchiveDirectory& directory, const char* fileName);

std::uint64_t GetArchiveHeaderSize(const ArchiveStorageHeader& header);
// 20 + 10 per block.
std::uint64_t GetArchiveBlocksInfoSize(const ArchiveBlocksInfo& info);
// 4 + 21 per node + the path lengths.
std::uint64_t GetArchiveDirectorySize(const ArchiveDirectory& directory);

// Positions counted from the archive's first byte. With the block info at the end and the archive
// size not yet known, the block-info position is kArchivePositionUnknown and the bytes needed 0.
std::uint64_t GetArchiveBlocksInfoPosition(const ArchiveStorageHeader& header);
std::uint64_t GetArchiveDataPosition(const ArchiveStorageHeader& header);
// How much of the archive must be present before its block info can be parsed.
std::uint64_t GetArchiveBytesNeeded(const ArchiveStorageHeader& header);
