#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/LoadedObjectAwakeQueue.h"
#include "Runtime/Serialize/Tests/ThreadedLoadingTestSupport.h"

using namespace threadedtest;

namespace
{
std::vector<StoredObject> Numbered(std::int64_t count)
{
    std::vector<StoredObject> objects;
    for (std::int64_t local = 1; local <= count; ++local)
        objects.push_back({local, static_cast<std::int32_t>(local)});
    return objects;
}
} // namespace

TEST_F(ThreadedLoadingTest, AWholeFileReadOnTheLoadingThreadIsIntegratedInAwakeOrderOnTheMainThread)
{
    // Stored in an order unrelated to the awake order: texture before shader before other assets.
    WriteFile("shared.assets",
              LoggingFile({{1, 10}, {2, 20, 48}, {3, 30, 27}, {4, 40}, {5, 50, 48}, {6, 60, 27}}));
    IntegrationQueue queue;
    std::atomic<bool> loaded{false};
    bool failed = true;
    std::thread loader(
        [&]
        {
            LoadProgress progress;
            failed = m_Manager->LoadFileThreaded(Str("shared.assets"), nullptr, nullptr, -1, false, progress);
            dynamic_array<InstanceID> handed(kMemTempAlloc);
            m_Manager->HandOverActivations(handed);
            queue.Append(handed);
            loaded.store(true);
        });
    int integrated = 0;
    for (;;)
    {
        const bool done = loaded.load();
        integrated += IntegrateFrame(*m_Manager, queue);
        InstanceID next;
        if (done && !queue.Front(next))
            break;
        std::this_thread::yield();
    }
    loader.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(integrated, 6);
    EXPECT_EQ(s_Log.With("threaded").size(), 6u);
    EXPECT_EQ(s_Log.With("awake"), (std::vector<std::string>{"awake 30 3", "awake 60 3", "awake 20 3",
                                                             "awake 50 3", "awake 10 3", "awake 40 3"}));
    for (std::int64_t local = 1; local <= 6; ++local)
    {
        const InstanceID id = IDOf("shared.assets", local);
        LoggingAsset* asset = AsLogging(Live(id));
        ASSERT_NE(asset, nullptr) << local;
        EXPECT_EQ(asset->m_Value, 10 * local);
        EXPECT_TRUE(asset->IsPersistent());
        EXPECT_EQ(m_Manager->FindActivationObject(id), nullptr);
    }
    EXPECT_FALSE(m_Manager->HasPendingActivations());
}

TEST_F(ThreadedLoadingTest, ARangedLoadComputesTheIDsOfItsFileFromOneRange)
{
    WriteFile("level.moxel", LoggingFile(Numbered(500)));
    m_Manager->Lock();
    const std::uint32_t highestBefore = m_Manager->GetRemapper().GetHighestInstanceID();
    m_Manager->Unlock();
    std::vector<std::int64_t> locals;
    for (std::int64_t local = 1; local <= 500; ++local)
        locals.push_back(local);
    std::vector<InstanceID> ids(500, 0);
    float progressValue = -1.0f;
    LoadProgress progress(&progressValue, 0.9f, 500.0f);
    std::thread loader(
        [&]
        {
            EXPECT_FALSE(m_Manager->LoadFileThreaded(Str("level.moxel"), locals.data(), ids.data(), 500, true,
                                                     progress));
        });
    loader.join();

    const InstanceID first = static_cast<InstanceID>(highestBefore + 2);
    for (std::int64_t local = 1; local <= 500; ++local)
    {
        const InstanceID id = ids[local - 1];
        ASSERT_EQ(id, first + 2 * local) << local;
        Object* waiting = m_Manager->FindCompletedActivationObject(id);
        ASSERT_NE(AsLogging(waiting), nullptr) << local;
        EXPECT_EQ(AsLogging(waiting)->m_Value, local);
        EXPECT_FALSE(waiting->IsPersistent());
    }
    EXPECT_FLOAT_EQ(progressValue, 0.9f);
    EXPECT_FLOAT_EQ(progress.done, 500.0f);
    // The range is gone with the load: its IDs no longer stand for the file, and the next stored ID
    // lies above it.
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(ids[0], identifier));
    EXPECT_GT(IDOf("other.assets", 1), first + 1000);

    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 500u);
    EXPECT_EQ(s_Log.With("awake").size(), 500u);
}

TEST_F(ThreadedLoadingTest, TenThousandObjectsOfOneFileLoadCompletely)
{
    constexpr std::int64_t kCount = 10000;
    WriteFile("big.assets", LoggingFile(Numbered(kCount)));
    EXPECT_FALSE(m_Manager->LoadFileCompletely(Str("big.assets")));
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), static_cast<std::uint64_t>(kCount));
    // IDs were handed out in identifier order, so the sorted IDs follow the objects.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    m_Manager->GetSortedInstanceIDsOfFile(Str("big.assets"), ids);
    ASSERT_EQ(ids.size(), static_cast<size_t>(kCount));
    for (std::int64_t local = 1; local <= kCount; ++local)
    {
        LoggingAsset* asset = AsLogging(Live(ids[local - 1]));
        ASSERT_NE(asset, nullptr) << local;
        ASSERT_EQ(asset->m_Value, local);
        ASSERT_EQ(asset->m_Text, ("text" + std::to_string(local)).c_str());
    }
    EXPECT_EQ(s_Log.With("awake").size(), static_cast<size_t>(kCount));
    EXPECT_FALSE(m_Manager->HasPendingActivations());
    // Loaded objects are left alone by a second load.
    s_Log.Take();
    EXPECT_FALSE(m_Manager->LoadFileCompletely(Str("big.assets")));
    EXPECT_TRUE(s_Log.Take().empty());
}

TEST_F(ThreadedLoadingTest, AFileThatDoesNotOpenFailsTheLoadAndTouchesNothing)
{
    WriteBytes("broken.assets", Bytes(64, 0x5A));
    for (const char* path : {"missing.assets", "broken.assets"})
    {
        InstanceID ids[1] = {77};
        const std::int64_t locals[1] = {1};
        LoadProgress progress;
        EXPECT_TRUE(m_Manager->LoadFileThreaded(Str(path), locals, ids, 1, false, progress)) << path;
        EXPECT_EQ(ids[0], 77) << path;
        EXPECT_FLOAT_EQ(progress.done, 0.0f) << path;
        LogCapture log;
        EXPECT_TRUE(m_Manager->LoadFileCompletely(Str(path))) << path;
    }
    EXPECT_FALSE(m_Manager->HasPendingActivations());
}

TEST_F(ThreadedLoadingTest, AListLoadReadsOnlyWhatIsNeitherLiveNorWaitingAndStepsForEveryEntry)
{
    WriteFile("a.assets", LoggingFile({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {"b.assets"}));
    WriteFile("b.assets", LoggingFile({{9, 90}}));
    const InstanceID live = IDOf("a.assets", 1);
    ASSERT_NE(InstanceIDToObject(live, false), nullptr);
    const InstanceID waiting = IDOf("a.assets", 2);
    ASSERT_NE(m_Manager->ReadPersistentObject(waiting), nullptr);
    const InstanceID destroyed = IDOf("a.assets", 3);
    DeleteObject(InstanceIDToObject(destroyed, false));
    // Object 4 refers to an object of b.assets that nobody loaded.
    const InstanceID referenced = IDOf("b.assets", 9);
    s_Dereferences[4] = {referenced, nullptr};
    const InstanceID wanted = IDOf("a.assets", 4);
    s_Log.Take();

    struct Seen
    {
        std::vector<InstanceID> ids;
    } seen;
    float progressValue = -1.0f;
    LoadProgress progress(&progressValue, 1.0f, 7.0f);
    progress.callbacks.push_back({[](Object* object, void* user)
                                  { static_cast<Seen*>(user)->ids.push_back(object->GetInstanceID()); },
                                  &seen});
    const InstanceID list[] = {live, waiting, destroyed, 0, 9999, IDOf("missing.assets", 1), wanted};
    m_Manager->LoadObjectsThreaded(list, 7, progress);

    EXPECT_FLOAT_EQ(progressValue, 1.0f);
    EXPECT_EQ(seen.ids, std::vector<InstanceID>{wanted});
    EXPECT_EQ(s_Log.Take(), (std::vector<std::string>{"threaded 4", "threaded 90"}));
    // The referenced object was read by the same call and waits beside the listed one.
    ASSERT_NE(s_Dereferences[4].second, nullptr);
    EXPECT_EQ(m_Manager->FindCompletedActivationObject(referenced), s_Dereferences[4].second);
    EXPECT_NE(m_Manager->FindCompletedActivationObject(wanted), nullptr);
    EXPECT_EQ(Live(wanted), nullptr);
    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_NE(Live(wanted), nullptr);
    EXPECT_NE(Live(referenced), nullptr);
    EXPECT_NE(Live(waiting), nullptr);
}

TEST_F(ThreadedLoadingTest, ProgressStepsStopAtTheTotalAndAZeroTotalReadsOne)
{
    struct Case
    {
        float weight;
        float total;
        int steps;
        float expectedDone;
        float expectedValue;
    };
    const Case cases[] = {
        {0.9f, 0.0f, 1, 0.0f, 1.0f},
        {0.9f, 4.0f, 2, 2.0f, 0.45f},
        {0.9f, 4.0f, 6, 4.0f, 0.9f},
        {1.0f, 1.0f, 1, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        float value = -1.0f;
        LoadProgress progress(&value, c.weight, c.total);
        for (int i = 0; i < c.steps; ++i)
            progress.Step();
        EXPECT_FLOAT_EQ(progress.done, c.expectedDone) << c.total << " " << c.steps;
        EXPECT_FLOAT_EQ(value, c.expectedValue) << c.total << " " << c.steps;
    }
    LoadProgress untargeted;
    untargeted.Step();
    EXPECT_FLOAT_EQ(untargeted.done, 0.0f);
}

TEST_F(ThreadedLoadingTest, TheStopFlagEndsLoadsAtTheirNextCheck)
{
    WriteFile("level.assets", LoggingFile(Numbered(6)));
    struct Stopper
    {
        PersistentObjectManager* manager;
        int seen = 0;
    } stopper{m_Manager};
    LoadProgress progress;
    progress.callbacks.push_back({[](Object*, void* user)
                                  {
                                      Stopper& s = *static_cast<Stopper*>(user);
                                      if (++s.seen == 2)
                                          s.manager->StopLoading();
                                  },
                                  &stopper});
    EXPECT_FALSE(m_Manager->LoadFileThreaded(Str("level.assets"), nullptr, nullptr, -1, false, progress));
    EXPECT_TRUE(m_Manager->IsLoadingStopped());
    EXPECT_EQ(s_Log.Take(), (std::vector<std::string>{"threaded 1", "threaded 2"}));
    EXPECT_FLOAT_EQ(progress.done, 2.0f);

    // Later loads read nothing.
    const InstanceID later[] = {IDOf("level.assets", 3), IDOf("level.assets", 4)};
    LoadProgress listProgress;
    m_Manager->LoadObjectsThreaded(later, 2, listProgress);
    EXPECT_FALSE(m_Manager->LoadFileCompletely(Str("level.assets")));
    EXPECT_EQ(s_Log.With("threaded").size(), 0u);
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 2u);
}

TEST_F(ThreadedLoadingTest, TheMainThreadGivesUpWhileTheLoadingThreadHoldsTheActivationLock)
{
    WriteFile("level.assets", LoggingFile({{1, 1}, {2, 2}}));
    IntegrationQueue queue;
    // Object 1 was read and handed over earlier; object 2's threaded awake step holds the lock.
    const InstanceID first = IDOf("level.assets", 1);
    ASSERT_NE(m_Manager->ReadPersistentObject(first), nullptr);
    dynamic_array<InstanceID> handed(kMemTempAlloc);
    m_Manager->HandOverActivations(handed);
    ASSERT_EQ(handed.size(), 1u);
    queue.Append(handed);

    s_BlockingValue.store(2);
    std::thread loader(
        [&]
        {
            const InstanceID second[] = {IDOf("level.assets", 2)};
            LoadProgress progress;
            m_Manager->LoadObjectsThreaded(second, 1, progress);
        });
    while (!s_Blocked.load())
        std::this_thread::yield();
    EXPECT_EQ(IntegrateFrame(*m_Manager, queue), 0);
    EXPECT_EQ(Live(first), nullptr);
    s_Unblock.store(true);
    loader.join();
    EXPECT_EQ(IntegrateFrame(*m_Manager, queue), 1);
    EXPECT_NE(Live(first), nullptr);
    m_Manager->IntegrateAllThreadedObjects();
}

TEST_F(ThreadedLoadingTest, AnIDWhoseObjectIsNotCompletedStaysQueued)
{
    WriteFile("level.assets", LoggingFile({{1, 1}}));
    const InstanceID id = IDOf("level.assets", 1);
    // A placeholder: produced for a reference, not read yet.
    Object* placeholder = m_Manager->InstanceIDToObjectThreaded(id);
    ASSERT_NE(placeholder, nullptr);
    IntegrationQueue queue;
    dynamic_array<InstanceID> handed(kMemTempAlloc);
    m_Manager->HandOverActivations(handed);
    queue.Append(handed);

    EXPECT_EQ(IntegrateFrame(*m_Manager, queue), 0);
    InstanceID front = 0;
    EXPECT_TRUE(queue.Front(front));
    EXPECT_EQ(front, id);
    EXPECT_EQ(m_Manager->FindActivationObject(id), placeholder);
    EXPECT_EQ(Live(id), nullptr);

    m_Manager->CompleteActivation(id);
    EXPECT_EQ(IntegrateFrame(*m_Manager, queue), 1);
    EXPECT_EQ(Live(id), placeholder);
    // Never read: the placeholder keeps its constructed value.
    EXPECT_EQ(s_Log.Take(), (std::vector<std::string>{"threaded 0", "awake 0 3"}));
}

TEST_F(ThreadedLoadingTest, FilteringClearsLiveAndWaitingIDs)
{
    WriteFile("level.assets", LoggingFile({{1, 1}, {2, 2}, {3, 3}}));
    const InstanceID live = IDOf("level.assets", 1);
    ASSERT_NE(InstanceIDToObject(live, false), nullptr);
    const InstanceID waiting = IDOf("level.assets", 2);
    ASSERT_NE(m_Manager->InstanceIDToObjectThreaded(waiting), nullptr);
    const InstanceID unloaded = IDOf("level.assets", 3);
    InstanceID ids[] = {live, unloaded, waiting, 0, 12345};
    m_Manager->FilterLoadedInstanceIDs(ids, 5);
    EXPECT_EQ(std::vector<InstanceID>(ids, ids + 5), (std::vector<InstanceID>{0, unloaded, 0, 0, 12345}));
    m_Manager->IntegratePendingActivations();
}

TEST_F(ThreadedLoadingTest, ExtractedObjectsLeaveTheActivationMapForTheCallersQueue)
{
    WriteFile("scene.moxel", LoggingFile({{1, 1}, {2, 2, 27}, {3, 3}}));
    LoadProgress progress;
    ASSERT_FALSE(m_Manager->LoadFileThreaded(Str("scene.moxel"), nullptr, nullptr, -1, false, progress));
    const InstanceID extracted[] = {IDOf("scene.moxel", 3), 4242, IDOf("scene.moxel", 2)};
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    m_Manager->ExtractActivations(extracted, 3, queue);
    EXPECT_EQ(m_Manager->FindActivationObject(extracted[0]), nullptr);
    EXPECT_EQ(m_Manager->FindActivationObject(extracted[2]), nullptr);
    EXPECT_NE(m_Manager->FindActivationObject(IDOf("scene.moxel", 1)), nullptr);
    ASSERT_EQ(queue.GetBucket(LoadedObjectAwakeQueue::kTextureBucket).size(), 1u);
    EXPECT_EQ(queue.GetBucket(LoadedObjectAwakeQueue::kTextureBucket)[0].instanceID, extracted[2]);
    ASSERT_EQ(queue.GetBucket(LoadedObjectAwakeQueue::kOtherBucket).size(), 1u);
    EXPECT_EQ(queue.GetBucket(LoadedObjectAwakeQueue::kOtherBucket)[0].instanceID, extracted[0]);

    s_Log.Take();
    queue.RegisterInstanceIDs();
    queue.PersistentManagerAwakeFromLoad();
    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_EQ(s_Log.Take(), (std::vector<std::string>{"awake 2 3", "awake 3 3", "awake 1 3"}));
}
