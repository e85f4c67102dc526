#pragma once
// AssetBundleStreamLoader: a bundle load fed with the archive's bytes piece by piece (a download,
// a byte array, a file that cannot be read in place). The bytes go through an archive converter
// that writes a randomly readable archive "__data" into a data folder; when the last piece has
// been fed, FinishStream completes the conversion, checks the CRC and opens the written archive,
// and the load is finished on the main thread as any other bundle load.
//
// Contract: the owner calls Feed for each piece in order, then FinishStream once, from one thread
// at a time. After any failure both return false at once and change nothing. With
// m_ConvertOnOwnThread the converter works on a thread of its own and Feed only hands the bytes
// over; otherwise Feed converts on the calling thread.

#include <atomic>
#include <cstdint>

#include "Runtime/Archive/ArchiveConverter.h"
#include "Runtime/Assets/AssetBundleLoader.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/File.h"

class Cache;

class AssetBundleStreamLoader : public AssetBundleLoader, public ArchiveConverterListener
{
public:
    // Block size of the archive written into the data folder.
    static constexpr std::uint32_t kOutputBlockSize = 131072;

    explicit AssetBundleStreamLoader(MemLabelIdentifier label);

    float GetProgress() const override;
    void SetPriority(int priority) override;

    // False when the piece was not taken: a failure was recorded before or by this piece, or an
    // archive is open already.
    bool Feed(const void* data, std::uint64_t size);
    // After the last piece: finishes the conversion and opens the written archive.
    bool FinishStream();
    // The archive size the stream's header states; 0 before it was read or without a converter.
    std::uint64_t GetArchiveSize() const;

    virtual bool LoadFromCache() { return false; }
    // Chooses the data folder and starts the converter's output in it (converter thread or feeding
    // thread).
    virtual bool PrepareDestination(ArchiveConverter& converter, ArchiveStorageReader& archive);
    // A bundle archive holds at least one serialized file.
    virtual bool ValidateArchive(ArchiveStorageReader& archive);

    bool OnHeaderRead(ArchiveConverter& converter, ArchiveStorageReader& archive) override
    {
        return PrepareDestination(converter, archive);
    }
    bool OnDirectoryRead(ArchiveConverter& converter, ArchiveStorageReader& archive) override
    {
        (void)converter;
        return ValidateArchive(archive);
    }

    void SetConvertOnOwnThread(bool threaded) { m_ConvertOnOwnThread = threaded; }
    // The version folder, relative to the cache, that the stream is written to; empty for no
    // caching. Set before the first piece is fed; cleared when caching has to be given up.
    void SetCachePath(const core::string& path) { m_CachePath = path; }
    const core::string& GetCachePath() const { return m_CachePath; }
    const core::string& GetDataFolder() const { return m_DataFolder; }

protected:
    ~AssetBundleStreamLoader() override;

    bool FinishConversion();
    // Settles the data folder once the data is verified: a download written into the cache's
    // temporary area is moved to its place in the cache and recorded there; nothing to settle for
    // a memory folder.
    bool CommitToCache();
    // A fresh temporary folder of the current cache when the load is to be cached (m_CachePath)
    // and the cache has room; false, with a warning for each refusal, otherwise.
    bool PrepareCacheFolder(ArchiveConverter& converter);
    // A fresh folder in the in-memory file system, named after the archive's first node.
    bool PrepareMemoryFolder(ArchiveConverter& converter);
    core::string GetDataFilePath() const;
    void DestroyConverter();

    // Made and destroyed by the thread that feeds the stream, which uses it without the lock;
    // priority changes and size queries from other threads take the lock.
    mutable Mutex m_ConverterMutex;
    ArchiveConverter* m_Converter;
    std::atomic<float> m_ConversionProgress;
    File m_LockFile;
    // The version folder relative to the cache; empty when the load is not cached.
    core::string m_CachePath;
    // One reference to the cache being written, from PrepareCacheFolder until the commit.
    Cache* m_Cache;
    bool m_ConvertOnOwnThread;
    // FinishStream ran: the stream takes no more pieces, also once the archive went to the bundle.
    bool m_StreamFinished;
};
