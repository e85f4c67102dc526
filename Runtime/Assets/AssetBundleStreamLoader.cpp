#include "Runtime/Assets/AssetBundleStreamLoader.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Assets/CachingManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/TemporaryFiles.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
const char* const kDataFileName = "__data";
const char* const kLockFileName = "__lock";
const char* const kDefaultFolderName = "MoxelAssetBundle";
// Attempts at finding an unused name for a memory folder.
const std::uint64_t kFolderAttempts = 100;
} // namespace

AssetBundleStreamLoader::AssetBundleStreamLoader(MemLabelIdentifier label)
    : AssetBundleLoader(label), m_Converter(nullptr), m_ConversionProgress(0.0f), m_LockFile(), m_CachePath(),
      m_Cache(nullptr), m_ConvertOnOwnThread(false), m_StreamFinished(false)
{
}

AssetBundleStreamLoader::~AssetBundleStreamLoader()
{
    DestroyConverter();
    m_LockFile.Close();
    if (m_Cache != nullptr)
        m_Cache->Release();
}

void AssetBundleStreamLoader::DestroyConverter()
{
    Mutex::AutoLock lock(m_ConverterMutex);
    if (m_Converter == nullptr)
        return;
    MOXEL_DELETE(m_Converter, kMemFile);
    m_Converter = nullptr;
}

float AssetBundleStreamLoader::GetProgress() const
{
    if (GetResultInstanceID() != 0)
        return 1.0f;
    return 0.9f * m_ConversionProgress.load(std::memory_order_relaxed) +
           0.1f * PreloadOperation::GetProgress();
}

void AssetBundleStreamLoader::SetPriority(int priority)
{
    AssetBundleLoader::SetPriority(priority);
    Mutex::AutoLock lock(m_ConverterMutex);
    if (m_Converter != nullptr)
        m_Converter->SetThreadPriority(priority);
}

std::uint64_t AssetBundleStreamLoader::GetArchiveSize() const
{
    Mutex::AutoLock lock(m_ConverterMutex);
    return m_Converter != nullptr ? m_Converter->GetSourceArchiveSize() : 0;
}

core::string AssetBundleStreamLoader::GetDataFilePath() const
{
    return AppendPathName(m_DataFolder, core::string(kDataFileName));
}

bool AssetBundleStreamLoader::Feed(const void* data, std::uint64_t size)
{
    if (GetErrorCode() != kAssetBundleLoadErrorNone || m_Archive != nullptr || m_StreamFinished)
        return false;
    if (m_Converter == nullptr)
    {
        Mutex::AutoLock lock(m_ConverterMutex);
        m_Converter = MOXEL_NEW(ArchiveConverter, kMemFile, this, m_ConvertOnOwnThread);
        if (m_Converter == nullptr)
        {
            SetError(kAssetBundleLoadErrorDecompressFailed);
            return false;
        }
        m_Converter->SetThreadPriority(GetPriority());
    }
    if (size != 0 && data != nullptr && m_Converter->Feed(data, size) < 0)
    {
        SetError(kAssetBundleLoadErrorDecompressFailed);
        return false;
    }
    m_ConversionProgress.store(m_Converter->GetProgress(), std::memory_order_relaxed);
    return true;
}

bool AssetBundleStreamLoader::FinishStream()
{
    if (GetErrorCode() != kAssetBundleLoadErrorNone || m_Archive != nullptr || m_StreamFinished)
        return false;
    m_StreamFinished = true;
    if (!FinishConversion())
    {
        SetError(kAssetBundleLoadErrorDecompressFailed);
        return false;
    }
    m_ConversionProgress.store(1.0f, std::memory_order_relaxed);
    return true;
}

bool AssetBundleStreamLoader::FinishConversion()
{
    if (m_Converter == nullptr)
        return false;
    std::uint32_t writtenCRC = 0;
    const bool finished = m_Converter->Finish(&writtenCRC);
    DestroyConverter();
    if (!finished || m_DataFolder.empty())
        return false;

    const core::string dataPath = GetDataFilePath();
    if (m_ExpectedCRC != 0)
    {
        if (writtenCRC == 0)
        {
            // The archive was copied unchanged: its data is checked in the written file.
            if (OpenArchive(dataPath, 0) != kAssetBundleOpened)
                return false;
            CloseArchive();
        }
        else if (writtenCRC != m_ExpectedCRC)
        {
            SetError(kAssetBundleLoadErrorInvalidCRC,
                     FormatString(
                         "CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                         m_ExpectedCRC, writtenCRC, m_BundleName.c_str())
                         .c_str());
            return false;
        }
        m_ExpectedCRC = 0;
    }
    if (!CommitToCache())
        return false;
    // A cached download has moved to its version folder by now.
    return OpenArchive(GetDataFilePath(), 0) == kAssetBundleOpened;
}

bool AssetBundleStreamLoader::ValidateArchive(ArchiveStorageReader& archive)
{
    for (const ArchiveNode& node : archive.GetDirectory())
    {
        if ((node.flags & kArchiveNodeSerializedFile) != 0)
            return true;
    }
    SetError(kAssetBundleLoadErrorNotAnAssetBundle);
    return false;
}

bool AssetBundleStreamLoader::PrepareMemoryFolder(ArchiveConverter& converter)
{
    m_CachePath.clear();
    if (!HasFileSystem() || GetFileSystem()->AcquireMemoryFileSystem() == nullptr)
        return false;
    core::string name(kDefaultFolderName);
    const ArchiveDirectory* directory = converter.GetSourceDirectory();
    if (directory != nullptr && !directory->empty())
        name = (*directory)[0].path;
    m_DataFolder =
        CreateTemporaryCacheDirectory(AppendPathName(core::string("mem:/"), name), kFolderAttempts);
    m_DataFolderIsCached = false;
    if (m_DataFolder.empty())
    {
        // No folder holds the reference the destructor would drop.
        GetFileSystem()->ReleaseMemoryFileSystem();
        return false;
    }
    return true;
}

bool AssetBundleStreamLoader::PrepareDestination(ArchiveConverter& converter, ArchiveStorageReader& archive)
{
    (void)archive;
    if (m_DataFolder.empty() && !PrepareCacheFolder(converter) && !PrepareMemoryFolder(converter))
    {
        SetError(kAssetBundleLoadErrorCacheInitializationFailed);
        return false;
    }
    FileEntry folder(m_DataFolder.c_str());
    if (folder.owner != nullptr)
        folder.owner->SetFileFlags(folder, 3, 3);
    if (!m_LockFile.Open(AppendPathName(m_DataFolder, core::string(kLockFileName)), kFileWrite, 1))
    {
        SetError(kAssetBundleLoadErrorCacheInitializationFailed);
        return false;
    }
    m_LockFile.Lock(kFileLockExclusive);
    // The caching manager's setting decides for both destinations; it is on until a manager says
    // otherwise, and a load that caches nothing does not bring the manager up for it.
    const CachingManager* caching = GetCachingManagerIfCreated();
    const bool compress = caching == nullptr || caching->GetCompressionEnabled();
    const int compression = compress ? kCompressionLZ4 : kCompressionNone;
    if (!converter.Start(GetDataFilePath().c_str(), compression, kOutputBlockSize))
    {
        SetError(kAssetBundleLoadErrorDecompressFailed);
        return false;
    }
    return true;
}
