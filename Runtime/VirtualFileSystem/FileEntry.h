#pragma once
// FileEntry: a path bound to the handler that serves it. `owner` answers every path operation,
// `io` performs the file operations of an open file (usually both are the same handler). An entry
// is a fixed-size value with its path inline, built on the stack for one-off queries; binding it
// allocates nothing. One thread uses an entry at a time. Operations on an entry without a handler
// return false, 0 or the zero DateTime and change nothing; handler failures come back as false
// (or 0) with the cause in `error`.
//
// Paths longer than kFileMaxPathLength characters are refused rather than cut (a cut path would
// name another file): the entry stays unbound and `error` becomes kFileErrorOther.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/DateTime.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileIOHandler;
class FileSystemHandler;
class FileAccessor;

class FileEntry
{
public:
    FileEntry();
    // An empty entry, then SetPath(path).
    explicit FileEntry(const char* path);
    // Takes the other entry's handlers and path (no new lookup), clears the open handle and the
    // error, then lets the owner bind the copy.
    FileEntry(const FileEntry& other);
    // Releases the current binding, then copies as the copy constructor does.
    FileEntry& operator=(const FileEntry& other);
    FileEntry& Assign(const FileEntry& other) { return *this = other; }
    ~FileEntry();

    // Releases the binding and empties the entry.
    void Clear();
    // Binds the entry to the handler that serves path: the mounted handlers are asked newest first
    // (with the path exactly as given), else the file system's default handler serves it. The
    // stored copy has every '\\' turned into '/'; no other normalisation is done.
    void SetPath(const char* path);
    // Clears the entry, stores path (with '/' separators) and binds it to handler without a lookup.
    void Init(const char* path, FileSystemHandler* handler);

    const char* GetPath() const { return path; }
    // The text after the last '/', else after the last '\\', else the whole string.
    static const char* GetLastPathComponent(const char* path);

    bool Exists();
    bool IsDirectory();
    // The path is a directory and exists.
    bool IsExistingDirectory();
    bool IsSymLink();
    std::uint64_t GetSize();
    DateTime GetLastModified();
    // Sets the modification time to now.
    bool SetFileTime();
    std::uint32_t GetFileFlags();
    // New attributes are (old & ~mask) | flags.
    bool SetFileFlags(std::uint32_t mask, std::uint32_t flags);
    bool CreateFile();
    bool CreateDirectory();
    bool Delete(bool recursive);
    bool DeleteRecursive();
    bool Canonicalize(FileEntry& out);
    bool IsLocked();
    bool ConditionalExists(bool flag);
    FileStorageInfo GetStorageInfo();
    // Whether the local handler finds the path, whoever owns the entry.
    bool ExistsLocally();
    // Clears out; false when the path exists locally, else the owner's answer.
    bool GetLocationInfo(FileLocationInfo& out);
    // Moves within one handler; entries served by different handlers fail with
    // kFileErrorCrossHandler and touch nothing.
    bool Move(FileEntry& destination);
    // Binds out to the folder that holds this item, when the owner knows one.
    bool GetParent(FileEntry& out);
    // Locks (or unlocks) through the owner without blocking. On success an accessor, when given,
    // takes this entry and its open handle but is not marked open, so closing it keeps the lock.
    bool Lock(FileLockMode mode, FileAccessor* accessor);

    // Moving and copying, also between handlers, with the FileMoveFlags of FileMoveCopy.h (which
    // describes them).
    bool MoveTo(FileEntry& destination, std::uint32_t flags);
    bool CopyThenDelete(FileEntry& destination, std::uint32_t flags);
    bool CopyTo(FileEntry& destination, std::uint32_t flags);
    bool MoveWithin(FileEntry& destination);

    // The handler contract: handlers read and write these directly.
    char path[kFilePathBufferSize];
    FileSystemHandler* owner;
    FileIOHandler* io;
    void* nativeHandle; // the open file as the io handler keeps it; null while closed
    std::int32_t error; // a FileError

private:
    void ReleaseBinding();
    void CopyBindingFrom(const FileEntry& other);
};
