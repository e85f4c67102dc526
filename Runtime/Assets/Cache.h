#pragma once
// Cache: one asset-bundle cache folder. It keeps an index of the cached versions (bundle/hash
// folders) ordered by when they were last used, the bytes they occupy, the versions this process
// holds in use (each with a locked "__lock" file) and the cache's expiry. The index is read from
// the disk by the cache's own "ReadCacheIndex" thread after StartIndexing; room is made by
// deleting the least recently used versions that nobody uses.
//
// Contract: made with MOXEL_NEW under kMemDefault (one reference), shared with Retain and freed by
// the last Release, on whichever thread drops it. The index, bytes used and the lock table are
// guarded by the cache's recursive mutex; every operation below may be called from any thread.
// Deletes only ever touch the cache layout inside the cache's folder.

#include <atomic>
#include <cstdint>
#include <map>
#include <set>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Assets/CacheFolders.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Hash128.h"

class FileEntry;

struct CacheIndexEntry
{
    core::string path; // the version folder's full path
    std::uint64_t size;
    std::int64_t time; // last used, seconds since the epoch
};

class Cache
{
public:
    // Seconds a version nobody uses, and the cache as a whole, stays on disk (150 days).
    static constexpr std::int32_t kMaxExpirationDelay = 12960000;
    static constexpr std::int64_t kInitialExpirationTime = 2147483647;

    explicit Cache(MemLabelIdentifier label);
    // Only the last Release destroys a cache.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last one destroys the cache.
    void Release();

    // Sets the expiration time (now + delay, or the stored one) and, with readIndex, starts the
    // reader thread over an emptied index; otherwise the cache is ready at once.
    bool StartIndexing(bool readIndex);
    // Indexes one version folder, or deletes it when its last use lies beyond the expiration
    // delay and nobody holds it.
    void AddFolderToIndex(const core::string& folder, std::uint64_t size);
    // The entry with exactly that path (the first) is indexed again at time; no entry, no change.
    void UpdateEntryTime(const core::string& folder, std::int64_t time);

    // Marks a version as in use: creates and locks its "__lock". Locking twice needs one unlock.
    void LockVersionFolder(const core::string& folder);
    // False when this cache does not hold the folder.
    bool UnlockVersionFolder(const core::string& folder);

    // Room under the byte limit, capped by the free space of the disk of the caching root.
    std::uint64_t GetSpaceFreeForWriting();
    // Evicts until the room reaches needed; false when it cannot.
    bool FreeSpace(std::uint64_t needed);
    // Evicts until the room under the byte limit alone reaches needed.
    bool FreeSpaceWithinLimit(std::int64_t needed);

    // Deletes every cached version and the cache info file when nothing in the cache is in use.
    // Files that are not part of the cache layout stay where they are.
    bool ClearCache();
    // Deletes all versions of a bundle, or all but the one of hash keep when keepOne is set.
    bool ClearVersions(const core::string& bundleName, const Hash128& keep, bool keepOne);
    bool ClearCachedVersion(const core::string& bundleName, const Hash128& hash);

    // Stores the delay (capped with an error) and rewrites the cache info file. A delay of zero or
    // less is refused with an error and the old one kept.
    void SetExpirationDelay(std::int32_t seconds);
    // Writes the cache info file; with refresh the expiration time becomes now + delay first.
    void WriteCacheInfo(bool refresh);

    // The cache path joined with name; with create the cache folder is made sure to exist (empty
    // when it cannot be).
    core::string GetFolderPath(const core::string& name, bool create) const;
    bool ReadVersionInfoAt(const core::string& name, core::string& outPath, CacheFileNames& names) const;

    std::int32_t GetId() const { return m_Id; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetPath() const { return m_Path; }
    bool IsReadOnly() const { return m_ReadOnly; }
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    std::int64_t GetBytesUsed();
    std::int64_t GetMaximumAvailableDiskSpace() const { return m_MaximumAvailableDiskSpace.load(); }
    void SetMaximumAvailableDiskSpace(std::int64_t bytes) { m_MaximumAvailableDiskSpace.store(bytes); }
    std::int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    std::int64_t GetExpirationTime() const { return m_ExpirationTime; }
    void SetExpirationTime(std::int64_t time) { m_ExpirationTime = time; }

    // Set by the creator before StartIndexing.
    void SetName(const core::string& name) { m_Name = name; }
    void SetPath(const core::string& path) { m_Path = path; }
    void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }
    void SetReady(bool ready) { m_Ready.store(ready, std::memory_order_release); }

    // Copies of the index in eviction order, for inspection.
    dynamic_array<CacheIndexEntry> GetIndexSnapshot();
    bool IsFolderLockedHere(const core::string& folder);

private:
    struct EntryTimeLess
    {
        bool operator()(const CacheIndexEntry& a, const CacheIndexEntry& b) const { return a.time < b.time; }
    };
    using Index = std::multiset<CacheIndexEntry, EntryTimeLess, stl_allocator<CacheIndexEntry, kMemSTL>>;
    using LockTable = std::map<core::string, FileEntry*, std::less<core::string>,
                               stl_allocator<std::pair<const core::string, FileEntry*>, kMemSTL>>;

    static void* ReadCacheIndexThreadEntry(void* userData);
    void ReadIndex();
    // The eviction rule for one entry: true when its folder was deleted (and the entry removed).
    bool TryEvict(Index::iterator& entry, std::uint64_t* evictedSize);
    Index::iterator FindEntry(const core::string& folder);
    void RemoveEntry(const core::string& folder);
    bool IsInUse(const core::string& folder);
    void ReleaseLockEntry(LockTable::iterator entry);
    // Deletes one version folder of this cache, never anything outside it.
    bool DeleteVersionFolder(const core::string& folder);

    MemLabelIdentifier m_Label;
    std::atomic<std::int32_t> m_RefCount;
    std::int32_t m_Id;
    bool m_ReadOnly;
    core::string m_Name;
    core::string m_Path;
    std::int64_t m_ExpirationTime;
    std::int64_t m_BytesUsed;
    // Set by scripts while downloads of other threads make room.
    std::atomic<std::int64_t> m_MaximumAvailableDiskSpace;
    std::int32_t m_ExpirationDelay;
    Thread m_Thread;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready;
    Index m_Index;
    LockTable m_LockTable;
};
