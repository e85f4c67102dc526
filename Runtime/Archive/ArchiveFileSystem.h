#pragma once
// The one process-wide handler of paths that begin with "archive:/" (the files of asset bundles
// and of archive files mounted by path). It serves no bytes itself: binding a path hands the
// entry to the handler that really serves it, either the archive handler this object owns, or,
// for a redirected path, whatever serves the redirect's target. It is mounted in the file system
// only while it has an archive or a redirect to serve.
//
// Callers that mount a reader keep it and call RemoveArchive before releasing it. Redirects may
// lead to further redirects; a chain deeper than kMaxRedirectDepth (or a cycle) is reported and
// the entry stays unbound. Any thread may bind entries while others mount, remove or redirect:
// a reader-writer lock guards the redirect table and the archive handler's creation.
//
// GetArchiveFileSystem creates the instance on first use (safe from any thread); the runtime's
// clean-up destroys it, before the file system goes.

#include <cstdint>

#include "Runtime/Archive/ArchivePathTable.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/ReadWriteLock.h"

class ArchiveFileSystemHandler;
class ArchiveStorageReader;

class ArchiveFileSystem : public FileSystemHandler
{
public:
    static constexpr int kMaxRedirectDepth = 8;

    explicit ArchiveFileSystem(const char* prefix);
    ~ArchiveFileSystem() override;
    ArchiveFileSystem(const ArchiveFileSystem&) = delete;
    ArchiveFileSystem& operator=(const ArchiveFileSystem&) = delete;

    // Serves the nodes of a reader the caller opened and keeps (node prefix set, mount path
    // empty). Always true.
    bool MountArchive(ArchiveStorageReader* reader);
    // Stops serving one mount of the reader; unmounts this handler when nothing is left.
    void RemoveArchive(ArchiveStorageReader* reader);
    // Opens the archive file at path and serves its nodes; false when it cannot be read or the
    // path is mounted already.
    bool MountArchiveFile(const core::string& path);
    void UnmountArchiveFile(const core::string& path);
    // From now on path (with or without the prefix) is served as target. False, with an error
    // report, for a path whose relative part is empty or "<>", or a target longer than a path.
    bool AddRedirect(const core::string& path, const core::string& target);
    void RemoveRedirect(const core::string& path);

    void EnsureMounted();
    // Unmounts when mounted, without redirects, and the archive handler holds no archive.
    void UnmountIfIdle();
    // Points after the prefix and any '/' that follow it; path itself when it lacks the prefix.
    const char* GetRelativePath(const char* path) const;

    bool IsMounted() const { return m_Mounted; }
    // Null until the first archive is mounted.
    ArchiveFileSystemHandler* GetArchiveHandler();

    // File operations: an entry bound through this handler is always bound to another handler.
    bool Open(FileEntry& entry, FilePermission mode, std::uint32_t flags) override;
    bool ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, const void* data,
                 std::uint64_t* written) override;
    bool Write(FileEntry& entry, std::uint64_t size, const void* data, std::uint64_t* written) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, std::int64_t offset, FileOrigin origin) override;
    std::uint64_t Tell(FileEntry& entry) override;
    bool Truncate(FileEntry& entry, std::uint64_t size) override;
    std::uint64_t Size(FileEntry& entry) override;

    // Paths whose first bytes are the prefix (case-sensitive).
    bool ClaimsPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    // Follows redirects, then binds to the archive handler (or, before any archive was mounted,
    // to the local handler).
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() override;
    bool IsDirectory(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, void* context,
                   std::uint32_t filter) override;
    bool Exists(FileEntry& entry) override;

private:
    // Creates the archive handler when missing; with the write lock held.
    ArchiveFileSystemHandler* CreateArchiveHandlerLocked();
    void EnsureMountedLocked();
    void UnmountIfIdleLocked();
    bool HasRedirectsLocked() const { return m_Redirects.size() != 0; }
    // Binds the entry, whose path is not redirected, to the archive handler or the local one.
    void BindUnredirected(FileEntry& entry);

    ReadWriteLock m_Lock;
    ArchivePathTable<core::string> m_Redirects;
    ArchiveFileSystemHandler* m_ArchiveHandler;
    core::string m_Prefix;
    bool m_Mounted;
};

// The process-wide instance, created with the prefix "archive:/" on first use.
ArchiveFileSystem* GetArchiveFileSystem();
