// Streamed bundles written into the cache: the converted archive lands in its version folder with
// its "__info" and a locked "__lock", is indexed, and a later load finds it by name and hash; with
// too little space the load falls back to a memory folder after one warning.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "Runtime/Archive/ArchiveStorageFormat.h"
#include "Runtime/Archive/ArchiveStorageWriter.h"
#include "Runtime/Assets/AssetBundleCachedLoader.h"
#include "Runtime/Assets/Tests/CacheTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"

namespace
{
using cachetest::CacheTest;
using cachetest::HashOf;

class CacheWriterTest : public CacheTest
{
protected:
    // An archive of one serialized-file node, as the bytes of a download.
    std::string ArchiveBytes()
    {
        const std::string path = m_Folder / "source.bundle";
        ArchiveStorageWriter writer;
        EXPECT_TRUE(writer.Create(path.c_str(), true));
        EXPECT_TRUE(writer.BeginChunkedBlock(kCompressionLZ4, ArchiveStorageWriter::kDefaultLevel, 1024));
        const std::string node(5000, 'n');
        EXPECT_TRUE(writer.AddNodeWithData("CAB-hero", kArchiveNodeSerializedFile, node.data(), node.size()));
        std::uint32_t crc = 0;
        EXPECT_TRUE(writer.Finish(&crc));
        return ReadText(path);
    }

    AssetBundleCachedLoader* NewLoader()
    {
        AssetBundleCachedLoader* loader =
            MOXEL_NEW(AssetBundleCachedLoader, kMemFile, kMemFile, core::string("http://host/hero.bundle"));
        loader->SetCacheName(core::string("hero.bundle"));
        loader->SetHash(HashOf(0x42));
        loader->SetConvertOnOwnThread(false);
        return loader;
    }

    // Both references: the creator's and the pipeline's that a finished load would drop.
    static void Dispose(AssetBundleCachedLoader* loader)
    {
        loader->Release();
        loader->Release();
    }
};

const char* const kVersion = "game/hero/42000000000000000000000000000000";

TEST_F(CacheWriterTest, StreamedBundleIsCachedAndFoundAgainByNameAndHash)
{
    CachingManager& manager = Manager();
    WaitUntilReady(*manager.GetDefaultCache());
    const std::string bytes = ArchiveBytes();

    AssetBundleCachedLoader* loader = NewLoader();
    EXPECT_FALSE(loader->LoadSync()); // nothing cached yet
    EXPECT_STREQ(loader->GetCachePath().c_str(), "hero/42000000000000000000000000000000");
    {
        LogCapture log;
        ASSERT_TRUE(loader->Feed(bytes.data(), bytes.size()));
        const bool finished = loader->FinishStream();
        for (const LogCapture::Entry& entry : log.Entries())
            ADD_FAILURE() << entry.message;
        ASSERT_TRUE(finished) << loader->GetErrorCode() << " " << loader->GetError().c_str();
    }
    EXPECT_STREQ(loader->GetDataFolder().c_str(), InRoot(kVersion).c_str());
    const std::string data = ReadText(InRoot(std::string(kVersion) + "/__data"));
    EXPECT_FALSE(data.empty());
    const std::string info = ReadText(InRoot(std::string(kVersion) + "/__info"));
    ASSERT_EQ(info.rfind("-1\n", 0), 0u) << info;
    EXPECT_EQ(info.substr(info.size() - 10), "\n1\n__data\n");
    EXPECT_TRUE(FileEntry(InRoot(kVersion).c_str()).IsLocked()); // its "__lock" is held
    EXPECT_TRUE(IsDirectoryEmpty(core::string(InRoot("Temp").c_str())));
    const dynamic_array<CacheIndexEntry> index = manager.GetDefaultCache()->GetIndexSnapshot();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_STREQ(index[0].path.c_str(), InRoot(kVersion).c_str());
    EXPECT_EQ(index[0].size, data.size() + info.size());
    Dispose(loader);
    EXPECT_TRUE(manager.UnlockVersionFolder(core::string(InRoot(kVersion).c_str())));

    // A second load opens the cached archive in place and never needs the bytes. Its node holds
    // no real serialized file, so the integration that follows refuses it with a read failure:
    // the archive itself came from the cache.
    AssetBundleCachedLoader* again = NewLoader();
    {
        LogCapture log;
        EXPECT_TRUE(again->LoadSync());
        EXPECT_EQ(again->GetErrorCode(), kAssetBundleLoadErrorReadFailed);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_FALSE(again->Feed(bytes.data(), bytes.size()));
    EXPECT_TRUE(manager.GetDefaultCache()->IsFolderLockedHere(core::string(InRoot(kVersion).c_str())));
    EXPECT_EQ(ReadText(InRoot(std::string(kVersion) + "/__data")), data);
    again->Release();
    EXPECT_TRUE(manager.UnlockVersionFolder(core::string(InRoot(kVersion).c_str())));
}

TEST_F(CacheWriterTest, ADamagedCachedCopyIsDeletedAndTheBundleDownloadedAgain)
{
    CachingManager& manager = Manager();
    WaitUntilReady(*manager.GetDefaultCache());
    const std::string bytes = ArchiveBytes();
    AssetBundleCachedLoader* first = NewLoader();
    EXPECT_FALSE(first->LoadSync());
    ASSERT_TRUE(first->Feed(bytes.data(), bytes.size()));
    ASSERT_TRUE(first->FinishStream());
    Dispose(first);
    ASSERT_TRUE(manager.UnlockVersionFolder(core::string(InRoot(kVersion).c_str())));

    // The cached data is cut short.
    const std::string dataPath = InRoot(std::string(kVersion) + "/__data");
    const std::string cached = ReadText(dataPath);
    ASSERT_GT(cached.size(), 10u);
    ASSERT_EQ(truncate(dataPath.c_str(), 10), 0);

    AssetBundleCachedLoader* again = NewLoader();
    EXPECT_FALSE(again->LoadSync());
    EXPECT_EQ(again->GetErrorCode(), kAssetBundleLoadErrorNone);
    EXPECT_FALSE(FileEntry(InRoot(kVersion).c_str()).Exists());
    // The download that follows is taken and cached afresh.
    ASSERT_TRUE(again->Feed(bytes.data(), bytes.size()));
    ASSERT_TRUE(again->FinishStream()) << again->GetError().c_str();
    EXPECT_EQ(ReadText(dataPath), cached);
    Dispose(again);
    EXPECT_TRUE(manager.UnlockVersionFolder(core::string(InRoot(kVersion).c_str())));
}

TEST_F(CacheWriterTest, LowSpaceFallsBackToAMemoryFolderWithOneWarning)
{
    CachingManager& manager = Manager();
    WaitUntilReady(*manager.GetDefaultCache());
    const std::string bytes = ArchiveBytes();
    cachetest::ScratchCacheHandler::s_FreeDiskSpace = 100;

    AssetBundleCachedLoader* loader = NewLoader();
    EXPECT_FALSE(loader->LoadSync());
    {
        LogCapture log;
        ASSERT_TRUE(loader->Feed(bytes.data(), bytes.size()));
        ASSERT_TRUE(loader->FinishStream()) << loader->GetError().c_str();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Not enough space in cache to write file '" +
                                                InRoot("game/hero/42000000000000000000000000000000") + "'.");
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeWarning);
    }
    const std::string folder = loader->GetDataFolder().c_str();
    EXPECT_EQ(folder.rfind("mem:/CAB-hero", 0), 0u) << folder;
    EXPECT_FALSE(Exists(InRoot("game/hero")));
    EXPECT_TRUE(manager.GetDefaultCache()->GetIndexSnapshot().empty());
    Dispose(loader);
}
} // namespace
