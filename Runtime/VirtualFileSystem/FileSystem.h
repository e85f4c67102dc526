#pragma once
// The process-wide virtual file system: the local handler, the in-memory handler and the list of
// handlers mounted at run time. A path is served by the most recently mounted handler that claims
// it, else by the default handler: the local handler, or, once the player data archive is
// installed, the chain that asks the archive before the local handler. Mounted handlers are not
// owned: whoever mounts one keeps it alive until it is unmounted and every entry bound to it is
// released.
//
// Any thread may use it. The mount list is guarded by a reader-writer lock held only while the
// list is searched or changed; handler calls run outside it. The current directory and the
// application folder are process-wide texts written during start-up and shutdown only.
//
// Start-up calls CreateFileSystem before the registered initialisers run; shutdown calls
// DestroyFileSystem after the registered clean-ups, then SetCurrentDirectory("").

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/ReadWriteLock.h"

class FileSystem
{
public:
    // Takes ownership of both handlers, which must have been created with MOXEL_NEW under label
    // (localHandler is required);
    // they are destroyed with the file system. memoryFileSystem may be null (then acquiring it
    // mounts nothing). Nothing is mounted at first.
    FileSystem(MemLabelIdentifier label, LocalFileSystemHandler* localHandler,
               FileSystemHandler* memoryFileSystem);
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Appends handler to the mount list; false for null or for a handler already mounted.
    bool Mount(FileSystemHandler* handler);
    // Removes handler, keeping the order of the others; false when it is not mounted.
    bool Unmount(FileSystemHandler* handler);
    // Reference-counted mounting of the in-memory handler: the first acquire (count not above 0)
    // mounts it, the release that takes the count from 1 to 0 unmounts it.
    FileSystemHandler* AcquireMemoryFileSystem();
    void ReleaseMemoryFileSystem();

    // The handler that serves path: the newest mounted one that claims it, else the default.
    FileSystemHandler* FindHandler(const char* path);

    // Lists a directory through the handler that serves it, appending to out. False when the
    // handler fails or the path is too long.
    bool Enumerate(const char* path, dynamic_array<DirectoryEntry>& out, bool recursive,
                   std::uint32_t filter);
    bool EnumerateShallow(const char* path, dynamic_array<DirectoryEntry>& out, std::uint32_t filter);

    // The path unchanged when a mounted handler calls it absolute; else the local handler's form.
    core::string ToAbsolute(const char* path);
    bool IsAbsolute(const char* path);

    // Deletes through the owner of a temporary entry; false when no handler serves the path.
    bool Delete(const char* path, bool recursive);
    bool DeleteRecursive(const char* path);
    // Creates every level of a directory path, ignoring levels that fail (they usually exist).
    // Returns true: callers that need to know ask FileEntry::IsExistingDirectory.
    bool CreateDirectoryRecursive(const char* path);

    // Installs the player data archive: when none is installed yet, takes ownership of
    // archiveHandler and chain (made with MOXEL_NEW under the file system's label; the chain asks
    // the archive before the local handler) and makes the chain the default handler, under the
    // write lock, so a concurrent lookup sees the old default or the complete chain. Handlers
    // mounted before or after still come first. False, taking nothing, when one is installed
    // already. Both are destroyed with the file system.
    bool InstallDataArchive(FileSystemHandler* archiveHandler, FileSystemHandler* chain);
    // The installed data archive's handler, else null.
    FileSystemHandler* GetDataArchiveHandler() const { return m_DataArchiveHandler; }

    LocalFileSystemHandler* GetLocalHandler() const { return m_LocalHandler; }
    FileSystemHandler* GetDefaultHandler() const { return m_DefaultHandler.load(std::memory_order_acquire); }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    // The process-wide current directory (empty until set). Setting returns the previous value.
    // A path longer than kFileMaxPathLength is reported and not stored.
    static core::string GetCurrentDirectory();
    static core::string SetCurrentDirectory(const char* path);
    static core::string SetCurrentDirectory(const core::string& path)
    {
        return SetCurrentDirectory(path.c_str());
    }
    // The application folder the local handler reports; same length rule.
    static void SetApplicationFolder(const char* path);
    static core::string GetStoredApplicationFolder();

    // Special folders: forwards to the local handler (mounted handlers are not asked).
    core::string GetApplicationFolder();
    core::string GetApplicationContentsFolder();
    core::string GetManagedFolder();
    core::string GetDataFolder();
    core::string GetApplicationFolderCopy();
    core::string GetUserCacheFolder();
    core::string GetUserDataFolder();
    core::string GetUserConfigFolder();
    core::string GetExtraFolder();
    std::uint64_t ExtraQuery();
    bool GetAvailableDiskSpace(const char* path, std::uint64_t* bytes);

private:
    MemLabelIdentifier m_Label;
    std::atomic<FileSystemHandler*> m_DefaultHandler;
    LocalFileSystemHandler* m_LocalHandler;
    FileSystemHandler* m_DataArchiveHandler;
    FileSystemHandler* m_DataArchiveChain;
    FileSystemHandler* m_MemoryFileSystem;
    dynamic_array<FileSystemHandler*> m_Mounted;
    ReadWriteLock m_Lock;
    Mutex m_MemoryLock;
    std::int32_t m_MemoryRefCount;
};

// Creates the process-wide file system with the label File, taking ownership of the handlers as
// the constructor does. Returns null, reports an error and takes nothing when one exists already
// or localHandler is null.
FileSystem* CreateFileSystem(LocalFileSystemHandler* localHandler, FileSystemHandler* memoryFileSystem);
// Destroys the process-wide file system; nothing when there is none.
void DestroyFileSystem();
// The process-wide file system, or null outside CreateFileSystem..DestroyFileSystem.
FileSystem* GetFileSystem();
bool HasFileSystem();
