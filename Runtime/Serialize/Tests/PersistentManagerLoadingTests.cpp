#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestFixture.h"

using namespace serializedtest;

namespace
{
constexpr ClassID kRecordingAssetClassID = 9310;

// What loaded objects went through, in order: "read <value>", "threaded <value>", "awake <value> <mode>".
// Objects may be read on a loading thread while others wake on the main thread.
std::vector<std::string> s_Events;
std::mutex s_EventsMutex;

void Record(const std::string& event)
{
    std::lock_guard<std::mutex> lock(s_EventsMutex);
    s_Events.push_back(event);
}

// A dereference made from inside the read of the object with that value: {target ID, on the
// loading thread}, and what it found.
struct Dereference
{
    InstanceID target;
    bool onLoadingThread;
    Object* found;
};
std::map<std::int32_t, Dereference> s_Dereferences;

class RecordingAsset : public SerializedTestAsset
{
    MOXEL_DECLARE_OBJECT_CLASS(RecordingAsset, SerializedTestAsset)

    explicit RecordingAsset(MemLabelIdentifier label) : SerializedTestAsset(label) {}

    void VirtualTransferStreamRead(StreamReadTransfer& transfer) override
    {
        Super::VirtualTransferStreamRead(transfer);
        AfterRead();
    }
    void VirtualTransferSafeRead(SafeReadTransfer& transfer) override
    {
        Super::VirtualTransferSafeRead(transfer);
        AfterRead();
    }
    void AwakeFromLoadThreaded() override { Record("threaded " + std::to_string(m_Value)); }
    void AwakeFromLoad(int mode) override
    {
        Record("awake " + std::to_string(m_Value) + " " + std::to_string(mode));
    }

private:
    void AfterRead()
    {
        Record("read " + std::to_string(m_Value));
        const auto found = s_Dereferences.find(m_Value);
        if (found != s_Dereferences.end())
            found->second.found = InstanceIDToObject(found->second.target, found->second.onLoadingThread);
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

// A file of recording assets: {local identifier, value}.
FileDescription RecordingFile(const std::vector<std::pair<std::int64_t, std::int32_t>>& objects,
                              const std::vector<std::string>& externals = {})
{
    FileDescription file = FileWithExternals(externals);
    file.types[0].classID = kRecordingAssetClassID;
    file.objects.clear();
    for (const auto& [local, value] : objects)
        file.objects.push_back(
            AssetObject(17, local, AssetBytes(value, "text" + std::to_string(value), 1.5f, false)));
    return file;
}

RecordingAsset* AsRecording(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(TypeOf<RecordingAsset>())
               ? static_cast<RecordingAsset*>(object)
               : nullptr;
}
} // namespace

class PersistentManagerLoadingTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        s_Events.clear();
        s_Dereferences.clear();
        PersistentManagerTest::SetUp();
    }
    void TearDown() override
    {
        for (Object* object : m_Loaded)
            DeleteObject(object);
        PersistentManagerTest::TearDown();
    }
    void RegisterTestClasses() override { RecordingAsset::RegisterClass(); }

    InstanceID IDOf(const char* path, std::int64_t local)
    {
        return m_Manager->PathAndLocalIDToInstanceID(Str(path), local);
    }
    RecordingAsset* Load(InstanceID id)
    {
        Object* object = InstanceIDToObject(id, false);
        if (object != nullptr)
            m_Loaded.push_back(object);
        return AsRecording(object);
    }

    std::vector<Object*> m_Loaded;
};

TEST_F(PersistentManagerLoadingTest, ADereferenceLoadsRegistersAndWakesTheObjectOnce)
{
    WriteFile("level.assets", RecordingFile({{1, 7}, {5, 8}}));
    LogCapture log;
    const InstanceID id = IDOf("level.assets", 1);
    RecordingAsset* asset = Load(id);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetInstanceID(), id);
    EXPECT_EQ(asset->m_Text, "text7");
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_EQ(s_Events, (std::vector<std::string>{"read 7", "threaded 7", "awake 7 3"}));
    EXPECT_EQ(InstanceIDToObject(id, false), asset);
    EXPECT_EQ(InstanceIDToObject(id, true), asset);
    EXPECT_EQ(s_Events.size(), 3u);
    EXPECT_EQ(m_Manager->FindActivationObject(id), nullptr);
    EXPECT_TRUE(IsObjectAvailable(IDOf("level.assets", 5)));

    // IDs of no file, of a missing file and of an object the file lacks give null quietly.
    for (InstanceID none : {IDOf("missing.assets", 1), IDOf("level.assets", 3), 9999, 0, -12})
        EXPECT_EQ(Load(none), nullptr) << none;
    EXPECT_FALSE(IsObjectAvailable(IDOf("level.assets", 3)));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PersistentManagerLoadingTest, ADestroyedObjectIsNeverReadAgain)
{
    WriteFile("level.assets", RecordingFile({{1, 7}, {5, 8}}));
    const InstanceID id = IDOf("level.assets", 1);
    RecordingAsset* asset = Load(id);
    ASSERT_NE(asset, nullptr);
    m_Loaded.clear();
    DeleteObject(asset);

    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(id, identifier));
    EXPECT_EQ(Load(id), nullptr);
    const InstanceID again = IDOf("level.assets", 1);
    EXPECT_NE(again, id);
    EXPECT_EQ(Load(again), nullptr);
    EXPECT_FALSE(m_Manager->IsObjectAvailableOnDisk(again));
    m_Manager->Lock();
    EXPECT_TRUE(m_Manager->GetStream(Str("level.assets"))->IsDestroyed(1));
    m_Manager->Unlock();
    ASSERT_NE(Load(IDOf("level.assets", 5)), nullptr);
}

TEST_F(PersistentManagerLoadingTest, ADereferenceInsideAReadIsRefusedAndTheReadCompletes)
{
    WriteFile("level.assets", RecordingFile({{1, 7}, {5, 8}}));
    const InstanceID inner = IDOf("level.assets", 5);
    s_Dereferences[7] = Dereference{inner, false, reinterpret_cast<Object*>(1)};
    LogCapture log;
    RecordingAsset* asset = Load(IDOf("level.assets", 1));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->m_Text, "text7");
    EXPECT_EQ(s_Dereferences[7].found, nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(
        log.Entries()[0].message,
        "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors "
        "of C# classes may not load objects either. See stacktrace.)");
    // The refused object loads normally afterwards.
    RecordingAsset* later = Load(inner);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->m_Text, "text8");
}

TEST_F(PersistentManagerLoadingTest, ReferencesMadeOnTheLoadingThreadAreReadBeforeAnythingIntegrates)
{
    // P in a.assets refers to Q in b.assets, which refers to R in c.assets.
    WriteFile("a.assets", RecordingFile({{1, 1}}, {"b.assets"}));
    WriteFile("b.assets", RecordingFile({{2, 2}}, {"c.assets"}));
    WriteFile("c.assets", RecordingFile({{3, 3}}));
    const InstanceID p = IDOf("a.assets", 1);
    const InstanceID q = IDOf("b.assets", 2);
    const InstanceID r = IDOf("c.assets", 3);
    s_Dereferences[1] = Dereference{q, true, nullptr};
    s_Dereferences[2] = Dereference{r, true, nullptr};

    RecordingAsset* first = Load(p);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"read 1", "threaded 1", "read 2", "threaded 2", "read 3",
                                                  "threaded 3", "awake 1 3", "awake 2 3", "awake 3 3"}));
    // The placeholders handed out during the reads are the objects that were registered.
    EXPECT_EQ(InstanceIDToObject(q, false), s_Dereferences[1].found);
    EXPECT_EQ(InstanceIDToObject(r, false), s_Dereferences[2].found);
    ASSERT_NE(AsRecording(s_Dereferences[2].found), nullptr);
    EXPECT_EQ(AsRecording(s_Dereferences[2].found)->m_Text, "text3");
    m_Loaded.push_back(s_Dereferences[1].found);
    m_Loaded.push_back(s_Dereferences[2].found);
    EXPECT_FALSE(m_Manager->HasPendingActivations());
}

TEST_F(PersistentManagerLoadingTest, AnObjectReadAheadIsIntegratedWhenFirstAskedFor)
{
    WriteFile("level.assets", RecordingFile({{1, 7}}));
    const InstanceID id = IDOf("level.assets", 1);
    Object* read = m_Manager->ReadPersistentObject(id);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GetInstanceIdMap()->Find(id), GetInstanceIdMap()->end());
    EXPECT_EQ(m_Manager->FindCompletedActivationObject(id), read);
    EXPECT_EQ(InstanceIDToObjectThreadSafe(id, true), read);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"read 7", "threaded 7"}));

    EXPECT_EQ(Load(id), read);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"read 7", "threaded 7", "awake 7 3"}));
    EXPECT_EQ(m_Manager->FindActivationObject(id), nullptr);
}

TEST_F(PersistentManagerLoadingTest, ReloadingReadsTheStoredStateAgain)
{
    WriteFile("level.assets", RecordingFile({{1, 7}}));
    RecordingAsset* asset = Load(IDOf("level.assets", 1));
    ASSERT_NE(asset, nullptr);
    asset->m_Text = "changed";
    s_Events.clear();
    EXPECT_TRUE(m_Manager->ReloadFromDisk(*asset));
    EXPECT_EQ(asset->m_Text, "text7");
    EXPECT_EQ(s_Events, (std::vector<std::string>{"read 7", "threaded 7", "awake 7 3"}));

    LogCapture log;
    RecordingAsset* runtime = static_cast<RecordingAsset*>(
        ProduceObject(TypeOf<RecordingAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(runtime, nullptr);
    m_Loaded.push_back(runtime);
    EXPECT_FALSE(m_Manager->ReloadFromDisk(*runtime));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Trying to reload asset from disk that is not stored on disk");
    EXPECT_EQ(log.Entries()[0].instanceID, runtime->GetInstanceID());
}

TEST_F(PersistentManagerLoadingTest, ObjectsCompletedByALoadingThreadIntegrateWithoutTheStreamLock)
{
    WriteFile("level.assets", RecordingFile({{1, 10}, {2, 11}, {3, 12}}));
    const InstanceID ids[] = {IDOf("level.assets", 1), IDOf("level.assets", 2), IDOf("level.assets", 3)};
    std::atomic<bool> integrated{false};
    // The loading thread holds the stream lock for its whole load, as a threaded load does, and
    // lets it go only after the main thread took every object: integration must not need it.
    std::thread loader(
        [&]
        {
            m_Manager->Lock();
            for (InstanceID id : ids)
                EXPECT_NE(m_Manager->ReadPersistentObject(id), nullptr);
            while (!integrated.load())
                std::this_thread::yield();
            m_Manager->Unlock();
        });
    for (InstanceID id : ids)
    {
        while (m_Manager->FindCompletedActivationObject(id) == nullptr)
            std::this_thread::yield();
        RecordingAsset* asset = Load(id);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(InstanceIDToObject(id, false), asset);
    }
    integrated.store(true);
    loader.join();
    std::vector<std::string> awakes;
    for (const std::string& event : s_Events)
        if (event.rfind("awake", 0) == 0)
            awakes.push_back(event);
    EXPECT_EQ(awakes, (std::vector<std::string>{"awake 10 3", "awake 11 3", "awake 12 3"}));
    EXPECT_FALSE(m_Manager->HasPendingActivations());
}
