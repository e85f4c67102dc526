#pragma once
// The interface of every back end of the virtual file system. FileIOHandler holds the file
// operations only, so an object that can just read and write an already-named file can stand in
// an entry's `io`; FileSystemHandler adds the path operations; LocalFileSystemHandler is the base
// of the operating system's handler and adds the special-folder queries.
//
// Contract with the file system:
// - ClaimsPath and IsAbsolute run under the file system's read lock: they must not mount,
//   unmount or call anything else that takes its write lock.
// - BindEntry runs once per binding and ReleaseEntry once when the entry is reassigned or
//   destroyed, both outside the file system's lock; handlers guard their own state.
// - Close on an entry without a native handle changes nothing (an accessor closes again when it
//   is destroyed).
// - Path operations go to an entry's `owner`, file operations to its `io`; they may differ.
// Operations the base class calls "unsupported" set the entry's error to kFileErrorNotSupported
// and return false, 0 or the zero DateTime.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/DateTime.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

// One item listed by Enumerate.
struct DirectoryEntry
{
    // The listed directory, a '/' unless it already ends with one, and the item's name.
    char path[kFilePathBufferSize];
    DateTime lastModified;
    bool isDirectory;
    bool isSymLink;
    bool isHidden; // the name starts with '.'
};

// Whether the filter bits exclude an item with this name (the last path component).
bool IsExcludedByEnumerateFilter(const char* name, bool isDirectory, std::uint32_t filter);

class FileIOHandler
{
public:
    virtual ~FileIOHandler() = default;

    // Opens the entry's file and keeps the open file in entry.nativeHandle.
    virtual bool Open(FileEntry& entry, FilePermission mode, std::uint32_t flags) = 0;
    virtual bool ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, void* buffer,
                        std::uint64_t* bytesRead) = 0;
    virtual bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, const void* data,
                         std::uint64_t* written) = 0;
    virtual bool Write(FileEntry& entry, std::uint64_t size, const void* data, std::uint64_t* written) = 0;
    // Closes the open file and clears nativeHandle; an entry without one is left unchanged.
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, std::int64_t offset, FileOrigin origin) = 0;
    virtual std::uint64_t Tell(FileEntry& entry) = 0;
    virtual bool Truncate(FileEntry& entry, std::uint64_t size) = 0;
    // The file's length; the file need not be open.
    virtual std::uint64_t Size(FileEntry& entry) = 0;
};

class FileSystemHandler : public FileIOHandler
{
public:
    // Whether this handler serves the path.
    virtual bool ClaimsPath(const char* path) = 0;
    virtual core::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;
    // Sets entry.owner and entry.io (normally both to this handler) and any per-entry state.
    virtual void BindEntry(FileEntry& entry) = 0;
    virtual void ReleaseEntry(FileEntry& entry) = 0;
    // A short name of the handler; "" by default.
    virtual const char* GetName();
    // The path of the folder that holds the item; false (the default) when there is none.
    virtual bool RewritePath(FileEntry& entry, core::string& out);
    // A pointer into path; null by default.
    virtual const char* GetLastPathComponent(const char* path);
    virtual bool IsDirectory(FileEntry& entry) = 0;
    virtual std::uint32_t GetFileFlags(FileEntry& entry);
    virtual bool IsSymLink(FileEntry& entry);
    virtual DateTime GetLastModified(FileEntry& entry);
    // Another process holds a lock on the file, or on any file under a directory.
    virtual bool IsLocked(FileEntry& entry);
    // The defaults of these three return false and leave the error untouched.
    virtual bool GetLocationInfo(FileEntry& entry, FileLocationInfo& out);
    virtual bool SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t flags);
    virtual bool CreateFile(FileEntry& entry);
    virtual bool CreateDirectory(FileEntry& entry) = 0;
    // Deletes a file, or a directory (with its contents when recursive).
    virtual bool Delete(FileEntry& entry, bool recursive) = 0;
    // Delete with recursive set, by default.
    virtual bool DeleteRecursive(FileEntry& entry);
    // Binds out to the canonical form of the path.
    virtual bool Canonicalize(FileEntry& entry, FileEntry& out);
    virtual bool Lock(FileEntry& entry, FileLockMode mode);
    // Both entries are bound to this handler.
    virtual bool CopyFile(FileEntry& source, FileEntry& destination);
    virtual bool Move(FileEntry& source, FileEntry& destination);
    // All four values 0 by default.
    virtual FileStorageInfo GetStorageInfo(FileEntry& entry);
    virtual bool ConditionalExists(FileEntry& entry, bool flag);
    // Appends the directory's items to out; when recursive, each directory's record is followed
    // by its descendants (depth first). context is handed down unchanged to recursive calls.
    virtual bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive,
                           void* context, std::uint32_t filter) = 0;
    // Sets the modification time to now.
    virtual bool SetFileTime(FileEntry& entry);
    virtual bool Exists(FileEntry& entry) = 0;
    virtual bool UnsupportedOperation(FileEntry& entry);
};

// Base of the operating system's handler: claims every path, treats paths starting with '/' as
// absolute and joins relative ones to the file system's current directory.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    bool ClaimsPath(const char* path) override;
    // A copy (label String) of an absolute path; otherwise the current directory joined with it.
    core::string ToAbsolute(const char* path) override;
    // Not null and starting with '/'.
    bool IsAbsolute(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() override;
    // False when flag is set, otherwise Exists.
    bool ConditionalExists(FileEntry& entry, bool flag) override;

    // Special folders; every string has the label String. The defaults give the empty string,
    // 0 or false as noted.
    virtual core::string GetApplicationFolder() = 0;
    virtual core::string GetApplicationContentsFolder() = 0;
    virtual core::string GetManagedFolder();
    virtual core::string GetDataFolder();
    // GetApplicationFolder by default.
    virtual core::string GetApplicationFolderCopy();
    virtual core::string GetUserCacheFolder();
    virtual core::string GetUserDataFolder();
    virtual core::string GetUserConfigFolder();
    virtual core::string GetExtraFolder();
    virtual std::uint64_t ExtraQuery();
    virtual bool GetAvailableDiskSpace(const char* path, std::uint64_t* bytes);
    // The text of the handler's last failure, for messages; empty by default.
    virtual core::string GetLastErrorText();
};
