#pragma once
// The handler of the operating system's files and folders: buffered stdio streams for open files
// and plain POSIX calls for everything else. Paths are handed to the system as the entry holds
// them (relative ones are relative to the process's working directory). An open entry's
// nativeHandle is its FILE stream.
//
// The handler holds no lock and keeps no per-entry state; any thread may call it, one thread per
// entry at a time. Two entries on one file are independent streams whose only coordination is
// flock, which works between processes too. Locks never block.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    LocalFileSystemPosix();
    ~LocalFileSystemPosix() override;
    LocalFileSystemPosix(const LocalFileSystemPosix&) = delete;
    LocalFileSystemPosix& operator=(const LocalFileSystemPosix&) = delete;

    // Modes: read "rb"; write "wb"; read-write "r+b", then "w+b" when that fails (which creates
    // the file); append "ab" positioned at the end; other values above 3 "r+b" and negative ones
    // "wb". error is 0 on success, else the translated errno. flags are ignored.
    bool Open(FileEntry& entry, FilePermission mode, std::uint32_t flags) override;
    // Every transfer on a stream whose error indicator is set reports kFileErrorAccessDenied, so
    // once a transfer failed the rest of the open file's transfers fail too. A positioned
    // transfer that cannot reach its offset fails without moving any bytes.
    bool ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override;
    // False at the end of the file (with error 0 and no bytes read).
    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, const void* data,
                 std::uint64_t* written) override;
    bool Write(FileEntry& entry, std::uint64_t size, const void* data, std::uint64_t* written) override;
    // True and nothing changes when the entry is not open.
    bool Close(FileEntry& entry) override;
    // kFileCurrent and kFileEnd map to SEEK_CUR and SEEK_END; every other value to SEEK_SET.
    bool Seek(FileEntry& entry, std::int64_t offset, FileOrigin origin) override;
    std::uint64_t Tell(FileEntry& entry) override;
    // By path: an open stream is neither flushed nor moved.
    bool Truncate(FileEntry& entry, std::uint64_t size) override;
    // From stat of the path; bytes still buffered in an open stream are not counted.
    std::uint64_t Size(FileEntry& entry) override;

    // '~' at the start stands for the home folder (HOME, else the password database), joined
    // without adding or removing a separator; other relative paths join the current directory.
    core::string ToAbsolute(const char* path) override;
    // The parent folder of the path ("" for an item under the root); false without any '/'.
    bool RewritePath(FileEntry& entry, core::string& out) override;
    // After the last '/', else after the last '\\', else the whole path.
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    std::uint32_t GetFileFlags(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    // The modification time in whole seconds; the zero DateTime when stat fails.
    DateTime GetLastModified(FileEntry& entry) override;
    // Whether another holder keeps a lock on the file, or on any file under a directory. A file
    // that cannot be opened for reading counts as locked.
    bool IsLocked(FileEntry& entry) override;
    // Accepts every change and stores nothing.
    bool SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t flags) override;
    // Creates an empty file, truncating an existing one.
    bool CreateFile(FileEntry& entry) override;
    // The last level only, with mode 0755.
    bool CreateDirectory(FileEntry& entry) override;
    // Files and symbolic links are unlinked. A directory is removed with rmdir, emptied first
    // when recursive is set; a symbolic link to a directory is unlinked and never followed.
    bool Delete(FileEntry& entry, bool recursive) override;
    // realpath of the path; out is bound to the result. out is unchanged on failure.
    bool Canonicalize(FileEntry& entry, FileEntry& out) override;
    // Shared or exclusive: opens the entry read-write when it is not open (creating a missing
    // file), then flock without blocking; the open stream holds the lock. A refused lock closes
    // the stream only when this call opened it. Unlock: releases and closes; false without a
    // stream.
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    // Streams the source into the destination (both bound anew by path) through one temporary
    // buffer of at most 64 KiB. A failure leaves a partly written destination in place.
    bool CopyFile(FileEntry& source, FileEntry& destination) override;
    // rename of the absolute paths; the source's error tells why it failed (kFileErrorCrossHandler
    // across devices). The destination's error is not touched.
    bool Move(FileEntry& source, FileEntry& destination) override;
    // Appends one record per item (never "." or ".."), depth first when recursive. False when the
    // directory cannot be opened, or when an item's path would not fit a record (reported; the
    // items listed so far stay in out).
    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, void* context,
                   std::uint32_t filter) override;
    // Access and modification time become now.
    bool SetFileTime(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    // Special folders relative to the executable, and a configuration folder under HOME.
    core::string GetApplicationFolder() override;
    // The folder that holds the executable.
    core::string GetApplicationContentsFolder() override;
    // GetDataFolder joined with "Managed".
    core::string GetManagedFolder() override;
    // GetApplicationContentsFolder joined with "Data".
    core::string GetDataFolder() override;
    // GetUserDataFolder joined with "Caches", created when missing.
    core::string GetUserCacheFolder() override;
    // GetUserConfigFolder for this class.
    core::string GetUserDataFolder() override;
    // HOME joined with ".config/moxel3d", created (mode 0700, last level only) when missing;
    // empty without HOME.
    core::string GetUserConfigFolder() override;
    // The bytes available to an unprivileged user on the path's file system.
    bool GetAvailableDiskSpace(const char* path, std::uint64_t* bytes) override;

    // The user's home folder: looked up on first use (HOME, else the password database) and kept
    // once found; empty when neither gives one.
    core::string GetHomeDirectory();

private:
    bool LockOpenStream(FileEntry& entry, FileLockMode mode);

    Mutex m_HomeDirectoryMutex;
    core::string m_HomeDirectory;
};
