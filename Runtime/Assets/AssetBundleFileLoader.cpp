#include "Runtime/Assets/AssetBundleFileLoader.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

AssetBundleFileLoader::AssetBundleFileLoader(MemLabelIdentifier label)
    : AssetBundleStreamLoader(label), m_Path(), m_Offset(0)
{
}

void AssetBundleFileLoader::SetPath(const core::string& path)
{
    m_Path = path;
    m_BundleName = GetLastPathNameComponent(path);
}

void AssetBundleFileLoader::LoadAsync()
{
    RunInBackground(&OpenArchiveJob, this);
}

void AssetBundleFileLoader::OpenArchiveJob(void* userData)
{
    AssetBundleFileLoader* loader = static_cast<AssetBundleFileLoader*>(userData);
    if (!loader->IsCancelled() &&
        loader->OpenArchive(loader->m_Path, loader->m_Offset) == kAssetBundleOpenNeedsStream)
    {
        RunInBackground(&LoadThroughStreamJob, loader);
        return;
    }
    loader->QueueAndRelease();
}

void AssetBundleFileLoader::LoadThroughStreamJob(void* userData)
{
    AssetBundleFileLoader* loader = static_cast<AssetBundleFileLoader*>(userData);
    if (!loader->IsCancelled())
        loader->LoadThroughStream();
    loader->QueueAndRelease();
}

void AssetBundleFileLoader::LoadSync()
{
    if (OpenArchive(m_Path, m_Offset) == kAssetBundleOpenNeedsStream)
        LoadThroughStream();
    FinishAndRelease();
}

bool AssetBundleFileLoader::LoadThroughStream()
{
    FileAccessor file;
    if (!file.OpenPath(m_Path.c_str(), kFileRead, 0))
    {
        SetError(kAssetBundleLoadErrorReadFailed);
        return false;
    }
    if (!file.Seek(static_cast<std::int64_t>(m_Offset), kFileBegin))
    {
        file.Close();
        SetError(kAssetBundleLoadErrorReadFailed);
        return false;
    }
    const std::uint64_t length = file.GetFileLength();
    std::uint64_t remaining = length > m_Offset ? length - m_Offset : 0;
    const std::uint64_t chunk = std::min(kStreamChunkSize, length);
    void* buffer = chunk != 0 ? MOXEL_MALLOC(kMemTempAlloc, chunk) : nullptr;
    // This road runs on a job already: the converter works on this thread.
    m_ConvertOnOwnThread = false;
    bool result = false;
    for (;;)
    {
        if (remaining == 0)
        {
            result = FinishStream();
            break;
        }
        std::uint64_t got = 0;
        if (!file.Read(std::min(chunk, remaining), buffer, &got) || got == 0)
        {
            // A failed read is not the end of the data.
            SetError(kAssetBundleLoadErrorReadFailed);
            break;
        }
        remaining -= got;
        if (!Feed(buffer, got))
            break;
    }
    if (buffer != nullptr)
        MOXEL_FREE(kMemTempAlloc, buffer);
    file.Close();
    return result;
}
