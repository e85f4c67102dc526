// Web streams over real bundle archives written by the test writers: chunks fed on a download
// thread while the main thread runs the per-frame step, the bundle built on the main thread, the
// references of the list and of the download, failures, caching and the shutdown clean-up.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Linux/WebStreams/WebStream.h"
#include "Runtime/Assets/Tests/AssetBundleArchiveFixture.h"
#include "Runtime/Assets/Tests/CacheTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Threads/Thread.h"

namespace
{
using namespace bundlearchive;

const char* const kURL = "http://host/bundles/hero.bundle?v=3";

class WebStreamTest : public AssetBundleArchiveTest
{
protected:
    LocalFileSystemHandler* MakeLocalHandler() override
    {
        EXPECT_TRUE(m_Folder.MakeDirectory("cacheroot"));
        return MOXEL_NEW(cachetest::ScratchCacheHandler, kMemFile, m_Folder / "cacheroot");
    }

    void SetUp() override
    {
        AssetBundleArchiveTest::SetUp();
        InitializeWebStreams();
        // The hero bundle with a villain of 100000 bytes, stored uncompressed: its archive spans
        // several of the blocks in which the loader's conversion takes the bytes it is fed.
        BundleContents contents;
        contents.container = {{"assets/hero.png", 2}, {"assets/villain.png", 3}};
        contents.assets = {{2, 42, "hero"}, {3, 7, std::string(100000, 'v')}};
        ArchiveLayout layout;
        layout.node = BundleFile(contents);
        m_Bytes = ReadWholeFile(WriteArchive("hero.bundle", layout));
        ASSERT_GT(m_Bytes.size(), 100000u);
    }

    void TearDown() override
    {
        CleanupWebStreams();
        if (m_CachingUp)
            GetCachingManager()->Clear();
        AssetBundleArchiveTest::TearDown();
    }

    // A stream as a download makes it: created, then retained by the download.
    static WebStream* NewStream(std::uint32_t crc = 0, bool cache = false)
    {
        WebStream* stream = MOXEL_NEW(WebStream, kMemFile, kURL, core::string("hero.bundle"),
                                      cachetest::HashOf(0x42), crc, cache);
        stream->Retain();
        return stream;
    }

    // The archive in three chunks, the last one marked.
    void FeedInThreeChunks(WebStream& stream) const
    {
        const size_t third = m_Bytes.size() / 3;
        stream.Feed(m_Bytes.data(), static_cast<int>(third), false);
        stream.Feed(m_Bytes.data() + third, static_cast<int>(third), false);
        stream.Feed(m_Bytes.data() + 2 * third, static_cast<int>(m_Bytes.size() - 2 * third), true);
    }

    void StartCaching()
    {
        cachetest::ScratchCacheHandler::s_FreeDiskSpace = -1;
        GetCachingManager()->InitializeWithDefaultCache(core::string("game"));
        m_CachingUp = true;
        while (!GetCachingManager()->GetDefaultCache()->IsReady())
            Thread::Sleep(0.001);
    }

    Bytes m_Bytes;
    bool m_CachingUp = false;
};

TEST_F(WebStreamTest, AStreamFedOnTheDownloadThreadIsDoneOnlyAfterTheNextFrameStep)
{
    WebStream* stream = NewStream();
    EXPECT_EQ(stream->GetReferenceCount(), 2);
    EXPECT_EQ(GetListedWebStreamCount(), 1);

    std::thread download([&] { FeedInThreeChunks(*stream); });
    download.join();
    EXPECT_FALSE(stream->IsDone()) << "the last chunk alone does not finish the stream";
    EXPECT_FALSE(stream->HasFailed());
    EXPECT_FALSE(stream->IsCached());

    UpdateWebStreamList();
    EXPECT_TRUE(stream->IsDone());
    EXPECT_EQ(stream->GetReferenceCount(), 1);
    EXPECT_FALSE(stream->IsListed());

    const InstanceID bundle = stream->GetAssetBundleInstanceID();
    ASSERT_NE(bundle, 0);
    m_Bundles.push_back(bundle);
    ExpectHeroBundle(bundle);
    // The loader is gone: a second call answers from the stream.
    EXPECT_EQ(stream->GetAssetBundleInstanceID(), bundle);
    stream->Release();
    EXPECT_EQ(GetListedWebStreamCount(), 0);
}

TEST_F(WebStreamTest, TheFrameStepRunningWhileTheDownloadFeedsNeverFinishesAStreamEarly)
{
    WebStream* stream = NewStream();
    std::atomic<bool> lastChunkFed{false};
    std::thread download(
        [&]
        {
            const size_t step = 997;
            for (size_t offset = 0; offset < m_Bytes.size(); offset += step)
            {
                const size_t size = std::min(step, m_Bytes.size() - offset);
                const bool last = offset + size == m_Bytes.size();
                stream->Feed(m_Bytes.data() + offset, static_cast<int>(size), last);
            }
            lastChunkFed = true;
        });
    // The main thread's frames go on while the bytes arrive. No frame count bounds the loop: a slow
    // machine may need any number of frames for the download, and the loop still ends, because
    // the frame step after the last chunk either finishes the stream or fails the test.
    bool sawDone = false;
    while (!sawDone)
    {
        const bool fedBefore = lastChunkFed.load();
        UpdateWebStreamList();
        if (stream->IsDone())
        {
            sawDone = true;
            EXPECT_FALSE(stream->HasFailed());
        }
        else if (fedBefore)
        {
            ADD_FAILURE() << "a stream whose last chunk was fed is not done after a frame step";
            break;
        }
    }
    download.join();
    EXPECT_TRUE(sawDone);
    const InstanceID bundle = stream->GetAssetBundleInstanceID();
    EXPECT_NE(bundle, 0);
    m_Bundles.push_back(bundle);
    stream->Release();
}

TEST_F(WebStreamTest, WaitingReturnsOnceTheLastChunkIsFedAndLetsTheListGo)
{
    WebStream* stream = NewStream();
    std::thread download(
        [&]
        {
            Thread::Sleep(0.02);
            FeedInThreeChunks(*stream);
        });
    stream->WaitUntilDone();
    EXPECT_TRUE(stream->IsDone());
    EXPECT_EQ(stream->GetReferenceCount(), 1);
    download.join();
    const InstanceID bundle = stream->GetAssetBundleInstanceID();
    EXPECT_NE(bundle, 0);
    m_Bundles.push_back(bundle);
    stream->Release();
}

TEST_F(WebStreamTest, TheExpectedSizeIsTheArchiveHeadersOnceItHasArrived)
{
    WebStream* stream = NewStream();
    EXPECT_EQ(stream->GetExpectedSize(), 0u);
    const int first = 40000;
    stream->Feed(m_Bytes.data(), first, false);
    EXPECT_EQ(stream->GetExpectedSize(), m_Bytes.size());
    stream->SetPriority(3);
    stream->Feed(m_Bytes.data() + first, static_cast<int>(m_Bytes.size() - first), true);
    UpdateWebStreamList();
    EXPECT_TRUE(stream->IsDone());
    stream->Release();
}

TEST_F(WebStreamTest, ARejectedFirstChunkFailsTheStreamAtOnce)
{
    WebStream* stream = NewStream();
    // More than one conversion block of bytes that are no archive.
    const Bytes garbage(40000, 0x5A);
    {
        LogCapture log;
        stream->Feed(garbage.data(), static_cast<int>(garbage.size()), false);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "Unable to convert the archive: its signature is not one of an archive");
    }
    EXPECT_TRUE(stream->HasFailed());
    EXPECT_TRUE(stream->IsDone()) << "a failed stream is done at once";

    // The download is still under way: the list keeps the stream.
    UpdateWebStreamList();
    EXPECT_TRUE(stream->IsListed());
    EXPECT_EQ(stream->GetReferenceCount(), 2);

    // Later chunks are refused; once the last one arrived the list lets go.
    stream->Feed(m_Bytes.data(), static_cast<int>(m_Bytes.size()), true);
    UpdateWebStreamList();
    EXPECT_FALSE(stream->IsListed());
    EXPECT_EQ(stream->GetAssetBundleInstanceID(), 0);
    EXPECT_FALSE(stream->IsCached());
    stream->Release();
    EXPECT_EQ(GetListedWebStreamCount(), 0);
}

TEST_F(WebStreamTest, AStoppedTransferEndsTheStreamWithAnEmptyLastChunk)
{
    WebStream* stream = NewStream();
    LogCapture log;
    std::thread download(
        [&]
        {
            stream->Feed(m_Bytes.data(), static_cast<int>(m_Bytes.size() / 2), false);
            stream->Feed(nullptr, 0, true);
        });
    stream->WaitUntilDone();
    download.join();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message.rfind("Unable to convert the archive: the data ended after ", 0), 0u)
        << log.Entries()[0].message;
    EXPECT_TRUE(stream->HasFailed());
    EXPECT_TRUE(stream->IsDone());
    EXPECT_EQ(stream->GetAssetBundleInstanceID(), 0);
    stream->Release();
}

TEST_F(WebStreamTest, ABundleWithTheWrongCRCGivesNoBundle)
{
    WebStream* stream = NewStream(0x12345678u);
    FeedInThreeChunks(*stream);
    EXPECT_TRUE(stream->HasFailed());
    UpdateWebStreamList();
    EXPECT_TRUE(stream->IsDone());
    EXPECT_EQ(stream->GetAssetBundleInstanceID(), 0);
    stream->Release();
}

TEST_F(WebStreamTest, ACachedStreamIsWrittenIntoTheCacheUnderItsNameAndHash)
{
    StartCaching();
    WebStream* stream = NewStream(0, true);
    FeedInThreeChunks(*stream);
    ASSERT_FALSE(stream->HasFailed());
    EXPECT_TRUE(stream->IsCached());
    UpdateWebStreamList();
    const InstanceID id = stream->GetAssetBundleInstanceID();
    ASSERT_NE(id, 0);
    m_Bundles.push_back(id);
    ExpectHeroBundle(id);
    AssetBundle* bundle = Bundle(id);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->IsDataFolderCached());
    EXPECT_EQ(std::string(bundle->GetDataFolder().c_str()),
              m_Folder / "cacheroot/game/hero/42000000000000000000000000000000");
    stream->Release();
}

TEST_F(WebStreamTest, WithoutRoomInTheCacheTheStreamStillLoadsButIsNotCached)
{
    StartCaching();
    cachetest::ScratchCacheHandler::s_FreeDiskSpace = 10;
    WebStream* stream = NewStream(0, true);
    {
        LogCapture log;
        FeedInThreeChunks(*stream);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message.rfind("Not enough space in cache to write file '", 0), 0u)
            << log.Entries()[0].message;
    }
    ASSERT_FALSE(stream->HasFailed());
    EXPECT_FALSE(stream->IsCached());
    UpdateWebStreamList();
    const InstanceID id = stream->GetAssetBundleInstanceID();
    ASSERT_NE(id, 0);
    m_Bundles.push_back(id);
    EXPECT_FALSE(Bundle(id)->IsDataFolderCached());
    stream->Release();
}

TEST_F(WebStreamTest, ADownloadThatLetsGoEarlyLeavesTheStreamToTheList)
{
    WebStream* stream = NewStream();
    stream->Feed(m_Bytes.data(), 1000, false);
    stream->Release();
    EXPECT_EQ(GetListedWebStreamCount(), 1) << "the list still holds it";
    std::thread download(
        [&] { stream->Feed(m_Bytes.data() + 1000, static_cast<int>(m_Bytes.size() - 1000), true); });
    download.join();
    // The step gives up the last reference: the stream and its loader are destroyed (a leak
    // would show in the sanitizer's report).
    UpdateWebStreamList();
    EXPECT_EQ(GetListedWebStreamCount(), 0);
}

TEST_F(WebStreamTest, ShutdownDestroysListOnlyStreamsAndDetachesHeldOnes)
{
    WebStream* held = NewStream();
    WebStream* listOnly = NewStream();
    listOnly->Release();
    FeedInThreeChunks(*held);
    EXPECT_EQ(GetListedWebStreamCount(), 2);

    CleanupWebStreams();
    EXPECT_EQ(GetListedWebStreamCount(), 0);
    EXPECT_FALSE(held->IsListed());
    EXPECT_EQ(held->GetReferenceCount(), 1);
    // Its download lets go later: destroyed without a list.
    held->Release();
    InitializeWebStreams();
}

TEST_F(WebStreamTest, TheListWritesItsFrameStepWhileItExists)
{
    EXPECT_EQ(GetPlayerLoopCallbacks().UpdateWebStreams, &UpdateWebStreamList);
    CleanupWebStreams();
    EXPECT_EQ(GetPlayerLoopCallbacks().UpdateWebStreams, nullptr);

    // A stream made without the list belongs to its download alone and is refused a list.
    LogCapture log;
    WebStream* orphan = NewStream();
    EXPECT_EQ(orphan->GetReferenceCount(), 1);
    EXPECT_FALSE(orphan->IsListed());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              std::string("Web stream of '") + kURL + "' made while web streams are shut down");
    orphan->Release();

    InitializeWebStreams();
    EXPECT_EQ(GetPlayerLoopCallbacks().UpdateWebStreams, &UpdateWebStreamList);
}
} // namespace
