#include "Runtime/Assets/AssetBundleCachedLoader.h"

#include "Runtime/Assets/CachingManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Deletes a version folder found damaged; folder is cachePath joined with relative.
void DeleteDamagedVersion(const core::string& folder, const core::string& relative)
{
    if (folder.size() <= relative.size() + 1 || !PathIsDirectoryCreated(folder))
        return;
    const core::string cachePath = folder.substr(0, folder.size() - relative.size() - 1);
    DeleteInsideCacheRoot(cachePath, folder);
}
} // namespace

AssetBundleCachedLoader::AssetBundleCachedLoader(MemLabelIdentifier label, const core::string& name)
    : AssetBundleStreamLoader(label), m_CacheName(), m_Hash(), m_SourceName(kMemString)
{
    m_BundleName = name;
    SetConvertOnOwnThread(true);
}

bool AssetBundleCachedLoader::LoadSync()
{
    m_CachePath = GetCachedVersionFolderName(m_SourceName, m_CacheName, m_Hash);
    if (!LoadFromCache())
        return false;
    FinishAndRelease();
    return true;
}

bool AssetBundleCachedLoader::LoadFromCache()
{
    if (m_CachePath.empty())
        return false;
    Cache* cache = nullptr;
    core::string folder;
    CacheFileNames names(kMemDynamicArray);
    if (!GetCachingManager()->FindCachedVersion(m_SourceName, m_CacheName, m_Hash, cache, folder, names))
    {
        DeleteDamagedVersion(folder, m_CachePath);
        return false;
    }
    const std::int64_t now = GetCacheTimeNow();
    WriteVersionInfo(folder, names, now);
    cache->UpdateEntryTime(folder, now);
    if (OpenArchive(AppendPathName(folder, core::string(kCacheDataFileName)), 0) != kAssetBundleOpened)
    {
        // The damaged copy goes and the bundle is downloaded again: the failure to read it is
        // not the load's.
        CloseArchive();
        DeleteDamagedVersion(folder, m_CachePath);
        ClearError();
        return false;
    }
    cache->LockVersionFolder(folder);
    m_DataFolder = folder;
    m_DataFolderIsCached = true;
    return true;
}
