#pragma once
// The handler ("Archive") that serves the nodes of any number of mounted archives as read-only
// files by path and lists them as directories. Every byte comes from an ArchiveStorageReader;
// an open file is an ArchiveNodeStream over one node of one reader. It is never mounted in the
// file system itself: its owner (the archive file system, or the chain of the player data
// archive) hands it the entries of the paths it serves.
//
// A node is served under its key: the reader's node prefix followed by the node's path. A path
// is looked up by its part after the handler's prefix (or after the mount path of an archive),
// matched only at a '/' boundary, without one leading '/'. When several archives give the same
// key, the one mounted last serves it; removing an archive takes away only its own nodes, so an
// earlier archive's node of that key is served again, and an archive added twice stays served
// until it has been removed twice.
//
// Keys that are not plain relative paths (empty, absolute, with "." or ".." components or
// backslashes) are reported and not served, so no listed or opened path leaves the archive.
//
// Any thread may call any operation: one recursive lock guards the tables; reads through an open
// stream do not take it. Lock order: this handler's lock before a reader's locks.

#include <cstdint>
#include <map>

#include "Runtime/Archive/ArchivePathTable.h"
#include "Runtime/Archive/MemoryArchiveTable.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class ArchiveStorageReader;
struct ArchiveNode;

class ArchiveFileSystemHandler : public FileSystemHandler
{
public:
    // prefix: the paths this handler serves (one trailing '/' is dropped: "archive:/" is kept as
    // "archive:"). May be empty, then every path is relative to the archives' mount paths.
    explicit ArchiveFileSystemHandler(const char* prefix);
    ~ArchiveFileSystemHandler() override;
    ArchiveFileSystemHandler(const ArchiveFileSystemHandler&) = delete;
    ArchiveFileSystemHandler& operator=(const ArchiveFileSystemHandler&) = delete;

    // Opens the archive file at path and serves its nodes, each key being nodePrefix (null for
    // none) and the node path. The archive's mount path becomes the folder of the file. False
    // when the archive cannot be read (the reader has reported why) or the same path string is
    // mounted already. The handler owns one reference of the reader until UnmountArchiveFile.
    bool MountArchiveFile(const char* path, const char* nodePrefix);
    // The same for an archive file whose entry the caller bound already (the mount key is its
    // path). The player data archive is opened from the disk this way, so reading it never asks
    // the chain it serves in.
    bool MountArchiveFile(const FileEntry& file, const char* nodePrefix);
    // Undoes MountArchiveFile for exactly that path string; false when it is not mounted.
    // Streams still open keep the reader alive until they close.
    bool UnmountArchiveFile(const char* path);
    // Serves the nodes of a reader the caller opened and keeps; the caller sets its node prefix
    // and mount path first, keeps both unchanged and calls RemoveArchive before releasing it.
    // Adding a reader twice lists it twice. Always true.
    bool AddArchive(ArchiveStorageReader* reader);
    // Stops serving one listing of the reader; the reader itself is not touched. Always true.
    bool RemoveArchive(ArchiveStorageReader* reader);
    bool HasArchives();
    // Serves the archive held in data[0..size) under its plain node paths; see MemoryArchiveTable
    // for ownership. False when it is not a readable archive or the address is mounted already.
    bool MountMemoryArchive(const void* data, size_t size, bool takeOwnership);
    // False when the address is not mounted.
    bool UnmountMemoryArchive(const void* data);

    const core::string& GetPrefix() const { return m_Prefix; }

    // The path after the prefix or the first mount path that begins it (else the whole path),
    // without one leading '/': a pointer into path.
    const char* GetRelativePath(const char* path);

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

    bool ClaimsPath(const char* path) override;
    // The prefix and path joined with one '/'.
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() override;
    // The path without its last component; true when a node has that key.
    bool RewritePath(FileEntry& entry, core::string& out) override;
    // The path itself.
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    std::uint32_t GetFileFlags(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    DateTime GetLastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool GetLocationInfo(FileEntry& entry, FileLocationInfo& out) override;
    bool SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t flags) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool Canonicalize(FileEntry& entry, FileEntry& out) override;
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    bool CopyFile(FileEntry& source, FileEntry& destination) override;
    FileStorageInfo GetStorageInfo(FileEntry& entry) override;
    bool ConditionalExists(FileEntry& entry, bool flag) override;
    // Lists the nodes under the entry's folder in key order (all depths when recursive); the
    // folder must be a node itself unless it is the root. Items are never hidden.
    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, void* context,
                   std::uint32_t filter) override;
    bool SetFileTime(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

private:
    struct NodeRef
    {
        ArchiveStorageReader* reader;
        const ArchiveNode* node;
    };

    // Keys compare byte by byte as unsigned characters; a prefix sorts before its extensions.
    struct KeyLess
    {
        bool operator()(const core::string& a, const core::string& b) const;
    };

    // Every archive that gives a key, in mount order; the last one serves it.
    using NodeStack = dynamic_array<NodeRef>;
    using NodeTable = std::map<core::string, NodeStack, KeyLess,
                               stl_allocator<std::pair<const core::string, NodeStack>, kMemFile>>;

    bool MountReader(ArchiveStorageReader* reader, const char* key, const char* nodePrefix);
    // Both with m_Lock held.
    void AddArchiveNodes(ArchiveStorageReader* reader);
    void RemoveArchiveNodes(ArchiveStorageReader* reader);
    // The node serving the path, with m_Lock held; false when there is none.
    bool LookupNode(const char* path, NodeRef& found);
    bool MatchesPrefix(const char* path, const core::string& prefix) const;

    core::string m_Prefix;
    dynamic_array<ArchiveStorageReader*> m_Archives;
    ArchivePathTable<ArchiveStorageReader*> m_ArchiveTable;
    Mutex m_Lock;
    NodeTable m_NodeTable;
    // Declared last so it is destroyed first, while the tables its readers leave still exist.
    MemoryArchiveTable m_MemoryArchives{*this};
};
