// Asynchronous bundle work through the preload manager, with real bundles written by the test
// writers: bundle loads from files and memory on background jobs, finished and reported at
// integration; asset requests from a loaded bundle whose assets arrive with their preload lists
// before the request completes; and a bundle unloaded while a request on it is still queued.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/AssetBundleCachedLoader.h"
#include "Runtime/Assets/AssetBundleFileLoader.h"
#include "Runtime/Assets/AssetBundleLoadAssetOperation.h"
#include "Runtime/Assets/AssetBundleMemoryLoader.h"
#include "Runtime/Assets/AssetBundleUnload.h"
#include "Runtime/Assets/CachingManager.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/Tests/AssetBundleArchiveFixture.h"
#include "Runtime/Assets/Tests/CacheTestSupport.h"
#include "Runtime/Assets/Tests/FakeManagedClasses.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
using namespace bundlearchive;

constexpr ClassID kRecordingAssetClassID = 9301;

// Objects woken on the main thread, in order.
std::mutex s_WokenMutex;
std::vector<InstanceID> s_Woken;

std::vector<InstanceID> Woken()
{
    std::lock_guard<std::mutex> lock(s_WokenMutex);
    return s_Woken;
}

// The test asset, noting when it is woken after its load.
class RecordingAsset : public SerializedTestAsset
{
    MOXEL_DECLARE_OBJECT_CLASS(RecordingAsset, SerializedTestAsset)

    explicit RecordingAsset(MemLabelIdentifier label) : SerializedTestAsset(label) {}
    void AwakeFromLoad(int mode) override
    {
        SerializedTestAsset::AwakeFromLoad(mode);
        std::lock_guard<std::mutex> lock(s_WokenMutex);
        s_Woken.push_back(GetInstanceID());
    }
};

TypeInfo RecordingAsset::s_TypeInfo;

void RecordingAsset::RegisterClass()
{
    TypeRegistrationRecord record;
    record.base = TypeOf<SerializedTestAsset>();
    record.factory = &ProduceClassObject<RecordingAsset>;
    record.name = "RecordingAsset";
    record.classID = kRecordingAssetClassID;
    record.size = sizeof(RecordingAsset);
    record.storage = &s_TypeInfo;
    GetTypeRegistry()->RegisterClass(&record);
}

using managedtest::FakeClass;
using managedtest::Ptr;

// Managed classes: Object with the asset class below it, and a class no asset has.
FakeClass s_ObjectClass{nullptr, 0};
FakeClass s_AssetClass{&s_ObjectClass, kRecordingAssetClassID};
FakeClass s_OtherClass{&s_ObjectClass, -1};

// The hero bundle with preload lists: hero (2) needs 4 and 6, villain (3) needs 5.
BundleContents HeroWithDependencies()
{
    BundleContents contents;
    contents.assetClassID = kRecordingAssetClassID;
    contents.preloadTable = {4, 6, 2, 5, 3};
    contents.container = {{"assets/hero.png", 2, 0, 3}, {"assets/villain.png", 3, 3, 2}};
    contents.assets = {{2, 42, "hero"}, {3, 7, "villain"}, {4, 1, "cape"}, {5, 2, "mask"}, {6, 3, "sword"}};
    return contents;
}

class AsyncBundleLoadTest : public AssetBundleArchiveTest
{
protected:
    void RegisterAssetClasses() override
    {
        AssetBundleArchiveTest::RegisterAssetClasses();
        RecordingAsset::RegisterClass();
    }
    void SetUp() override
    {
        s_Woken.clear();
        AssetBundleArchiveTest::SetUp();
        ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 2));
        ASSERT_TRUE(CreateBackgroundJobQueue());
        SetComponentScriptingBridge(&m_Host);
        SetAssetStoredTypeQuery(&StoredTypesFromPersistentManager);
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        DestroyBackgroundJobQueue();
        DestroyJobQueue();
        for (InstanceID id : m_Survivors)
            DeleteObjectByInstanceID(id);
        SetAssetStoredTypeQuery(nullptr);
        SetComponentScriptingBridge(nullptr);
        AssetBundleArchiveTest::TearDown();
    }

    // Frames until the holder's reference is the last one (the pipeline and the manager have let
    // go); fails instead of hanging.
    static bool RunFramesUntilReleased(AsyncOperation& operation)
    {
        // Bounded by time, not by a frame count: a loaded machine may need many frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (operation.GetReferenceCount() == 1)
                return true;
            GetPreloadManager()->UpdatePreloading();
            std::this_thread::yield();
        }
        return false;
    }

    struct Outcome
    {
        InstanceID bundle = 0;
        std::int32_t code = 0;
        std::vector<std::string> reported;
        bool doneBeforeFrames = false;
        float progress = 0.0f;
    };

    // Starts the load, drives frames until it is finished and drops the creator's reference.
    template <class Loader, class Start>
    Outcome LoadAsync(Loader* loader, Start start)
    {
        LogCapture log;
        start(*loader);
        Outcome outcome;
        outcome.doneBeforeFrames = loader->IsDone() && loader->GetErrorCode() == kAssetBundleLoadErrorNone;
        EXPECT_TRUE(RunFramesUntilReleased(*loader));
        EXPECT_TRUE(loader->IsDone());
        outcome.bundle = loader->GetResultInstanceID();
        outcome.code = loader->GetErrorCode();
        outcome.progress = loader->GetProgress();
        for (const LogCapture::Entry& entry : log.Entries())
            outcome.reported.push_back(entry.message);
        loader->Release();
        if (outcome.bundle != 0)
            m_Bundles.push_back(outcome.bundle);
        return outcome;
    }
    Outcome LoadFileAsync(const std::string& path, std::uint64_t offset = 0, std::uint32_t crc = 0,
                          bool cancel = false)
    {
        AssetBundleFileLoader* loader = MOXEL_NEW(AssetBundleFileLoader, kMemFile, kMemFile);
        loader->SetPath(core::string(path.c_str()));
        loader->SetOffset(offset);
        loader->SetExpectedCRC(crc);
        if (cancel)
            loader->Cancel();
        return LoadAsync(loader, [](AssetBundleFileLoader& l) { l.LoadAsync(); });
    }
    Outcome LoadMemoryAsync(const Bytes& bytes)
    {
        AssetBundleMemoryLoader* loader = MOXEL_NEW(AssetBundleMemoryLoader, kMemFile, kMemFile);
        return LoadAsync(loader,
                         [&bytes](AssetBundleMemoryLoader& l) { l.LoadAsync(bytes.data(), bytes.size()); });
    }

    // The hero bundle with preload lists, loaded synchronously.
    AssetBundle* LoadHeroBundle()
    {
        ArchiveLayout layout;
        layout.node = BundleFile(HeroWithDependencies());
        const std::string path = WriteArchive("hero.bundle", layout);
        AssetBundleFileLoader* loader = MOXEL_NEW(AssetBundleFileLoader, kMemFile, kMemFile);
        loader->SetPath(core::string(path.c_str()));
        loader->LoadSync();
        const InstanceID id = loader->GetResultInstanceID();
        loader->Release();
        if (id != 0)
            m_Bundles.push_back(id);
        return Bundle(id);
    }

    static bool Loaded(InstanceID id)
    {
        const InstanceIdMap::iterator found = GetInstanceIdMap()->Find(id);
        return found != GetInstanceIdMap()->end() && found->value != nullptr;
    }
    static std::vector<InstanceID> IDsOf(const dynamic_array<Object*>& objects)
    {
        std::vector<InstanceID> out;
        for (Object* object : objects)
            out.push_back(object->GetInstanceID());
        return out;
    }
    static std::vector<InstanceID> Requested()
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        GetAssetBundleManager()->CollectRequestedObjects(ids);
        return std::vector<InstanceID>(ids.begin(), ids.end());
    }

    managedtest::FakeClassHost m_Host{&s_AssetClass, &s_ObjectClass};
    // Objects kept alive past their bundle's unloading.
    std::vector<InstanceID> m_Survivors;
};

TEST_F(AsyncBundleLoadTest, BundlesLoadFromFilesAndMemoryAndFinishOnlyAtIntegration)
{
    ArchiveLayout plain;
    plain.node = BundleFile(true);
    ArchiveLayout lz4 = plain;
    lz4.compression = kCompressionLZ4;
    const std::string plainPath = WriteArchive("plain.bundle", plain);
    const std::string offsetPath = WriteArchive("offset.bundle", lz4, 300);
    const Bytes memory = ReadWholeFile(WriteArchive("memory.bundle", lz4));

    struct Case
    {
        const char* what;
        const std::string* path;
        std::uint64_t offset;
    };
    const Case cases[] = {
        {"file in place", &plainPath, 0},
        {"file at an offset", &offsetPath, 300},
        {"memory", nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Outcome outcome =
            c.path != nullptr ? LoadFileAsync(*c.path, c.offset) : LoadMemoryAsync(memory);
        EXPECT_FALSE(outcome.doneBeforeFrames) << "the load is finished on the main thread";
        EXPECT_EQ(outcome.code, kAssetBundleLoadErrorNone);
        EXPECT_TRUE(outcome.reported.empty());
        EXPECT_EQ(outcome.progress, 1.0f);
        ASSERT_NE(outcome.bundle, 0);
        ExpectHeroBundle(outcome.bundle);
        UnloadBundle(outcome.bundle);
        m_Bundles.clear();
    }

    // The script's bundle getter drives the frames itself, also for a load not queued yet; a
    // failed load gives no bundle.
    for (const std::string& path : {plainPath, m_Folder / "missing.bundle"})
    {
        SCOPED_TRACE(path);
        LogCapture log;
        AssetBundleFileLoader* waited = MOXEL_NEW(AssetBundleFileLoader, kMemFile, kMemFile);
        waited->SetPath(core::string(path.c_str()));
        waited->LoadAsync();
        AssetBundle* bundle = waited->WaitForAssetBundle();
        EXPECT_EQ(bundle != nullptr, path == plainPath);
        EXPECT_EQ(bundle != nullptr ? bundle->GetInstanceID() : 0, waited->GetResultInstanceID());
        ASSERT_TRUE(RunFramesUntilReleased(*waited));
        waited->Release();
        if (bundle != nullptr)
            UnloadAssetBundle(bundle, true);
    }
}

TEST_F(AsyncBundleLoadTest, FailedLoadsCompleteWithTheirMessageReportedOnceAtIntegration)
{
    ArchiveLayout noFiles;
    noFiles.node = BundleFile(true);
    noFiles.nodeFlags = 0;
    const std::string noFilesPath = WriteArchive("nofiles.bundle", noFiles);
    ArchiveLayout hero;
    hero.node = BundleFile(true);
    const std::string heroPath = WriteArchive("hero.bundle", hero);
    const std::uint32_t good = ReferenceCRC32(hero.node);
    char crcMessage[200];
    std::snprintf(crcMessage, sizeof(crcMessage),
                  "CRC Mismatch. Provided 1234abcd, calculated %x from data. Will not load AssetBundle "
                  "'hero.bundle'",
                  good);

    struct Case
    {
        const char* what;
        std::string path; // empty: garbage bytes from memory
        std::uint32_t crc;
        std::int32_t code;
        std::string message;
    };
    const Case cases[] = {
        {"missing file", m_Folder / "missing.bundle", 0, kAssetBundleLoadErrorReadFailed,
         "Failed to read data for the AssetBundle 'missing.bundle'."},
        {"no serialized file", noFilesPath, 0, kAssetBundleLoadErrorNoSerializedData,
         "The AssetBundle 'nofiles.bundle' can't be loaded because it doesn't have serialized data."},
        {"wrong CRC", heroPath, 0x1234ABCD, kAssetBundleLoadErrorInvalidCRC, crcMessage},
        {"not an archive, from memory", "", 0, kAssetBundleLoadErrorDecompressFailed,
         "Failed to decompress data for the AssetBundle 'Memory'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Outcome outcome =
            c.path.empty() ? LoadMemoryAsync(Bytes(400, 0x5A)) : LoadFileAsync(c.path, 0, c.crc);
        EXPECT_EQ(outcome.bundle, 0);
        EXPECT_EQ(outcome.code, c.code);
        ASSERT_FALSE(outcome.reported.empty());
        EXPECT_EQ(outcome.reported.back(), c.message);
        EXPECT_EQ(std::count(outcome.reported.begin(), outcome.reported.end(), c.message), 1);
    }

    // A load cancelled before it started skips its work and reports nothing.
    const Outcome cancelled = LoadFileAsync(heroPath, 0, 0, true);
    EXPECT_EQ(cancelled.code, kAssetBundleLoadErrorCancelled);
    EXPECT_EQ(cancelled.bundle, 0);
    EXPECT_TRUE(cancelled.reported.empty());
    EXPECT_FALSE(GetPersistentObjectManager()->IsStreamLoaded(core::string(kFilePath)));
}

TEST_F(AsyncBundleLoadTest, RequestedAssetsArriveWithTheirPreloadListsBeforeTheRequestCompletes)
{
    AssetBundle* bundle = LoadHeroBundle();
    ASSERT_NE(bundle, nullptr);
    const InstanceID hero = AssetID(2), villain = AssetID(3), cape = AssetID(4), mask = AssetID(5),
                     sword = AssetID(6);
    for (InstanceID id : {hero, villain, cape, mask, sword})
        ASSERT_FALSE(Loaded(id));

    AssetBundleLoadAssetOperation* request =
        AssetBundleLoadAssetOperation::Create(bundle, core::string("hero"), Ptr(s_AssetClass), false);
    EXPECT_FALSE(request->IsDone()) << "queued: the preload thread has not run yet";
    EXPECT_TRUE(Requested().empty()) << "a request protects its objects only once it is done";
    // What was woken, and whether the request counted as done, when its completion callback ran.
    struct Completion
    {
        AssetBundleLoadAssetOperation* request;
        std::vector<InstanceID> woken;
        bool done = false;
    } completion{request, {}, false};
    request->SetCoroutineCallback([](Object*, void*) {}, nullptr, &completion,
                                  [](void* data)
                                  {
                                      Completion* seen = static_cast<Completion*>(data);
                                      seen->woken = Woken();
                                      seen->done = seen->request->IsDone();
                                  });
    ASSERT_TRUE(RunFramesUntilReleased(*request));

    std::vector<InstanceID> woken = completion.woken;
    std::sort(woken.begin(), woken.end());
    std::vector<InstanceID> slice{hero, cape, sword};
    std::sort(slice.begin(), slice.end());
    EXPECT_EQ(woken, slice) << "the asset and its list, all integrated before completion";
    EXPECT_TRUE(completion.done);
    EXPECT_FALSE(Loaded(villain));
    EXPECT_FALSE(Loaded(mask));
    EXPECT_EQ(request->GetProgress(), 1.0f);
    Object* asset = request->GetLoadedAsset();
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetInstanceID(), hero);
    EXPECT_EQ(static_cast<RecordingAsset*>(asset)->m_Value, 42);
    EXPECT_EQ(Requested(), slice);

    // Every asset, read before the request was driven at all: the getter waits for the queue.
    AssetBundleLoadAssetOperation* all =
        AssetBundleLoadAssetOperation::Create(bundle, core::string(), Ptr(s_ObjectClass), true);
    dynamic_array<Object*> assets(kMemTempAlloc);
    all->GetAllLoadedAssets(assets);
    EXPECT_TRUE(all->IsDone());
    EXPECT_EQ(IDsOf(assets), (std::vector<InstanceID>{hero, villain})) << "container order";
    EXPECT_TRUE(Loaded(mask));

    // Everything in memory, or nothing of the class: done at creation, never queued.
    struct Case
    {
        const char* name;
        FakeClass* klass;
        InstanceID expected;
    };
    const Case immediate[] = {
        {"villain", &s_AssetClass, villain}, {"hero", &s_OtherClass, 0}, {"nothing", &s_ObjectClass, 0}};
    for (const Case& c : immediate)
    {
        SCOPED_TRACE(c.name);
        AssetBundleLoadAssetOperation* now =
            AssetBundleLoadAssetOperation::Create(bundle, core::string(c.name), Ptr(*c.klass), false);
        EXPECT_TRUE(now->IsDone());
        EXPECT_FALSE(GetPreloadManager()->IsLoadingOrQueued());
        Object* found = now->GetLoadedAsset();
        EXPECT_EQ(found != nullptr ? found->GetInstanceID() : 0, c.expected);
        now->Release();
    }

    request->Release();
    all->Release();
    EXPECT_TRUE(Requested().empty());
}

TEST_F(AsyncBundleLoadTest, BundleUnloadedUnderAPendingRequestTakesWhatItsFlagSays)
{
    struct Case
    {
        const char* what;
        bool readBeforeUnload; // the thread has read the objects, the main thread not integrated them
        bool unloadAllObjects;
        bool assetSurvives;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {"queued, all objects", false, true, false, {"Asset bundle was already unloaded."}},
        {"queued, bundle only", false, false, false, {"Asset bundle was already unloaded."}},
        {"read, all objects", true, true, false, {}},
        {"read, bundle only", true, false, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // No thread runs at the start of a case, so the request waits until this case lets it run.
        GetPreloadManager()->Stop();
        AssetBundle* bundle = LoadHeroBundle();
        ASSERT_NE(bundle, nullptr);
        const InstanceID hero = AssetID(2);
        AssetBundleLoadAssetOperation* request =
            AssetBundleLoadAssetOperation::Create(bundle, core::string("hero"), Ptr(s_AssetClass), false);
        ASSERT_FALSE(request->IsDone());
        if (c.readBeforeUnload)
        {
            GetPreloadManager()->StartThreadIfNeeded(false);
            while (request->GetState() != PreloadOperation::kStatePerformed)
                std::this_thread::yield();
            ASSERT_FALSE(Loaded(hero));
        }

        LogCapture log;
        UnloadAssetBundle(bundle, c.unloadAllObjects);
        m_Bundles.clear();
        EXPECT_FALSE(GetPersistentObjectManager()->IsStreamLoaded(core::string(kFilePath)));
        ASSERT_TRUE(RunFramesUntilReleased(*request));
        EXPECT_TRUE(request->IsDone());
        Object* asset = request->GetLoadedAsset();
        EXPECT_EQ(asset != nullptr, c.assetSurvives);
        EXPECT_EQ(Loaded(hero), c.assetSurvives);
        std::vector<std::string> reported;
        for (const LogCapture::Entry& entry : log.Entries())
            reported.push_back(entry.message);
        EXPECT_EQ(reported, c.reported);
        request->Release();
        for (InstanceID id : Woken())
            m_Survivors.push_back(id);
    }

    // Unloading without the objects after a request has completed: what it handed out stays.
    AssetBundle* bundle = LoadHeroBundle();
    ASSERT_NE(bundle, nullptr);
    AssetBundleLoadAssetOperation* request =
        AssetBundleLoadAssetOperation::Create(bundle, core::string("hero"), Ptr(s_AssetClass), false);
    Object* hero = request->GetLoadedAsset();
    ASSERT_NE(hero, nullptr);
    const InstanceID heroID = hero->GetInstanceID();
    UnloadAssetBundle(bundle, false);
    m_Bundles.clear();
    EXPECT_EQ(request->GetLoadedAsset(), hero);
    EXPECT_EQ(static_cast<RecordingAsset*>(hero)->m_Value, 42);
    request->Release();
    for (InstanceID id : Woken())
        m_Survivors.push_back(id);
    EXPECT_TRUE(Loaded(heroID));

    // A bundle without an archive (never loaded, or unloaded already) is refused with an error; a
    // request without a bundle is done at once with a warning.
    LogCapture log;
    AssetBundle* empty = static_cast<AssetBundle*>(
        ProduceObject(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(empty, nullptr);
    UnloadAssetBundle(empty, true);
    DeleteObject(empty);
    AssetBundleLoadAssetOperation* orphan =
        AssetBundleLoadAssetOperation::Create(nullptr, core::string("hero"), Ptr(s_AssetClass), false);
    EXPECT_TRUE(orphan->IsDone());
    EXPECT_EQ(orphan->GetLoadedAsset(), nullptr);
    orphan->Release();
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Resource file has already been unloaded.");
    EXPECT_EQ(log.Entries()[1].message,
              "AssetBundleRequest won't complete. Asset bundle  was already unloaded.");
}
// Bundles whose data folder is a version folder of the cache, with the caching root in the
// scratch folder.
class CachedBundleUnloadTest : public AssetBundleArchiveTest
{
protected:
    LocalFileSystemHandler* MakeLocalHandler() override
    {
        EXPECT_TRUE(m_Folder.MakeDirectory("root"));
        return MOXEL_NEW(cachetest::ScratchCacheHandler, kMemFile, m_Folder / "root");
    }
    void TearDown() override
    {
        GetCachingManager()->Clear();
        AssetBundleArchiveTest::TearDown();
    }
};

TEST_F(CachedBundleUnloadTest, UnloadingACachedBundleUnlocksItsVersionFolderAndKeepsIt)
{
    cachetest::ScratchCacheHandler::s_FreeDiskSpace = -1;
    CachingManager* caching = GetCachingManager();
    caching->InitializeWithDefaultCache(core::string("game"));
    while (!caching->GetDefaultCache()->IsReady())
        Thread::Sleep(0.001);
    ArchiveLayout layout;
    layout.node = BundleFile(true);
    layout.compression = kCompressionLZ4;
    const Bytes bytes = ReadWholeFile(WriteArchive("hero.bundle", layout));

    AssetBundleCachedLoader* loader =
        MOXEL_NEW(AssetBundleCachedLoader, kMemFile, kMemFile, core::string("http://host/hero.bundle"));
    loader->SetCacheName(core::string("hero.bundle"));
    loader->SetHash(cachetest::HashOf(0x42));
    loader->SetConvertOnOwnThread(false);
    EXPECT_FALSE(loader->LoadSync()) << "nothing cached yet";
    ASSERT_TRUE(loader->Feed(bytes.data(), bytes.size()));
    ASSERT_TRUE(loader->FinishStream()) << loader->GetError().c_str();
    loader->FinishAndRelease();
    const InstanceID id = loader->GetResultInstanceID();
    loader->Release();
    AssetBundle* bundle = Bundle(id);
    ASSERT_NE(bundle, nullptr);
    ASSERT_TRUE(bundle->IsDataFolderCached());
    const core::string folder = bundle->GetDataFolder();
    EXPECT_TRUE(caching->GetDefaultCache()->IsFolderLockedHere(folder));

    UnloadAssetBundle(bundle, true);
    EXPECT_FALSE(caching->GetDefaultCache()->IsFolderLockedHere(folder));
    EXPECT_TRUE(FileEntry(AppendPathName(folder, core::string("__data")).c_str()).Exists())
        << "the cached version stays";
}
} // namespace
