#pragma once
// FileStreamIOHandler: lets the ordinary file routines (FileAccessor and everything built on it)
// run over a FileStream. An entry made by MakeStreamFileEntry has an empty path, no owner and
// this adapter as its `io`: open, read, write, seek, tell, truncate, size and close work, path
// operations find no owner and fail.
//
// One adapter serves exactly one open/close cycle of one entry: Close destroys the adapter (and
// the stream when the adapter owns it) and clears the entry's io. The entry must be opened and
// closed once; an entry that is never opened is released by calling its io's Close. Before Open
// (and after Close) the entry has no stream and every file operation fails. A FileAccessor works
// on its own copy of the entry: once it has closed, the caller's copy still names the freed
// adapter and must only be destroyed or reassigned.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/Streams/FileStream.h"

class FileStreamIOHandler : public FileIOHandler
{
public:
    // label: the label this adapter is allocated under, and the stream's when it is owned.
    FileStreamIOHandler(FileStream* stream, MemLabelIdentifier label, bool ownsStream);

    // Stores the stream in the entry's nativeHandle; mode and flags are not used (the stream's
    // own mode decides what it allows).
    bool Open(FileEntry& entry, FilePermission mode, std::uint32_t flags) override;
    bool ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, const void* data,
                 std::uint64_t* written) override;
    bool Write(FileEntry& entry, std::uint64_t size, const void* data, std::uint64_t* written) override;
    // Closes and destroys an owned stream (its Close result is returned; true otherwise), then
    // destroys this adapter and clears the entry's nativeHandle and io.
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, std::int64_t offset, FileOrigin origin) override;
    std::uint64_t Tell(FileEntry& entry) override;
    // The stream's SetLength.
    bool Truncate(FileEntry& entry, std::uint64_t size) override;
    // The stream's GetLength.
    std::uint64_t Size(FileEntry& entry) override;

private:
    FileStream* m_Stream;
    MemLabelIdentifier m_Label;
    bool m_OwnsStream;
};

// An entry over stream, served by a new adapter allocated under label. With ownsStream the entry
// takes the stream over (it was allocated under label) and destroys it at Close; otherwise the
// caller keeps the stream, which stays usable after Close.
FileEntry MakeStreamFileEntry(MemLabelIdentifier label, FileStream* stream, bool ownsStream = true);
