// The cache side of a streamed bundle load: choosing a temporary folder of the current cache for
// the converted archive, and moving it into its version folder once the data is verified.

#include "Runtime/Assets/AssetBundleStreamLoader.h"
#include "Runtime/Assets/CachingManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

namespace
{
void ReportCacheWriteWarning(const core::string& message)
{
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, 0, 0, 0);
}
} // namespace

bool AssetBundleStreamLoader::PrepareCacheFolder(ArchiveConverter& converter)
{
    if (m_CachePath.empty())
        return false;
    if (m_Cache == nullptr)
    {
        Cache* current = GetCachingManager()->GetCurrentCacheForWriting();
        if (current == nullptr)
            return false;
        current->Retain();
        m_Cache = current;
    }

    const core::string target = m_Cache->GetFolderPath(m_CachePath, false);
    // The entry name comes from the bundle's creator: it may only name a folder inside the cache.
    if (!IsPathInsideCacheRoot(m_Cache->GetPath(), target))
    {
        ReportCacheWriteWarning(FormatString("Couldn't remove existing cached file '%s'.", target.c_str()));
        return false;
    }
    if (PathIsDirectoryCreated(target) && !DeleteInsideCacheRoot(m_Cache->GetPath(), target))
    {
        ReportCacheWriteWarning(FormatString("Couldn't remove existing cached file '%s'.", target.c_str()));
        return false;
    }

    const std::uint64_t need = converter.GetExpectedOutputSize();
    if (m_Cache->GetSpaceFreeForWriting() < need && !m_Cache->FreeSpace(need))
    {
        ReportCacheWriteWarning(
            FormatString("Not enough space in cache to write file '%s'.", target.c_str()));
        return false;
    }

    const core::string temp = CreateCachingTempFolder();
    if (temp.empty())
    {
        const core::string tempRoot = GetCachingRootPath(core::string(kCachingTempFolderName), false);
        ReportCacheWriteWarning(
            FormatString("Couldn't create temporary cache directory '%s'!", tempRoot.c_str()));
        return false;
    }
    m_DataFolder = temp;
    m_DataFolderIsCached = true;
    return true;
}

bool AssetBundleStreamLoader::CommitToCache()
{
    if (m_CachePath.empty() || m_Cache == nullptr)
        return true;

    m_LockFile.Lock(kFileUnlock);
    m_LockFile.Close();
    PathDeleteNonRecursive(AppendPathName(m_DataFolder, core::string(kCacheLockFileName)));

    if (m_Cache->GetFolderPath(core::string(), true).empty())
    {
        SetError(kAssetBundleLoadErrorCacheInitializationFailed,
                 FormatString("Couldn't create cache folder '%s' when caching AssetBundle '%s'.",
                              m_DataFolder.c_str(), m_BundleName.c_str())
                     .c_str());
        return false;
    }
    const core::string final = m_Cache->GetFolderPath(m_CachePath, false);
    const core::string parent = DeleteLastPathNameComponent(final);
    if (!PathIsDirectoryCreated(parent) && !CreateDirectoryRecursive(parent))
        return false;
    if (!MoveCacheFolder(m_DataFolder, final))
    {
        SetError(kAssetBundleLoadErrorCacheInitializationFailed,
                 FormatString("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                              m_DataFolder.c_str(), final.c_str(), m_BundleName.c_str())
                     .c_str());
        return false;
    }
    // The folder is in the cache now: whatever happens next, the cache owns it.
    m_DataFolder = final;

    CacheFileNames files(kMemDynamicArray);
    files.push_back(core::string(kCacheDataFileName));
    const std::uint32_t headerSize = WriteVersionInfo(final, files);
    if (headerSize == 0)
    {
        SetError(kAssetBundleLoadErrorCacheInitializationFailed,
                 FormatString("Couldn't write cache header file when caching AssetBundle '%s'.",
                              m_BundleName.c_str())
                     .c_str());
        return false;
    }
    const std::uint64_t dataSize = GetFileLength(AppendPathName(final, core::string(kCacheDataFileName)));
    m_Cache->LockVersionFolder(final);
    m_Cache->AddFolderToIndex(final, dataSize + headerSize);

    Cache* cache = m_Cache;
    m_Cache = nullptr;
    cache->Release();
    return true;
}
