#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/Tests/ManagerTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
const char kManagersPath[] = "globalgamemanagers";
const char kAssetsPath[] = "globalgamemanagers.assets";

// Stands in for the persistent manager: {path, local ID} pairs map to positive IDs of objects
// made up front and registered under those IDs, and every request is recorded.
class FakeGlobalManagerFiles : public GlobalManagerFiles
{
public:
    ~FakeGlobalManagerFiles() override
    {
        for (auto& entry : m_Objects)
            DeleteObject(InstanceIDToObject(entry.second, false));
    }

    // Places an object of the class as {path, localID}; a null type leaves the pair without an ID.
    Object* Put(const std::string& path, std::int64_t localID, const TypeInfo* type)
    {
        InstanceID id = m_NextID;
        m_NextID += 2;
        Object* object = ProduceObject(type, id, kMemBaseObject, kCreateObjectDefault);
        m_Objects[{path, localID}] = id;
        return object;
    }

    InstanceID GetInstanceIDFromPathAndFileID(const core::string& path, std::int64_t localID) override
    {
        m_Asked.emplace_back(path.c_str(), localID);
        auto found = m_Objects.find({path.c_str(), localID});
        return found == m_Objects.end() ? 0 : found->second;
    }
    void LoadObjects(const InstanceID* ids, std::int32_t count) override
    {
        m_LoadedObjects.assign(ids, ids + count);
    }
    int LoadFileCompletely(const core::string& path) override
    {
        m_CompletelyLoaded.push_back(path.c_str());
        return m_CompleteLoadResult;
    }
    void GetPreloadDataAssetInstanceIDs(Object&, dynamic_array<InstanceID>& out) override
    {
        out.clear();
        for (InstanceID id : m_PreloadAssets)
            out.push_back(id);
    }

    std::vector<std::pair<std::string, std::int64_t>> m_Asked;
    std::vector<InstanceID> m_LoadedObjects;
    std::vector<std::string> m_CompletelyLoaded;
    std::vector<InstanceID> m_PreloadAssets;
    int m_CompleteLoadResult = 0;

private:
    std::map<std::pair<std::string, std::int64_t>, InstanceID> m_Objects;
    InstanceID m_NextID = 2;
};

std::string FailedLoadText(const char* className, int slot)
{
    return "Failed to load " + std::string(className) + " (internal index #" + std::to_string(slot) +
           ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform "
           "support versions.";
}

class GlobalManagerLoadingTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        m_Files = new FakeGlobalManagerFiles();
        SetGlobalManagerFiles(m_Files);
    }
    void TearDown() override
    {
        SetGlobalManagerFiles(nullptr);
        // Slots are emptied first so the fake's objects are deleted once.
        for (int i = 0; i < kManagerCount; ++i)
            GetManagerContext().m_Managers[i] = nullptr;
        delete m_Files;
        ManagerTest::TearDown();
    }

    // Every early slot holds a manager of its class, except the listed slots, which hold the
    // given class instead (null: no object at all).
    void PutEarlyManagers(std::map<int, const TypeInfo*> broken = {})
    {
        const std::pair<int, const TypeInfo*> slots[] = {
            {kPlayerSettingsIndex, TypeOf<TestPlayerSettings>()},
            {kInputManagerIndex, TypeOf<TestInputManager>()},
            {kBuildSettingsIndex, TypeOf<TestBuildSettings>()},
            {kGraphicsSettingsIndex, TypeOf<TestGraphicsSettings>()},
            {kQualitySettingsIndex, TypeOf<TestQualitySettings>()},
            {kRuntimeInitializeOnLoadManagerIndex, TypeOf<TestRuntimeInitializeOnLoadManager>()},
        };
        for (const auto& slot : slots)
        {
            auto replaced = broken.find(slot.first);
            const TypeInfo* type = replaced == broken.end() ? slot.second : replaced->second;
            if (type != nullptr)
                m_Files->Put(kManagersPath, slot.first + 1, type);
        }
    }

    std::vector<std::int64_t> AskedLocalIDs(const std::string& path) const
    {
        std::vector<std::int64_t> ids;
        for (const auto& asked : m_Files->m_Asked)
        {
            if (asked.first == path)
                ids.push_back(asked.second);
        }
        return ids;
    }

    FakeGlobalManagerFiles* m_Files = nullptr;
};

TEST_F(GlobalManagerLoadingTest, EarlyManagersLoadInTheirFixedSlotOrder)
{
    PutEarlyManagers();
    LogCapture log;
    EXPECT_EQ(std::string(LoadGlobalManagersEarly(kManagersPath).c_str()), "");
    EXPECT_EQ(AskedLocalIDs(kManagersPath), (std::vector<std::int64_t>{1, 2, 11, 7, 12, 19}));
    for (int slot : {kPlayerSettingsIndex, kInputManagerIndex, kBuildSettingsIndex, kGraphicsSettingsIndex,
                     kQualitySettingsIndex, kRuntimeInitializeOnLoadManagerIndex})
    {
        Object* manager = GetManagerPtrFromContext(slot);
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_STREQ(manager->GetName(), GetManagerContextClassName(slot));
    }
    EXPECT_TRUE(log.Entries().empty()) << "the loader reports nothing itself";
}

TEST_F(GlobalManagerLoadingTest, EarlyLoadingStopsAtTheFirstBadSlotWithItsText)
{
    struct Case
    {
        const char* what;
        std::map<int, const TypeInfo*> broken;
        int failedSlot;
        std::vector<int> loaded;
        std::vector<int> untouched;
    };
    const Case cases[] = {
        {"build settings of another class",
         {{kBuildSettingsIndex, TypeOf<TestTagManager>()}},
         kBuildSettingsIndex,
         {0, 1},
         {6, 11, 18}},
        {"slot 10 is visited before slot 6",
         {{kGraphicsSettingsIndex, TypeOf<TestComponent>()}, {kBuildSettingsIndex, nullptr}},
         kBuildSettingsIndex,
         {0, 1},
         {6, 11, 18}},
        {"graphics settings not a manager",
         {{kGraphicsSettingsIndex, TypeOf<TestComponent>()}},
         kGraphicsSettingsIndex,
         {0, 1, 10},
         {11, 18}},
        {"player settings missing",
         {{kPlayerSettingsIndex, nullptr}},
         kPlayerSettingsIndex,
         {},
         {1, 10, 6, 11, 18}},
        {"the last one missing",
         {{kRuntimeInitializeOnLoadManagerIndex, nullptr}},
         kRuntimeInitializeOnLoadManagerIndex,
         {0, 1, 10, 6, 11},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        PutEarlyManagers(c.broken);
        LogCapture log;
        core::string result = LoadGlobalManagersEarly(kManagersPath);
        EXPECT_EQ(std::string(result.c_str()),
                  FailedLoadText(GetManagerContextClassName(c.failedSlot), c.failedSlot));
        EXPECT_FALSE(IsManagerLoaded(c.failedSlot)) << "a wrongly typed manager never enters the slot";
        for (int slot : c.loaded)
            EXPECT_TRUE(IsManagerLoaded(slot)) << slot;
        for (int slot : c.untouched)
            EXPECT_FALSE(IsManagerLoaded(slot)) << slot;
        EXPECT_EQ(AskedLocalIDs(kManagersPath).size(), c.loaded.size() + 1)
            << "later slots are not asked for";
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(GlobalManagerLoadingTest, EarlyLoadingWithoutFilesFailsOnTheFirstSlot)
{
    SetGlobalManagerFiles(nullptr);
    EXPECT_EQ(std::string(LoadGlobalManagersEarly(kManagersPath).c_str()),
              FailedLoadText("PlayerSettings", 0));
}

TEST_F(GlobalManagerLoadingTest, LaterLoadingFillsTheMaskedSlotsThenTheAssets)
{
    PutEarlyManagers();
    Object* tags = m_Files->Put(kManagersPath, kTagManagerIndex + 1, TypeOf<TestTagManager>());
    Object* time = m_Files->Put(kManagersPath, kTimeManagerIndex + 1, TypeOf<TestTimeManager>());
    m_Files->Put(kAssetsPath, 1, TypeOf<TestPreloadData>());
    m_Files->m_PreloadAssets = {40, 42, 44};

    const std::int32_t mask = (1 << kTagManagerIndex) | (1 << kTimeManagerIndex) | (1 << kAudioManagerIndex) |
                              (1 << kDelayedCallManagerIndex);
    LogCapture log;
    EXPECT_EQ(std::string(LoadGlobalManagers(kManagersPath, kAssetsPath, mask).c_str()), "");
    EXPECT_EQ(GetManagerPtrFromContext(kTagManagerIndex), tags);
    EXPECT_EQ(GetManagerPtrFromContext(kTimeManagerIndex), time);
    EXPECT_FALSE(IsManagerLoaded(kDelayedCallManagerIndex)) << "missing: empty, no message";
    EXPECT_FALSE(IsManagerLoaded(kPlayerSettingsIndex)) << "not in the mask";
    // The audio slot's class is unknown in this build, so it is not even asked for.
    EXPECT_EQ(AskedLocalIDs(kManagersPath), (std::vector<std::int64_t>{3, 8, 9}));
    EXPECT_EQ(m_Files->m_LoadedObjects, (std::vector<InstanceID>{40, 42, 44}));
    EXPECT_EQ(m_Files->m_CompletelyLoaded, (std::vector<std::string>{kAssetsPath}));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(GlobalManagerLoadingTest, LaterLoadingWithEveryBitTakesAllKnownSlots)
{
    PutEarlyManagers();
    m_Files->Put(kAssetsPath, 1, TypeOf<TestPreloadData>());
    EXPECT_EQ(std::string(LoadGlobalManagers(kManagersPath, kAssetsPath, -1).c_str()), "");
    EXPECT_TRUE(IsManagerLoaded(kRuntimeInitializeOnLoadManagerIndex));
    EXPECT_EQ(AskedLocalIDs(kManagersPath), (std::vector<std::int64_t>{1, 2, 3, 7, 8, 9, 11, 12, 19}));
}

TEST_F(GlobalManagerLoadingTest, LaterLoadingRefusesAWronglyTypedManagerWithAnError)
{
    m_Files->Put(kManagersPath, kTimeManagerIndex + 1, TypeOf<TestTagManager>());
    m_Files->Put(kAssetsPath, 1, TypeOf<TestPreloadData>());
    LogCapture log;
    EXPECT_EQ(std::string(LoadGlobalManagers(kManagersPath, kAssetsPath, 1 << kTimeManagerIndex).c_str()),
              "");
    EXPECT_FALSE(IsManagerLoaded(kTimeManagerIndex));
    EXPECT_EQ(GetManagerOfTypeFromContext<TestTimeManager>(kTimeManagerIndex), nullptr);
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_NE(entries[0].message.find("TimeManager"), std::string::npos);
}

TEST_F(GlobalManagerLoadingTest, PreloadDataAndTheAssetsFileDecideTheResult)
{
    struct Case
    {
        const char* what;
        const TypeInfo* objectOne; // null: no object 1 in the assets file
        int completeLoadResult;
        const char* expected;
        bool assetsLoaded;
    };
    const Case cases[] = {
        {"no preload data", nullptr, 0, "PreloadData is missing. It should always be there.", false},
        {"object 1 of another class", TypeOf<TestTagManager>(), 0,
         "PreloadData is missing. It should always be there.", false},
        {"assets file fails to load", TypeOf<TestPreloadData>(), 3,
         "PlayerInitEngineGraphics: Loading game manager assets failed", true},
        {"everything there", TypeOf<TestPreloadData>(), 0, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.objectOne != nullptr)
            m_Files->Put(kAssetsPath, 1, c.objectOne);
        m_Files->m_CompleteLoadResult = c.completeLoadResult;
        // Mask 0 loads no manager but still needs the preload data.
        EXPECT_EQ(std::string(LoadGlobalManagers(kManagersPath, kAssetsPath, 0).c_str()), c.expected);
        EXPECT_TRUE(AskedLocalIDs(kManagersPath).empty());
        EXPECT_EQ(AskedLocalIDs(kAssetsPath), (std::vector<std::int64_t>{1}));
        EXPECT_EQ(m_Files->m_CompletelyLoaded.size(), c.assetsLoaded ? 1u : 0u);
    }
}
} // namespace
