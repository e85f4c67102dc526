#pragma once
// MemoryFileSystem: a file-system handler whose files and folders live only in memory. It serves
// the paths that contain its prefix ("mem:/" for the file system's instance; an empty prefix for
// private instances that are never mounted). The part of a path after the prefix, without the
// slashes that follow it and one trailing slash, names a node, ignoring ASCII letter case:
// mem:/Dir/File.TXT and mem://dir/file.txt/ are one node. A file's contents are a shared
// MemoryData store; an open file is a MemoryDataStream over it kept in the entry's nativeHandle,
// so reading and writing an open file never touch the handler's own structures.
//
// Folders are plain nodes without contents; a file may exist without nodes for its parents, and
// what lies in a folder is decided by key prefix alone. One writer at a time: a file open for
// writing refuses further opens; readers opened before a writer keep reading. CopyFile shares
// the source's store until either file is opened for writing, which takes a private copy first.
//
// Any thread may call it: one recursive mutex guards the nodes; reads and writes of open files go
// to their streams and the stores lock themselves. The handler may wait for a store's lock while
// it holds its mutex, so a view from MapFile (which holds its store's lock) is given back with
// UnmapFile, which does not take the mutex; between the two the mapping thread calls nothing
// else of this handler.

#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/DateTime.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryData.h"

// One file or folder of a MemoryFileSystem.
struct MemoryFileNode
{
    static constexpr std::int32_t kClosed = 8;
    static constexpr std::int32_t kOpenForReading = 1;
    static constexpr std::int32_t kOpenForWriting = 2;

    MemoryData* data = nullptr; // one reference owned; null for a folder
    DateTime lastModified;      // never set except carried over by Move
    std::int32_t openState = kClosed;
    std::uint32_t flags = 0;
    bool shared = false; // the store is shared with another node since a CopyFile
    core::string name;   // the relative path as created when its letter case differs from the key
};

class MemoryFileSystem : public FileSystemHandler
{
public:
    // One trailing '/' of prefix is dropped ("mem:/" is kept as "mem:"). The root folder exists.
    explicit MemoryFileSystem(const char* prefix);
    ~MemoryFileSystem() override;
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    // Writing modes create a missing file; kFileWrite empties it, kFileAppend puts the position at
    // the end. A folder opens for reading only, as an empty stream. False without an error code
    // when the file is missing (for reading), a folder (for writing) or open for writing.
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

    // The prefix occurs anywhere in the path.
    bool ClaimsPath(const char* path) override;
    // The prefix joined with the path, also when the path already has it.
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() override;
    // The parent's path; true when a node of the parent's key exists (the root counts).
    bool RewritePath(FileEntry& entry, core::string& out) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    // 1 when the attribute bit of value 4 is set, else 0.
    std::uint32_t GetFileFlags(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    DateTime GetLastModified(FileEntry& entry) override;
    // A file open for writing.
    bool IsLocked(FileEntry& entry) override;
    bool GetLocationInfo(FileEntry& entry, FileLocationInfo& out) override;
    bool SetFileFlags(FileEntry& entry, std::uint32_t mask, std::uint32_t flags) override;
    // Both create only the node named (no parents) and refuse an existing one.
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    // Refuses the root; a folder with children only when recursive. Open streams keep working on
    // their stores.
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override;
    bool Canonicalize(FileEntry& entry, FileEntry& out) override;
    // Files of this handler cannot be locked.
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    // Copy-on-write: the destination shares the source's store. The source must be a file that
    // is not open for writing.
    bool CopyFile(FileEntry& source, FileEntry& destination) override;
    // Renames a file or a folder with everything under it. Refused onto an existing folder, onto
    // itself, into its own subtree, or when a file involved is open for writing.
    bool Move(FileEntry& source, FileEntry& destination) override;
    bool ConditionalExists(FileEntry& entry, bool flag) override;
    // Lists in plain key order (a file dir/a.txt sorts between the folder dir/a and its
    // contents). Paths carry the prefix when the listed path does. Only the "visible" kind bits
    // and the name bits of the filter act (nothing here counts as hidden). Fails for a path that
    // names no node, and (reported) when a listed path would be longer than a path can be.
    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, void* context,
                   std::uint32_t filter) override;
    // The modification time is never changed.
    bool SetFileTime(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    // Makes name a file over size bytes at bytes, borrowed or (takeOwnership; allocated under the
    // label File) adopted, replacing its previous contents.
    bool AddFile(const char* name, void* bytes, std::uint64_t size, bool takeOwnership);
    // Maps the whole file (see MemoryData::Map); every success needs an UnmapFile with the same
    // path and pointer, on the same thread. The store stays alive until then.
    bool MapFile(const char* path, void** outPointer, std::uint64_t* outSize);
    // False when path and pointer are not a mapping of this handler.
    bool UnmapFile(const char* path, void* pointer);
    // References held of the file's store; 0 for a folder or a missing node.
    std::int32_t GetDataRefCount(const char* path);
    // Nothing but the root is left.
    bool HasOnlyRoot();

private:
    using NodeMap = std::map<core::string, MemoryFileNode*, std::less<>,
                             stl_allocator<std::pair<const core::string, MemoryFileNode*>, kMemFile>>;

    // The part of path after the prefix without the slashes that follow it and one trailing '/'.
    core::string RelativePart(const char* path) const;
    core::string NormalizeKey(const char* path) const;
    MemoryFileNode* FindNode(const char* path);
    MemoryFileNode* FindOrCreateNode(const char* path, bool asFolder);
    void DestroyNode(MemoryFileNode* node);
    bool CollectMoveSources(const core::string& sourceKey, MemoryFileNode* source, const char* destination,
                            dynamic_array<core::string>& keys, dynamic_array<core::string>& newPaths);

    struct Mapping
    {
        core::string key;
        void* view;
        MemoryData* store; // one reference held until unmapped
    };

    NodeMap m_Nodes;
    Mutex m_Mutex;
    core::string m_Prefix;
    // Guards m_Mappings only; nothing else is locked while it is held.
    Mutex m_MappingMutex;
    dynamic_array<Mapping> m_Mappings;
};
