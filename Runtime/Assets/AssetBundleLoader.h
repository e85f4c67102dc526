#pragma once
// AssetBundleLoader: the load operation that turns a bundle archive into a loaded AssetBundle. It
// opens the archive from a file (stream loaders hand it one they converted), optionally checks a
// CRC-32 over the archive's uncompressed data, and on the main thread mounts the archive, opens its
// serialized files through the persistent manager, checks them, finds or creates the AssetBundle
// object and registers it with the asset bundle manager.
//
// Contract: made with MOXEL_NEW under a label, the loader holds two references, one for its
// creator and one for the load pipeline; each holder releases its own. The pipeline's reference
// ends either in a synchronous finish (FinishAndRelease) or in the preload manager's queue
// (QueueAndRelease), which finishes the load on the main thread in its integration step. Every failure is
// recorded once: the first error code wins, later ones change nothing. The message can be read from any
// thread (GetError) and is reported once, as an error, when the load is finished on the main
// thread; a cancelled load reports nothing.

#include <atomic>
#include <cstdint>

#include "Runtime/Assets/PreloadOperation.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/Mutex.h"

class ArchiveStorageReader;
class AssetBundle;

enum AssetBundleLoadError : std::int32_t
{
    kAssetBundleLoadErrorNone = 0,
    kAssetBundleLoadErrorCancelled = 1,
    kAssetBundleLoadErrorInvalidCRC = 2,
    kAssetBundleLoadErrorCacheInitializationFailed = 3,
    kAssetBundleLoadErrorNotAnAssetBundle = 4,
    kAssetBundleLoadErrorNoSerializedData = 5,
    kAssetBundleLoadErrorIncompatible = 6,
    kAssetBundleLoadErrorFilesAlreadyLoaded = 7,
    kAssetBundleLoadErrorReadFailed = 8,
    kAssetBundleLoadErrorDecompressFailed = 9,
};

// OpenArchive results.
enum AssetBundleOpenResult : int
{
    kAssetBundleOpenFailed = -1,
    kAssetBundleOpened = 0,
    // The archive's blocks are stream-compressed: it must be converted before it can be read.
    kAssetBundleOpenNeedsStream = 1,
};

class AssetBundleLoader : public PreloadOperation
{
public:
    // Pieces in which the CRC pass reads the archive's uncompressed data.
    static constexpr std::uint64_t kCRCReadSize = 32768;

    explicit AssetBundleLoader(MemLabelIdentifier label);

    // Done once an error is recorded, else once the load was finished on the main thread.
    bool IsDone() const override;
    // A bundle load does no work on the preload thread: jobs have opened or converted the archive.
    void RunOnPreloadThread() override {}
    void CompleteOnMainThread() override { IntegrateMainThread(); }

    // A copy of the recorded message, empty while no error is set.
    core::string GetError() const;
    // The standard message of code, naming the bundle; empty for code 0.
    core::string GetErrorText(std::int32_t code) const;
    std::int32_t GetErrorCode() const { return m_ErrorCode.load(std::memory_order_acquire); }
    // Records code and text (the standard message when text is null) unless a code is set.
    void SetError(std::int32_t code, const char* text = nullptr);
    void Cancel() { SetError(kAssetBundleLoadErrorCancelled); }
    bool IsCancelled() const { return GetErrorCode() == kAssetBundleLoadErrorCancelled; }

    // Opens the archive at offset of the file at path and verifies the CRC (see
    // AssetBundleOpenResult). A header that cannot be read records ReadFailed (the file cannot be
    // opened) or NotAnAssetBundle.
    int OpenArchive(const core::string& path, std::uint64_t offset);
    bool VerifyCRC();
    void CloseArchive();
    bool HasArchive() const { return m_Archive != nullptr; }

    // Main thread: mounts the opened archive and turns it into a registered bundle.
    bool FinishLoad();
    bool CreateAssetBundleObject(const core::string& path);

    // Main thread: finishes the load (or disposes of its archive after a failure) and reports the
    // recorded error; then the operation counts as done.
    void IntegrateMainThread();
    // IntegrateMainThread, then the caller's reference is dropped (the loader may be gone).
    void FinishAndRelease();
    // Hands the load to the preload manager, which finishes it on the main thread, then drops the
    // caller's reference. Any thread.
    void QueueAndRelease();

    // Main thread: drives the preload manager until the load is done, then the loaded bundle; null
    // when the load failed. The bundle getter of a script's creation request.
    AssetBundle* WaitForAssetBundle();

    std::uint64_t GetCompressedDataSize() const { return m_CompressedDataSize; }
    InstanceID GetResultInstanceID() const { return m_ResultInstanceID.load(std::memory_order_acquire); }

    void SetExpectedCRC(std::uint32_t crc) { m_ExpectedCRC = crc; }
    std::uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }
    void SetBundleName(const core::string& name) { m_BundleName = name; }
    const core::string& GetBundleName() const { return m_BundleName; }
    void SetCompatibilityChecks(bool enabled) { m_CompatibilityChecks = enabled; }
    bool GetCompatibilityChecks() const { return m_CompatibilityChecks; }

protected:
    ~AssetBundleLoader() override;

    // Runs a step of an asynchronous load on a background job, which carries the pipeline's
    // reference; without a background job queue it runs on the calling thread.
    static void RunInBackground(JobFunc step, AssetBundleLoader* loader);

    // Releases the data folder the loader still owns: a temporary folder is deleted and its
    // reference to the in-memory file system dropped.
    void ReleaseDataFolder();
    // Forgets a recorded failure, for a load that goes another way after it (a damaged cached
    // copy is deleted and the bundle downloaded again). Only while nothing else can record one.
    void ClearError();

    core::string m_DataFolder;
    bool m_DataFolderIsCached;
    // Owned: released by CloseArchive, or handed to the bundle.
    ArchiveStorageReader* m_Archive;
    std::atomic<InstanceID> m_ResultInstanceID;
    std::uint32_t m_ExpectedCRC;
    std::uint64_t m_CompressedDataSize;
    std::atomic<std::int32_t> m_ErrorCode;
    core::string m_ErrorMessage;
    mutable Mutex m_ErrorMutex;
    core::string m_BundleName;
    bool m_CompatibilityChecks;

private:
    // Undoes a mount after the bundle object could not be made or was refused: a refused bundle is
    // unloaded with its objects (it owns the archive and folder already); without one the objects
    // loaded from the opened files are destroyed, the streams unloaded and the archive unmounted.
    void DisposeOfRejectedBundle(AssetBundle* bundle);
    void ReportError() const;

    dynamic_array<core::string> m_OpenedFiles;
};
