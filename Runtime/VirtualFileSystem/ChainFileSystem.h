#pragma once
// A handler that serves paths by asking an ordered list of other handlers, its members, from the
// one added last to the one added first. It owns no files and does not own its members. The
// player puts the data archive's handler after the local handler, so the archive is asked before
// the disk.
//
// An entry bound to the chain keeps the chain as its owner for path operations; every member
// sees the path through an entry it bound itself (so a member that rewrites paths when binding,
// like the case-resolving local handler, still does so). Opening or locking a file hands the
// entry to the member that succeeded, and its reads, writes and close go there.
//
// No lock: fill the member list before the chain is published (as a default handler); after
// that any thread may use it, and the members must not change.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class ChainFileSystem : public FileSystemHandler
{
public:
    ChainFileSystem();
    ~ChainFileSystem() override = default;
    ChainFileSystem(const ChainFileSystem&) = delete;
    ChainFileSystem& operator=(const ChainFileSystem&) = delete;

    // Appends a member (null is ignored); returns the chain for chained calls.
    ChainFileSystem& Add(FileSystemHandler* handler);
    // Removes all members, then appends handler.
    ChainFileSystem& Set(FileSystemHandler* handler);
    // Removes every occurrence of handler; the others keep their order.
    void Remove(FileSystemHandler* handler);
    void Clear();
    const dynamic_array<FileSystemHandler*>& GetHandlers() const { return m_Handlers; }

    // The first member that opens the file binds the entry to itself and keeps the open file.
    bool Open(FileEntry& entry, FilePermission mode, std::uint32_t flags) override;
    // An entry still bound to the chain holds no open file: these fail (Tell gives 0)...
    bool ReadAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, void* buffer,
                std::uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, std::uint64_t size, void* buffer, std::uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, std::uint64_t offset, std::uint64_t size, const void* data,
                 std::uint64_t* written) override;
    bool Write(FileEntry& entry, std::uint64_t size, const void* data, std::uint64_t* written) override;
    // ...and closing it succeeds without effect.
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, std::int64_t offset, FileOrigin origin) override;
    std::uint64_t Tell(FileEntry& entry) override;
    bool Truncate(FileEntry& entry, std::uint64_t size) override;
    // Answered by the first member that has the path; 0 when none has it.
    std::uint64_t Size(FileEntry& entry) override;

    bool ClaimsPath(const char* path) override;
    // The first member's answer that differs from path, else a copy of path.
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    // Binds the entry to the chain itself.
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() override;
    bool RewritePath(FileEntry& entry, core::string& out) override;
    // The first non-null answer.
    const char* GetLastPathComponent(const char* path) override;
    // These four and Size are answered by the first member whose Exists is true; without one,
    // false, 0 or the zero DateTime.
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
    // The chain's own Delete with recursive set.
    bool DeleteRecursive(FileEntry& entry) override;
    bool Canonicalize(FileEntry& entry, FileEntry& out) override;
    // The member that takes the lock keeps the entry, so that unlocking reaches it.
    bool Lock(FileEntry& entry, FileLockMode mode) override;
    bool CopyFile(FileEntry& source, FileEntry& destination) override;
    bool Move(FileEntry& source, FileEntry& destination) override;
    // The first answer that is not all zero.
    FileStorageInfo GetStorageInfo(FileEntry& entry) override;
    bool ConditionalExists(FileEntry& entry, bool flag) override;
    // Every member appends to out (no duplicates are removed); true when any member succeeded.
    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, void* context,
                   std::uint32_t filter) override;
    bool SetFileTime(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

private:
    // Rebinds entry to handler (as the member would bind it) and runs the operation on it; on
    // failure the entry goes back to the chain with its path as it was.
    template <class Operation>
    bool HandOverToMember(FileEntry& entry, FileSystemHandler* handler, Operation operation);

    dynamic_array<FileSystemHandler*> m_Handlers;
};
