#pragma once
// CachingManager: the process-wide list of asset-bundle caches. It knows the default cache (the
// game's own folder under the caching root) and the current cache for writing, answers whether and
// where a version of a bundle is cached (searching the caches in list order and moving versions of
// the older single-folder layout into place), and carries the compression setting used when
// bundles are written into a cache.
//
// Contract: GetCachingManager creates the manager on first use, from the main thread, and it lives
// for the rest of the process. The list and the cache pointers are used from the main thread only;
// each cache guards its own state. Initialize may run again (it starts with Clear).

#include <cstdint>

#include "Runtime/Assets/Cache.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/Hash128.h"

using CacheList = dynamic_array<Cache*>;

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // Releases every cache, then opens the default cache (named after the player settings),
    // deletes the expired caches under the caching root and the abandoned downloads.
    void Initialize();
    void InitializeWithDefaultCache(const core::string& defaultCacheName);
    // Releases the caches of the list and the caching index list.
    void Clear();

    std::int32_t AddCache(const core::string& path, bool readOnly);
    bool RemoveCacheAt(size_t index);
    void MoveCacheBefore(Cache* source, Cache* destination);
    void MoveCacheAfter(Cache* source, Cache* destination);
    Cache* FindCache(std::int32_t id) const;
    int GetCacheIndex(std::int32_t id) const;
    Cache* GetCacheAt(size_t index) const { return index < m_Caches.size() ? m_Caches[index] : nullptr; }
    size_t GetCacheCount() const { return m_Caches.size(); }
    Cache* GetCacheByPath(const core::string& path) const;
    // A read-only cache is refused with an error and the current cache stays.
    bool SetCurrentCacheForWriting(Cache* cache);
    Cache* GetCurrentCacheForWriting() const { return m_CurrentCache; }
    Cache* GetDefaultCache() const { return m_DefaultCache; }
    bool IsReady() const;

    bool ClearAllCaches();
    bool ClearVersions(const core::string& bundleName, const Hash128& hash, bool keepOne);
    bool ClearCachedVersion(const core::string& bundleName, const Hash128& hash);
    bool IsVersionCached(const core::string& url, const core::string& bundleName, const Hash128& hash);
    bool MarkAsUsed(const core::string& url, const core::string& bundleName, const Hash128& hash);
    // Every hash cached for the bundle in any cache, sorted by both halves and each listed once,
    // appended to out.
    void GetCachedVersions(const core::string& bundleName, dynamic_array<Hash128>& out) const;
    // Finds a cached version: the cache that holds it, its folder and its file list.
    bool FindCachedVersion(const core::string& url, const core::string& bundleName, const Hash128& hash,
                           Cache*& outCache, core::string& outFolder, CacheFileNames& outNames);
    bool UnlockVersionFolder(const core::string& folder);
    // Every cache folder found under the caching root, scanned on the first request.
    const CacheList& GetCachingIndexList();

    bool GetCompressionEnabled() const { return m_CompressionEnabled; }
    void SetCompressionEnabled(bool enabled) { m_CompressionEnabled = enabled; }

    // Space values of a cache as scripts see them.
    static std::int64_t GetSpaceFree(Cache& cache);

private:
    void AddDefaultCache(const core::string& name);
    void ReleaseIndexList();
    int FindInList(const Cache* cache) const;

    CacheList m_Caches;
    Cache* m_CurrentCache;
    Cache* m_DefaultCache;
    CacheList* m_IndexList;
    bool m_CompressionEnabled;
};

CachingManager* GetCachingManager();
// The manager when it has been created, else null (nothing is created).
CachingManager* GetCachingManagerIfCreated();

// The caches under the caching root (never "Temp"), in path order. Expired caches whose folder
// holds a valid cache info file and nothing in use are deleted instead of listed.
void ScanCacheFolders(CacheList& list, bool startReaders);
