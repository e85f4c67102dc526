#include "Runtime/Assets/CachingManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ApplicationFolders.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"

namespace
{
CachingManager* s_CachingManager = nullptr;

Cache* NewCache(const core::string& name, const core::string& path)
{
    Cache* cache = MOXEL_NEW(Cache, kMemDefault, kMemDefault);
    cache->SetName(name);
    cache->SetPath(path);
    return cache;
}

void ReportCachingError(const core::string& message, int mode)
{
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, mode, 0, 0, 0);
}

// Whether anything of the cache layout under folder is locked by any process.
bool IsAnyVersionLocked(const core::string& folder)
{
    dynamic_array<core::string> bundles(kMemDynamicArray);
    ListSubdirectories(folder, bundles);
    for (const core::string& bundle : bundles)
    {
        dynamic_array<core::string> versions(kMemDynamicArray);
        ListSubdirectories(bundle, versions);
        for (const core::string& version : versions)
        {
            if (FileEntry(version.c_str()).IsLocked())
                return true;
        }
    }
    return false;
}
} // namespace

CachingManager* GetCachingManager()
{
    if (s_CachingManager == nullptr)
    {
        s_CachingManager = MOXEL_NEW(CachingManager, kMemDefault);
        s_CachingManager->Initialize();
    }
    return s_CachingManager;
}

CachingManager* GetCachingManagerIfCreated()
{
    return s_CachingManager;
}

void ScanCacheFolders(CacheList& list, bool startReaders)
{
    for (Cache* cache : list)
        cache->Release();
    list.clear();
    const core::string root = GetCachingRootPath(core::string(), false);
    if (root.empty() || !PathIsDirectoryCreated(root))
        return;
    dynamic_array<core::string> folders(kMemDynamicArray);
    ListSubdirectories(root, folders);
    const std::int64_t now = GetCacheTimeNow();
    for (const core::string& folder : folders)
    {
        const core::string name = GetLastPathNameComponent(folder);
        if (std::strcmp(name.c_str(), kCachingTempFolderName) == 0)
            continue;
        Cache* cache = NewCache(name, folder);
        // The expiry decides only with a cache info file that says so; the root is shared by
        // every game, so a folder without one, or with versions in use, is never deleted.
        std::int64_t expiration = now + cache->GetExpirationDelay();
        std::int64_t oldest = 0;
        const bool hasInfo = ReadCacheInfo(folder, expiration, oldest);
        cache->StartIndexing(startReaders);
        if (hasInfo && cache->GetExpirationTime() < now && !IsAnyVersionLocked(folder))
        {
            cache->Release();
            DeleteInsideCacheRoot(root, folder);
            continue;
        }
        list.push_back(cache);
    }
}

CachingManager::CachingManager()
    : m_Caches(kMemDynamicArray), m_CurrentCache(nullptr), m_DefaultCache(nullptr), m_IndexList(nullptr),
      m_CompressionEnabled(true)
{
}

CachingManager::~CachingManager()
{
    Clear();
}

void CachingManager::Initialize()
{
    InitializeWithDefaultCache(GetDefaultCacheName());
}

void CachingManager::InitializeWithDefaultCache(const core::string& defaultCacheName)
{
    Clear();
    AddDefaultCache(defaultCacheName);
    CacheList scanned(kMemDynamicArray);
    ScanCacheFolders(scanned, false);
    for (Cache* cache : scanned)
        cache->Release();
    CleanCachingTempFolder();
    m_CompressionEnabled = true;
}

void CachingManager::ReleaseIndexList()
{
    if (m_IndexList == nullptr)
        return;
    for (Cache* cache : *m_IndexList)
        cache->Release();
    MOXEL_DELETE(m_IndexList, kMemDefault);
    m_IndexList = nullptr;
}

void CachingManager::Clear()
{
    ReleaseIndexList();
    for (Cache* cache : m_Caches)
        cache->Release();
    m_Caches.clear();
    m_CurrentCache = nullptr;
    m_DefaultCache = nullptr;
}

void CachingManager::AddDefaultCache(const core::string& name)
{
    Cache* cache = NewCache(name, GetCachingRootPath(name, false));
    m_DefaultCache = cache;
    m_Caches.push_back(cache);
    cache->SetMaximumAvailableDiskSpace(INT64_MAX);
    cache->StartIndexing(true);
    m_CurrentCache = cache;
}

std::int32_t CachingManager::AddCache(const core::string& path, bool readOnly)
{
    core::string normalized(path);
    NormalizeCachePath(normalized);
    Cache* cache = NewCache(GetLastPathNameComponent(normalized), normalized);
    cache->SetReadOnly(readOnly);
    cache->SetMaximumAvailableDiskSpace(INT64_MAX);
    m_Caches.push_back(cache);
    cache->StartIndexing(true);
    return cache->GetId();
}

bool CachingManager::RemoveCacheAt(size_t index)
{
    if (index >= m_Caches.size())
        return false;
    Cache* cache = m_Caches[index];
    if (cache == m_DefaultCache)
    {
        ReportCachingError(core::string("Cannot remove the default cache."), kLogModeWarning);
        return false;
    }
    if (cache == m_CurrentCache)
        m_CurrentCache = m_DefaultCache;
    m_Caches.erase(m_Caches.begin() + index);
    cache->Release();
    return true;
}

int CachingManager::FindInList(const Cache* cache) const
{
    for (size_t i = 0; i < m_Caches.size(); ++i)
    {
        if (m_Caches[i] == cache)
            return static_cast<int>(i);
    }
    return -1;
}

void CachingManager::MoveCacheBefore(Cache* source, Cache* destination)
{
    const int from = FindInList(source);
    if (from < 0 || FindInList(destination) < 0 || source == destination)
        return;
    m_Caches.erase(m_Caches.begin() + from);
    m_Caches.insert(m_Caches.begin() + FindInList(destination), source);
}

void CachingManager::MoveCacheAfter(Cache* source, Cache* destination)
{
    const int from = FindInList(source);
    if (from < 0 || FindInList(destination) < 0 || source == destination)
        return;
    m_Caches.erase(m_Caches.begin() + from);
    m_Caches.insert(m_Caches.begin() + FindInList(destination) + 1, source);
}

Cache* CachingManager::FindCache(std::int32_t id) const
{
    const int index = GetCacheIndex(id);
    return index >= 0 ? m_Caches[static_cast<size_t>(index)] : nullptr;
}

int CachingManager::GetCacheIndex(std::int32_t id) const
{
    for (size_t i = 0; i < m_Caches.size(); ++i)
    {
        if (m_Caches[i]->GetId() == id)
            return static_cast<int>(i);
    }
    return -1;
}

Cache* CachingManager::GetCacheByPath(const core::string& path) const
{
    core::string normalized(path);
    NormalizeCachePath(normalized);
    for (Cache* cache : m_Caches)
    {
        if (StrICmp(cache->GetPath().c_str(), normalized.c_str()) == 0)
            return cache;
    }
    return nullptr;
}

bool CachingManager::SetCurrentCacheForWriting(Cache* cache)
{
    if (cache == nullptr)
        return false;
    if (cache->IsReadOnly())
    {
        ReportCachingError(FormatString("The input cache '%s' is readonly.", cache->GetPath().c_str()),
                           kLogModeError);
        return false;
    }
    m_CurrentCache = cache;
    return true;
}

bool CachingManager::IsReady() const
{
    for (Cache* cache : m_Caches)
    {
        if (!cache->IsReady())
            return false;
    }
    return true;
}

bool CachingManager::ClearAllCaches()
{
    for (Cache* cache : m_Caches)
    {
        if (!cache->ClearCache())
            return false;
    }
    ReleaseIndexList();
    return true;
}

bool CachingManager::ClearVersions(const core::string& bundleName, const Hash128& hash, bool keepOne)
{
    for (Cache* cache : m_Caches)
    {
        if (!cache->ClearVersions(bundleName, hash, keepOne))
            return false;
    }
    return true;
}

bool CachingManager::ClearCachedVersion(const core::string& bundleName, const Hash128& hash)
{
    for (Cache* cache : m_Caches)
    {
        if (!cache->ClearCachedVersion(bundleName, hash))
            return false;
    }
    return true;
}

bool CachingManager::FindCachedVersion(const core::string& url, const core::string& bundleName,
                                       const Hash128& hash, Cache*& outCache, core::string& outFolder,
                                       CacheFileNames& outNames)
{
    const core::string relative = GetCachedVersionFolderName(url, bundleName, hash);
    if (relative.empty())
        return false;
    for (Cache* cache : m_Caches)
    {
        outNames.clear();
        outFolder = AppendPathName(cache->GetPath(), relative);
        if (!outFolder.empty() && ReadVersionInfo(outFolder, nullptr, &outNames))
        {
            outCache = cache;
            return true;
        }
    }
    if (url.empty() || m_DefaultCache == nullptr || m_CurrentCache == nullptr)
        return false;
    const core::string legacy = GetLegacyCacheFolderName(url, hash);
    core::string legacyFolder;
    outNames.clear();
    if (!m_DefaultCache->ReadVersionInfoAt(legacy, legacyFolder, outNames))
        return false;
    outFolder = AppendPathName(m_CurrentCache->GetPath(), relative);
    if (!MigrateCacheFolder(legacyFolder, outFolder))
        return false;
    outCache = m_CurrentCache;
    return true;
}

bool CachingManager::IsVersionCached(const core::string& url, const core::string& bundleName,
                                     const Hash128& hash)
{
    Cache* cache = nullptr;
    core::string folder;
    CacheFileNames names(kMemDynamicArray);
    return FindCachedVersion(url, bundleName, hash, cache, folder, names);
}

bool CachingManager::MarkAsUsed(const core::string& url, const core::string& bundleName, const Hash128& hash)
{
    Cache* cache = nullptr;
    core::string folder;
    CacheFileNames names(kMemDynamicArray);
    if (!FindCachedVersion(url, bundleName, hash, cache, folder, names))
        return false;
    const std::int64_t now = GetCacheTimeNow();
    WriteVersionInfo(folder, names, now);
    cache->UpdateEntryTime(folder, now);
    return true;
}

void CachingManager::GetCachedVersions(const core::string& bundleName, dynamic_array<Hash128>& out) const
{
    const core::string bundle = GetCachedBundleFolderName(core::string(), bundleName);
    if (bundle.empty())
        return;
    dynamic_array<Hash128> found(kMemDynamicArray);
    for (Cache* cache : m_Caches)
    {
        dynamic_array<core::string> versions(kMemDynamicArray);
        ListSubdirectories(AppendPathName(cache->GetPath(), bundle), versions);
        for (const core::string& version : versions)
        {
            const char* name = FileEntry::GetLastPathComponent(version.c_str());
            found.push_back(StringToHash128(name, std::strlen(name)));
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Hash128& a, const Hash128& b)
              { return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1]; });
    Hash128* last = std::unique(found.begin(), found.end());
    for (Hash128* it = found.begin(); it != last; ++it)
        out.push_back(*it);
}

bool CachingManager::UnlockVersionFolder(const core::string& folder)
{
    for (Cache* cache : m_Caches)
    {
        if (cache->UnlockVersionFolder(folder))
            return true;
    }
    return false;
}

const CacheList& CachingManager::GetCachingIndexList()
{
    if (m_IndexList == nullptr)
    {
        m_IndexList = MOXEL_NEW(CacheList, kMemDefault, kMemDynamicArray);
        ScanCacheFolders(*m_IndexList, true);
    }
    return *m_IndexList;
}

std::int64_t CachingManager::GetSpaceFree(Cache& cache)
{
    const std::int64_t free = cache.GetMaximumAvailableDiskSpace() - cache.GetBytesUsed();
    return free < 0 ? 0 : free;
}
