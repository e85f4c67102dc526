#include "Runtime/Assets/AssetBundleLoader.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleArchivePaths.h"
#include "Runtime/Assets/AssetBundleCompatibility.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/AssetBundleUnload.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
const char* const kCRCMismatchFormat =
    "CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'";

const char* StandardMessageFormat(std::int32_t code)
{
    switch (code)
    {
    case kAssetBundleLoadErrorCancelled:
        return "Cancelled loading AssetBundle '%s'.";
    case kAssetBundleLoadErrorInvalidCRC:
        return "AssetBundle '%s' has invalid crc!";
    case kAssetBundleLoadErrorCacheInitializationFailed:
        return "Failed to initialize cache for the AssetBundle '%s'.";
    case kAssetBundleLoadErrorNotAnAssetBundle:
        return "The '%s' file is not a valid AssetBundle.";
    case kAssetBundleLoadErrorNoSerializedData:
        return "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.";
    case kAssetBundleLoadErrorIncompatible:
        return "The AssetBundle '%s' can't be loaded because it was not built with the right version or "
               "build target.";
    case kAssetBundleLoadErrorFilesAlreadyLoaded:
        return "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is "
               "already loaded.";
    case kAssetBundleLoadErrorReadFailed:
        return "Failed to read data for the AssetBundle '%s'.";
    case kAssetBundleLoadErrorDecompressFailed:
        return "Failed to decompress data for the AssetBundle '%s'.";
    default:
        return "The AssetBundle '%s' can't be loaded because of internal error.";
    }
}
} // namespace

AssetBundleLoader::AssetBundleLoader(MemLabelIdentifier label)
    : PreloadOperation(label), m_DataFolder(), m_DataFolderIsCached(false), m_Archive(nullptr),
      m_ResultInstanceID(0), m_ExpectedCRC(0), m_CompressedDataSize(0),
      m_ErrorCode(kAssetBundleLoadErrorNone), m_ErrorMessage(), m_BundleName("<no name>"),
      m_CompatibilityChecks(true), m_OpenedFiles(kMemFile)
{
    // The load pipeline's reference, beside the creator's.
    Retain();
}

AssetBundleLoader::~AssetBundleLoader()
{
    CloseArchive();
    ReleaseDataFolder();
}

void AssetBundleLoader::ReleaseDataFolder()
{
    if (m_DataFolder.empty())
        return;
    // Cached folders belong to the asset bundle cache, which takes them back itself.
    if (!m_DataFolderIsCached)
    {
        // A temporary folder lives in the in-memory file system, which it keeps referenced.
        PathDeleteFileOrDirectory(m_DataFolder);
        if (HasFileSystem())
            GetFileSystem()->ReleaseMemoryFileSystem();
    }
    m_DataFolder.clear();
}

bool AssetBundleLoader::IsDone() const
{
    if (GetErrorCode() != kAssetBundleLoadErrorNone)
        return true;
    return PreloadOperation::IsDone();
}

core::string AssetBundleLoader::GetError() const
{
    Mutex::AutoLock lock(m_ErrorMutex);
    return m_ErrorMessage;
}

core::string AssetBundleLoader::GetErrorText(std::int32_t code) const
{
    if (code == kAssetBundleLoadErrorNone)
        return core::string();
    return FormatString(StandardMessageFormat(code), m_BundleName.c_str());
}

void AssetBundleLoader::SetError(std::int32_t code, const char* text)
{
    if (code == kAssetBundleLoadErrorNone)
        return;
    // The code is claimed atomically, so of two threads failing at once exactly one records.
    std::int32_t expected = kAssetBundleLoadErrorNone;
    if (!m_ErrorCode.compare_exchange_strong(expected, code, std::memory_order_seq_cst))
        return;
    core::string message = text != nullptr ? core::string(text) : GetErrorText(code);
    Mutex::AutoLock lock(m_ErrorMutex);
    m_ErrorMessage = message;
}

void AssetBundleLoader::ClearError()
{
    Mutex::AutoLock lock(m_ErrorMutex);
    m_ErrorCode.store(kAssetBundleLoadErrorNone, std::memory_order_seq_cst);
    m_ErrorMessage.clear();
}

int AssetBundleLoader::OpenArchive(const core::string& path, std::uint64_t offset)
{
    CloseArchive();
    m_Archive = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    if (m_Archive == nullptr)
    {
        SetError(kAssetBundleLoadErrorReadFailed);
        return kAssetBundleOpenFailed;
    }
    if (m_Archive->ReadHeaderFromPath(path.c_str(), offset) != 0)
    {
        CloseArchive();
        // The reader has logged the cause; the load still needs a code so that it does not end
        // without a bundle and without a failure.
        FileEntry entry(path.c_str());
        SetError(entry.Exists() ? kAssetBundleLoadErrorNotAnAssetBundle : kAssetBundleLoadErrorReadFailed);
        return kAssetBundleOpenFailed;
    }

    bool streamCompressed = false;
    for (const StorageBlock& block : m_Archive->GetBlocksInfo().blocks)
    {
        if ((block.flags & kStorageBlockCompressionMask) != 0 && (block.flags & kStorageBlockStreamed) != 0)
            streamCompressed = true;
    }
    if (!m_Archive->IsDirectoryRead() || streamCompressed)
    {
        CloseArchive();
        return kAssetBundleOpenNeedsStream;
    }

    if (!VerifyCRC())
    {
        CloseArchive();
        return kAssetBundleOpenFailed;
    }

    std::uint64_t compressed = 0;
    for (const StorageBlock& block : m_Archive->GetBlocksInfo().blocks)
        compressed += block.compressedSize;
    m_CompressedDataSize = compressed;
    // Reads reopen the file when they need it.
    m_Archive->Close();
    return kAssetBundleOpened;
}

bool AssetBundleLoader::VerifyCRC()
{
    if (m_Archive == nullptr)
        return false;
    if (m_ExpectedCRC == 0)
        return true;

    std::uint64_t total = 0;
    for (const StorageBlock& block : m_Archive->GetBlocksInfo().blocks)
        total += block.uncompressedSize;

    void* buffer = MOXEL_MALLOC(kMemTempAlloc, kCRCReadSize);
    if (buffer == nullptr)
    {
        SetError(kAssetBundleLoadErrorReadFailed);
        return false;
    }
    std::uint32_t crc = CRC32Begin();
    std::uint64_t position = 0;
    bool complete = true;
    while (position < total)
    {
        const std::uint64_t piece = std::min(kCRCReadSize, total - position);
        std::uint64_t got = 0;
        if (!m_Archive->Read(position, piece, buffer, &got) || got == 0)
        {
            complete = false;
            break;
        }
        crc = CRC32Feed(crc, buffer, static_cast<size_t>(got));
        position += got;
    }
    MOXEL_FREE(kMemTempAlloc, buffer);

    // Data that cannot be read is a read failure, not a checksum over part of the data.
    if (!complete)
    {
        SetError(kAssetBundleLoadErrorReadFailed);
        return false;
    }
    const std::uint32_t calculated = CRC32Finish(crc);
    if (calculated == m_ExpectedCRC)
        return true;
    SetError(kAssetBundleLoadErrorInvalidCRC,
             FormatString(kCRCMismatchFormat, m_ExpectedCRC, calculated, m_BundleName.c_str()).c_str());
    return false;
}

void AssetBundleLoader::CloseArchive()
{
    if (m_Archive == nullptr)
        return;
    m_Archive->Release();
    m_Archive = nullptr;
}

bool AssetBundleLoader::FinishLoad()
{
    if (m_Archive == nullptr)
        return false;
    const ArchiveDirectory& directory = m_Archive->GetDirectory();
    m_OpenedFiles.clear();
    if (!directory.empty())
    {
        const core::string& first = directory[0].path;
        m_Archive->SetNodePrefix(GetAssetBundleFileDirectory(first).c_str());
        const core::string prefix = GetAssetBundleArchivePathPrefix(first);
        for (const ArchiveNode& node : directory)
        {
            if ((node.flags & kArchiveNodeSerializedFile) != 0)
                m_OpenedFiles.push_back(AppendPathName(prefix, node.path));
        }
    }
    if (m_OpenedFiles.empty())
    {
        SetError(kAssetBundleLoadErrorNoSerializedData);
        return false;
    }

    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager == nullptr)
    {
        SetError(kAssetBundleLoadErrorReadFailed);
        return false;
    }
    ArchiveFileSystem* archives = GetArchiveFileSystem();

    manager->Lock();
    for (const core::string& path : m_OpenedFiles)
    {
        if (manager->IsStreamLoaded(path))
        {
            manager->Unlock();
            SetError(kAssetBundleLoadErrorFilesAlreadyLoaded);
            return false;
        }
    }
    archives->MountArchive(m_Archive);

    core::string message;
    bool compatible = true;
    for (const core::string& path : m_OpenedFiles)
    {
        if (!manager->LoadExternalStream(path, path, 0x100, 0, -1))
        {
            compatible = false;
            message = GetErrorText(kAssetBundleLoadErrorIncompatible);
            break;
        }
    }
    if (compatible && m_CompatibilityChecks)
    {
        for (const core::string& path : m_OpenedFiles)
        {
            if (!CheckSerializedFileTypeCompatibility(path, m_BundleName, message))
            {
                compatible = false;
                break;
            }
        }
    }
    manager->Unlock();
    if (!compatible)
    {
        SetError(kAssetBundleLoadErrorIncompatible, message.c_str());
        UnloadAssetBundleStreams(m_OpenedFiles);
        archives->RemoveArchive(m_Archive);
        return false;
    }
    return CreateAssetBundleObject(m_OpenedFiles[0]);
}

bool AssetBundleLoader::CreateAssetBundleObject(const core::string& path)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    AssetBundle* bundle = nullptr;
    if (manager != nullptr)
    {
        std::int64_t localID = 0;
        for (const std::int64_t candidate : {1, 2})
        {
            const TypeInfo* stored = manager->GetSerializedTypeInFile(path, candidate);
            if (stored != nullptr && stored == TypeOf<AssetBundle>())
            {
                localID = candidate;
                break;
            }
        }
        if (localID != 0)
        {
            const InstanceID id = manager->PathAndLocalIDToInstanceID(path, localID);
            Object* object = id != 0 ? InstanceIDToObject(id, false) : nullptr;
            if (object != nullptr && object->IsDerivedFrom<AssetBundle>())
                bundle = static_cast<AssetBundle*>(object);
        }
    }
    if (bundle == nullptr)
    {
        Object* object = ProduceObject(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
        {
            SetError(kAssetBundleLoadErrorNotAnAssetBundle);
            DisposeOfRejectedBundle(nullptr);
            return false;
        }
        bundle = static_cast<AssetBundle*>(object);
        bundle->Reset();
        bundle->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        bundle->SetRuntimeCompatibility(0);
    }

    bundle->SetArchiveStorage(m_Archive);
    m_Archive = nullptr;
    bundle->SetDataFolder(m_DataFolder, m_DataFolderIsCached);
    m_DataFolder.clear();

    core::string message;
    if (m_CompatibilityChecks && !bundle->CheckRuntimeCompatibility(m_BundleName, message))
    {
        SetError(kAssetBundleLoadErrorIncompatible, message.c_str());
        DisposeOfRejectedBundle(bundle);
        return false;
    }

    if (AssetBundleManager* bundles = GetAssetBundleManager())
        bundles->RegisterAssetBundle(bundle);
    m_ResultInstanceID.store(bundle->GetInstanceID(), std::memory_order_seq_cst);
    return true;
}

void AssetBundleLoader::DisposeOfRejectedBundle(AssetBundle* bundle)
{
    // The bundle owns the archive and the folder by now: they go as with any unloaded bundle.
    if (bundle != nullptr)
    {
        UnloadAssetBundle(bundle, true);
        return;
    }
    if (PersistentObjectManager* manager = GetPersistentObjectManager())
    {
        for (const core::string& path : m_OpenedFiles)
        {
            InstanceIDSet loaded;
            manager->GetLoadedInstanceIDsOfFile(path, loaded);
            for (const InstanceID id : loaded)
                DeleteObjectByInstanceID(id);
        }
    }
    UnloadAssetBundleStreams(m_OpenedFiles);
    if (m_Archive != nullptr)
        GetArchiveFileSystem()->RemoveArchive(m_Archive);
    CloseArchive();
}

void AssetBundleLoader::ReportError() const
{
    Mutex::AutoLock lock(m_ErrorMutex);
    ReportLogMessage(m_ErrorMessage.c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0, 0);
}

void AssetBundleLoader::IntegrateMainThread()
{
    if (GetErrorCode() != kAssetBundleLoadErrorNone)
        CloseArchive();
    else if (m_Archive != nullptr && FinishLoad())
        return;
    const std::int32_t code = GetErrorCode();
    if (code != kAssetBundleLoadErrorNone && code != kAssetBundleLoadErrorCancelled)
        ReportError();
}

void AssetBundleLoader::FinishAndRelease()
{
    IntegrateMainThread();
    SetState(kStatePerformed);
    SetState(kStateDone);
    Release();
}

AssetBundle* AssetBundleLoader::WaitForAssetBundle()
{
    while (!IsDone())
        GetPreloadManager()->UpdatePreloading();
    const InstanceID id = GetResultInstanceID();
    Object* object = id != 0 ? InstanceIDToObject(id, false) : nullptr;
    return object != nullptr && object->IsDerivedFrom<AssetBundle>() ? static_cast<AssetBundle*>(object)
                                                                     : nullptr;
}

void AssetBundleLoader::RunInBackground(JobFunc step, AssetBundleLoader* loader)
{
    if (GetBackgroundJobQueue() != nullptr)
        ScheduleBackgroundJob(step, loader);
    else
        step(loader);
}

void AssetBundleLoader::QueueAndRelease()
{
    GetPreloadManager()->AddToQueue(this);
    Release();
}
