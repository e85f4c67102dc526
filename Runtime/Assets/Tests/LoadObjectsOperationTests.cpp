// Object-list loads through the preload manager over files the test writer makes: the frame budget
// of each thread priority measured on a clock of the test's own, which only the objects' wake-ups
// move (so no frame can overrun its budget by more than one object); loaded textures whose GPU
// upload still runs, holding back every object behind them; and resource loads by path.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/LoadObjectsOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/PreloadModuleHooks.h"
#include "Runtime/Assets/ResourceLoadOperation.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/Tests/UnusedAssetTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/Tests/ThreadedLoadingTestSupport.h"

namespace
{
using namespace threadedtest;

constexpr ClassID kClockedAssetClassID = 9340;
constexpr std::int64_t kMillisecond = 1000000;

// The test's clock: it stands still except while a clocked asset wakes.
std::atomic<std::int64_t> s_Now{0};
std::atomic<std::int64_t> s_WakeCost{0};
std::atomic<int> s_Wakes{0};

std::int64_t TestClock()
{
    return s_Now.load();
}

// An asset whose wake-up after its load takes the set time on the test's clock.
class ClockedAsset : public LoggingAsset
{
    MOXEL_DECLARE_OBJECT_CLASS(ClockedAsset, LoggingAsset)

    explicit ClockedAsset(MemLabelIdentifier label) : LoggingAsset(label) {}
    void AwakeFromLoad(int mode) override
    {
        LoggingAsset::AwakeFromLoad(mode);
        s_Now.fetch_add(s_WakeCost.load());
        s_Wakes.fetch_add(1);
    }
};

TypeInfo ClockedAsset::s_TypeInfo;

void ClockedAsset::RegisterClass()
{
    RegisterLoggingClass<ClockedAsset>("ClockedAsset", kClockedAssetClassID, TypeOf<LoggingAsset>(), &s_TypeInfo);
}

// Uploads of the objects whose value is at least kFirstUploadValue: each is done once the
// fence's count reaches the object's value.
constexpr std::int32_t kFirstUploadValue = 1000;
std::atomic<std::int32_t> s_UploadFence{0};

bool FindPendingUpload(Object& object, const void*& fence, std::int32_t& fenceValue)
{
    auto* asset = static_cast<LoggingAsset*>(&object);
    if (!object.IsDerivedFrom(TypeOf<LoggingAsset>()) || asset->m_Value < kFirstUploadValue)
        return false;
    fence = &s_UploadFence;
    fenceValue = asset->m_Value;
    return true;
}

bool IsUploadFinished(const void* fence, std::int32_t fenceValue)
{
    return static_cast<const std::atomic<std::int32_t>*>(fence)->load() >= fenceValue;
}

std::atomic<int> s_UploadSteps{0};
void RunUploadStep()
{
    s_UploadSteps.fetch_add(1);
}

const AsyncUploadHooks kUploadHooks = {&FindPendingUpload, &IsUploadFinished, &RunUploadStep};

class LoadObjectsOperationTest : public ThreadedLoadingTest
{
protected:
    void SetUp() override
    {
        ThreadedLoadingTest::SetUp();
        s_Now.store(0);
        s_Wakes.store(0);
        s_UploadFence.store(0);
        s_UploadSteps.store(0);
        m_PreviousClock = SetPreloadClock(&TestClock);
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        SetAsyncUploadHooks(nullptr);
        SetPreloadClock(m_PreviousClock);
        for (LoadObjectsOperation* operation : m_Operations)
            operation->Release();
        ThreadedLoadingTest::TearDown();
    }
    void RegisterTestClasses() override
    {
        ThreadedLoadingTest::RegisterTestClasses();
        ClockedAsset::RegisterClass();
    }

    // A queued load of the file's objects, its background part already done.
    LoadObjectsOperation* LoadInBackground(const char* path, const std::vector<std::int64_t>& locals)
    {
        LoadObjectsOperation* operation = MOXEL_NEW(LoadObjectsOperation, kMemFile, kMemFile);
        m_Operations.push_back(operation);
        for (std::int64_t local : locals)
            operation->GetInstanceIDs().push_back(IDOf(path, local));
        PreloadManager* preload = GetPreloadManager();
        preload->AddToQueue(operation);
        preload->StartThreadIfNeeded(false);
        while (operation->GetState() != PreloadOperation::kStatePerformed)
            std::this_thread::yield();
        return operation;
    }

    PreloadClockFunction m_PreviousClock = nullptr;
    std::vector<LoadObjectsOperation*> m_Operations;
};

TEST_F(LoadObjectsOperationTest, EachFrameSpendsItsPrioritysBudgetAndOverrunsByLessThanOneObject)
{
    std::vector<StoredObject> stored;
    std::vector<std::int64_t> locals;
    for (std::int64_t local = 1; local <= 60; ++local)
    {
        stored.push_back({local, static_cast<std::int32_t>(local), kClockedAssetClassID});
        locals.push_back(local);
    }

    const struct
    {
        int priority;
        std::int64_t costMs;
        int objectsPerFrame; // the least count whose wake-ups reach the budget
    } cases[] = {
        {0, 1, 2},  // 2 ms: the wake-ups start at 0 and 1 ms
        {1, 3, 2},  // 4 ms: at 0 and 3 ms; the frame ends 2 ms over
        {2, 4, 3},  // 10 ms: at 0, 4 and 8 ms
        {4, 7, 8},  // 50 ms: at 0, 7, ..., 49 ms
        {3, 5, 1},  // another value is 4 ms
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.priority);
        GetPreloadManager()->SetThreadPriority(c.priority);
        s_WakeCost.store(c.costMs * kMillisecond);
        // A file of its own: objects deleted after a case count as destroyed in their file.
        const std::string file = "clocked" + std::to_string(c.priority) + ".assets";
        WriteFile(file, LoggingFile(stored));
        LoadObjectsOperation* operation = LoadInBackground(file.c_str(), locals);
        const int budgetMs = GetPreloadTimeSliceMs(c.priority);
        std::vector<int> perFrame;
        for (int frame = 0; frame < 200 && !operation->IsDone(); ++frame)
        {
            const int before = s_Wakes.load();
            const std::int64_t start = s_Now.load();
            GetPreloadManager()->UpdatePreloading();
            perFrame.push_back(s_Wakes.load() - before);
            EXPECT_LT(s_Now.load() - start, (budgetMs + c.costMs) * kMillisecond) << "frame " << frame;
        }
        ASSERT_TRUE(operation->IsDone());
        int total = 0;
        for (size_t frame = 0; frame < perFrame.size(); ++frame)
        {
            total += perFrame[frame];
            // Only the frame that takes the last objects may wake fewer.
            if (total < static_cast<int>(locals.size()))
                EXPECT_EQ(perFrame[frame], c.objectsPerFrame) << "frame " << frame;
            else
                EXPECT_LE(perFrame[frame], c.objectsPerFrame) << "frame " << frame;
        }
        EXPECT_EQ(total, static_cast<int>(locals.size()));
        DeleteAllLiveObjects();
    }
}

TEST_F(LoadObjectsOperationTest, AZeroBudgetIntegratesNothingUntilTheQueuesAreEmpty)
{
    WriteFile("two.assets", LoggingFile({{1, 1}, {2, 2}}));
    LoadObjectsOperation* operation = LoadInBackground("two.assets", {1, 2});
    ASSERT_EQ(operation->GetQueuedObjectCount(), 2u);
    EXPECT_FALSE(operation->IntegrateIncrementally(0));
    EXPECT_EQ(operation->GetQueuedObjectCount(), 2u);
    EXPECT_EQ(Live(IDOf("two.assets", 1)), nullptr);
    GetPreloadManager()->WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(Live(IDOf("two.assets", 1)), nullptr);
    EXPECT_TRUE(operation->IntegrateIncrementally(0)) << "nothing left to integrate";
}

TEST_F(LoadObjectsOperationTest, ATextureWhoseUploadRunsHoldsBackEveryObjectBehindIt)
{
    SetAsyncUploadHooks(&kUploadHooks);
    s_WakeCost.store(0);
    // Three textures with uploads finishing in the order of their values, and one plain asset.
    WriteFile("uploads.assets", LoggingFile({{1, kFirstUploadValue + 1, kClockedAssetClassID},
                                             {2, kFirstUploadValue + 2, kClockedAssetClassID},
                                             {3, kFirstUploadValue + 3, kClockedAssetClassID},
                                             {4, 4, kClockedAssetClassID}}));
    LoadObjectsOperation* operation = LoadInBackground("uploads.assets", {1, 2, 3, 4});
    EXPECT_EQ(operation->GetUploadWaitCount(), 3u);

    const auto live = [&](std::int64_t local) { return Live(IDOf("uploads.assets", local)) != nullptr; };
    for (int frame = 0; frame < 3; ++frame)
        GetPreloadManager()->UpdatePreloading();
    EXPECT_FALSE(live(1));
    EXPECT_FALSE(live(4)) << "the plain asset waits behind the uploads";
    EXPECT_FALSE(operation->IsDone());
    EXPECT_GE(s_UploadSteps.load(), 3) << "the upload manager runs once per step";

    s_UploadFence.store(kFirstUploadValue + 2);
    GetPreloadManager()->UpdatePreloading();
    EXPECT_TRUE(live(1));
    EXPECT_TRUE(live(2));
    EXPECT_FALSE(live(3));
    EXPECT_FALSE(live(4));
    EXPECT_EQ(operation->GetUploadWaitCount(), 1u);

    s_UploadFence.store(kFirstUploadValue + 3);
    GetPreloadManager()->UpdatePreloading();
    EXPECT_TRUE(live(3));
    EXPECT_TRUE(live(4));
    EXPECT_TRUE(operation->IsDone());
}

// The engine's classes (the resource manager's among them) with the logging asset, but none of the
// logging classes named like engine classes.
class ResourceLoadOperationTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        s_Log.Take();
        ASSERT_TRUE(RegisterResourceManagerFactory());
        PersistentManagerTest::SetUp();
        InitializeManagerContextTypes();
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        SetManagerPtrInContext(kResourceManagerIndex, nullptr);
        for (ResourceLoadOperation* operation : m_Requests)
            operation->Release();
        DeleteAllLiveObjects();
        PersistentManagerTest::TearDown();
        AttachCoreClassFactory(147, nullptr, 0);
    }
    void RegisterTestClasses() override
    {
        RegisterAllClasses();
        LoggingAsset::RegisterClass();
    }

    InstanceID IDOf(const char* path, std::int64_t local)
    {
        return m_Manager->PathAndLocalIDToInstanceID(Str(path), local);
    }
    static bool IsLive(InstanceID id)
    {
        const InstanceIdMap::iterator found = GetInstanceIdMap()->Find(id);
        return found != GetInstanceIdMap()->end() && found->value != nullptr;
    }

    void InstallResources(const std::vector<std::pair<std::string, InstanceID>>& entries)
    {
        auto* resources = static_cast<ResourceManager*>(
            ProduceObject(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(resources, nullptr);
        ASSERT_TRUE(unusedassettest::ReadContainer(*resources, entries));
        ASSERT_TRUE(SetManagerPtrInContext(kResourceManagerIndex, resources));
    }
    ResourceLoadOperation* Request(const char* path)
    {
        ResourceLoadOperation* operation = CreateResourceLoadOperation(core::string(path));
        if (operation != nullptr)
            m_Requests.push_back(operation);
        return operation;
    }

    std::vector<ResourceLoadOperation*> m_Requests;
};

TEST_F(ResourceLoadOperationTest, APathThatNamesNothingIsDoneAtOnceWithoutBeingQueued)
{
    ResourceLoadOperation* withoutManager = Request("anything");
    ASSERT_NE(withoutManager, nullptr);
    EXPECT_TRUE(withoutManager->IsDone());

    WriteFile("resources.assets", LoggingFile({{1, 1}, {2, 2}}));
    InstallResources({{"hero", IDOf("resources.assets", 1)}, {"villain", IDOf("resources.assets", 2)}});
    ResourceLoadOperation* missing = Request("nobody");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->IsDone());
    EXPECT_FLOAT_EQ(missing->GetProgress(), 1.0f);
    EXPECT_EQ(missing->GetReferenceCount(), 1) << "the preload manager never held it";
    EXPECT_FALSE(GetPreloadManager()->IsLoadingOrQueued());
}

TEST_F(ResourceLoadOperationTest, APathLoadsItsEntriesAndAnEmptyPathLoadsEveryEntry)
{
    WriteFile("resources.assets", LoggingFile({{1, 1}, {2, 2}, {3, 3}}));
    InstallResources({{"hero", IDOf("resources.assets", 1)},
                      {"hero", IDOf("resources.assets", 2)},
                      {"villain", IDOf("resources.assets", 3)}});

    ResourceLoadOperation* heroes = Request("Hero");
    ASSERT_NE(heroes, nullptr);
    EXPECT_TRUE(GetPreloadManager()->IsLoadingOrQueued());
    GetPreloadManager()->WaitForAllOperations();
    EXPECT_TRUE(heroes->IsDone());
    EXPECT_TRUE(IsLive(IDOf("resources.assets", 1)));
    EXPECT_TRUE(IsLive(IDOf("resources.assets", 2)));
    EXPECT_FALSE(IsLive(IDOf("resources.assets", 3))) << "only the entries under the path";

    ResourceLoadOperation* all = Request("");
    ASSERT_NE(all, nullptr);
    GetPreloadManager()->WaitForAllOperations();
    EXPECT_TRUE(all->IsDone());
    EXPECT_TRUE(IsLive(IDOf("resources.assets", 3)));
}
} // namespace
