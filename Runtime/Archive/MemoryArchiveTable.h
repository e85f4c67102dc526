#pragma once
// MemoryArchiveTable: the archives an ArchiveFileSystemHandler serves from memory buffers. Each
// buffer becomes a file "memarchive<id>" of a private MemoryFileSystem (never mounted, so only
// this table reaches it) that an ArchiveStorageReader reads like any archive file; the reader's
// nodes are served by the handler under their plain node paths (empty node prefix and mount
// path). Buffers are known by their address: one address is mounted at most once, and
// unmounting takes the address. Ids are never reused, failed mounts included.
//
// With takeOwnership the buffer (allocated under the label File) passes to the memory file
// system, which frees it once its file is gone and no open file reads it; a buffer of size 0 is
// never taken over. Without it the caller keeps the buffer valid until the archive is unmounted
// and every file opened from it is closed. A mount that fails leaves nothing behind: its memory
// file is deleted at once (freeing a buffer it had taken over), except when the address is
// mounted already, in which case the buffer stays with the first mount and is not taken over.
//
// Any thread may call it; one lock guards the table. Lock order: this table's lock, then the
// handler's, then a reader's. The table belongs to one handler and goes away with it: the handler
// calls UnmountAll before it destroys its own node tables.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"

class ArchiveFileSystemHandler;
class ArchiveStorageReader;
class MemoryFileSystem;

class MemoryArchiveTable
{
public:
    explicit MemoryArchiveTable(ArchiveFileSystemHandler& handler);
    // Releases the readers still mounted and destroys the memory file system (which frees the
    // buffers it owns).
    ~MemoryArchiveTable();
    MemoryArchiveTable(const MemoryArchiveTable&) = delete;
    MemoryArchiveTable& operator=(const MemoryArchiveTable&) = delete;

    // Serves the archive held in data[0..size). False when it is not a readable archive (the
    // reader has reported why) or the address is mounted already.
    bool Mount(const void* data, size_t size, bool takeOwnership);
    // False when the address is not mounted. Files still open keep their reader alive.
    bool Unmount(const void* data);
    // Unmounts every buffer.
    void UnmountAll();

    // The name of the memory file of an id: "memarchive<id>".
    static core::string GetFileName(std::uint32_t id);
    // The private memory file system (null before the first mount), for inspection.
    MemoryFileSystem* GetMemoryFileSystem();

private:
    struct Mounted
    {
        std::uint32_t id;
        ArchiveStorageReader* reader; // one reference owned; null while the mount is in progress
    };
    // Ordered by the address as an unsigned number.
    struct AddressLess
    {
        bool operator()(const void* a, const void* b) const
        {
            return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
        }
    };
    using Table = std::map<const void*, Mounted, AddressLess,
                           stl_allocator<std::pair<const void* const, Mounted>, kMemNewDelete>>;

    void DeleteMemoryFile(std::uint32_t id);
    // With m_Lock held.
    void UnmountEntry(Table::iterator it);

    ArchiveFileSystemHandler& m_Handler;
    Mutex m_Lock;
    Table m_Table;
    MemoryFileSystem* m_MemoryFileSystem;
    std::uint32_t m_NextId;
};
