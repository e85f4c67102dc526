#pragma once
// Readers of the older archive containers "MoxelWeb" (one LZMA stream holding a directory and the
// nodes' bytes), "MoxelRaw" (the same stored uncompressed) and "MoxelArchive" version 5 (a header
// with a full directory and block table). Each is mapped onto the records of
// ArchiveStorageFormat.h so that the archive reader sees one model. Nothing writes these formats.
// Statuses as in ArchiveStorageFormat.h: 0 success, -1 not this format or invalid, 1 short read.
// Like the section routines they report only refusals that more data could never cure.

#include <cstdint>

#include "Runtime/Archive/ArchiveStorageFormat.h"

class FileAccessor;

// True for "MoxelArchive" and "MoxelRaw".
bool IsLegacyUncompressedSignature(const core::string& signature);
// True for "MoxelWeb" and "MoxelRaw".
bool IsLegacyWebSignature(const core::string& signature);

// With the file just after the signature of a "MoxelWeb" or "MoxelRaw" header (else -1): the
// version, the two version texts and the level table, into header and one streamed block (LZMA
// for "MoxelWeb", stored for "MoxelRaw") that spans the data region. The data position (the
// stored header size) goes into both block-info size fields. A level table whose ends decrease,
// or whose levels to start exceed the level count, is -1.
int ReadLegacyWebHeader(FileAccessor& file, ArchiveStorageHeader& header, ArchiveBlocksInfo& info);

// "MoxelArchive": the whole header with its directory and blocks. "MoxelRaw": as
// ReadLegacyWebHeader, then the legacy directory at the data position. Other signatures: -1.
// archiveOffset is the file position of the archive's first byte (0 for a file of its own); the
// header's positions count from there.
int ReadLegacyUncompressedHeader(FileAccessor& file, std::uint64_t archiveOffset,
                                 ArchiveStorageHeader& header, ArchiveBlocksInfo& info,
                                 ArchiveDirectory& directory);

// The legacy directory at the current position: a node count, then per node its path, offset and
// size (u32 each; offsets from the start of the uncompressed data). Nodes whose extension is
// "assets" or "sharedAssets" get kArchiveNodeSerializedFile. The directory is often parsed while
// the data still arrives, so a count whose nodes are not all there yet is a short read (1).
int ReadLegacyDirectory(FileAccessor& file, ArchiveDirectory& directory);

// Reads a 0-terminated string and tells whether it is one of the four archive signatures; used on
// the first bytes of a download to decide whether they are an archive.
bool IsArchiveSignatureKnown(FileAccessor& file);
