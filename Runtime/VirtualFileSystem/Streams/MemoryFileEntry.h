#pragma once
// Entries over bytes in memory, for the ordinary file routines (FileAccessor) to open: a buffer
// becomes a ContiguousMemoryData behind a MemoryDataStream behind a FileStreamIOHandler. The
// entry serves one open and close (see FileStreamIOHandler.h); closing destroys the stream and
// drops the store, which frees an adopted buffer and leaves a borrowed one untouched.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

// size bytes at bytes, borrowed or (with takeOwnership; the buffer was allocated under label)
// adopted; mode decides what the entry's stream allows. Store, stream and adapter use label.
// On a failed allocation the entry has no io (and an adopted buffer is freed).
FileEntry MakeMemoryFileEntry(MemLabelIdentifier label, FilePermission mode, void* bytes, std::uint64_t size,
                              bool takeOwnership);
