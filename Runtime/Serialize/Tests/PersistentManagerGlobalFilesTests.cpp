#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/ThreadedLoadingTestSupport.h"

using namespace threadedtest;

namespace
{
// A global manager with one stored int.
class StoredManagerBase : public GlobalGameManager
{
public:
    explicit StoredManagerBase(MemLabelIdentifier label) : GlobalGameManager(label) {}
    void VirtualTransferStreamRead(StreamReadTransfer& transfer) override
    {
        transfer.Transfer(m_Setting, "m_Setting");
    }

    std::int32_t m_Setting = 0;
};

// Registered under the name of a manager slot's class.
template <int kSlot>
class StoredManager : public StoredManagerBase
{
public:
    explicit StoredManager(MemLabelIdentifier label) : StoredManagerBase(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static void Register(const char* name)
    {
        RegisterLoggingClass<StoredManager>(name, 9500 + kSlot, TypeOf<GlobalGameManager>(), &s_Type);
    }

    static inline TypeInfo s_Type;
};

class StoredPreloadData : public Object
{
public:
    explicit StoredPreloadData(MemLabelIdentifier label) : Object(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;
};

// The slots LoadGlobalManagersEarly fills, in its order, with their classes' names.
struct EarlySlot
{
    std::int32_t slot;
    const char* className;
};
const EarlySlot kEarlySlots[] = {
    {kPlayerSettingsIndex, "PlayerSettings"},
    {kInputManagerIndex, "InputManager"},
    {kBuildSettingsIndex, "BuildSettings"},
    {kGraphicsSettingsIndex, "GraphicsSettings"},
    {kQualitySettingsIndex, "QualitySettings"},
    {kRuntimeInitializeOnLoadManagerIndex, "RuntimeInitializeOnLoadManager"},
};

ClassID ManagerClassID(std::int32_t slot)
{
    return 9500 + slot;
}

ObjectRecord IntObject(std::int64_t local, std::int32_t type, std::int32_t value)
{
    ObjectRecord object;
    object.localIdentifier = local;
    object.type = type;
    ByteWriter out(false);
    out.I32(value);
    object.data = out.Get();
    return object;
}

// The managers file: the manager of slot s is object s + 1, holding 100 + s. A slot listed in
// storedAs is stored with that slot's class instead.
FileDescription ManagersFile(const std::vector<std::pair<std::int32_t, std::int32_t>>& storedAs = {})
{
    FileDescription file;
    file.typeTrees = false;
    for (const EarlySlot& early : kEarlySlots)
    {
        TypeRecord type;
        type.classID = ManagerClassID(early.slot);
        file.types.push_back(type);
    }
    for (size_t i = 0; i < std::size(kEarlySlots); ++i)
    {
        std::int32_t typeIndex = static_cast<std::int32_t>(i);
        for (const auto& [slot, other] : storedAs)
        {
            if (slot != kEarlySlots[i].slot)
                continue;
            for (size_t j = 0; j < std::size(kEarlySlots); ++j)
                if (kEarlySlots[j].slot == other)
                    typeIndex = static_cast<std::int32_t>(j);
        }
        file.objects.push_back(IntObject(kEarlySlots[i].slot + 1, typeIndex, 100 + kEarlySlots[i].slot));
    }
    // The writer wants objects in ascending identifier order.
    std::sort(file.objects.begin(), file.objects.end(),
              [](const ObjectRecord& a, const ObjectRecord& b)
              { return a.localIdentifier < b.localIdentifier; });
    return file;
}
} // namespace

class GlobalManagerFilesTest : public ThreadedLoadingTest
{
protected:
    void SetUp() override
    {
        ThreadedLoadingTest::SetUp();
        InitializeManagerContextTypes();
    }
    void TearDown() override
    {
        DeleteAllLiveObjects();
        ManagerContext& context = GetManagerContext();
        for (int i = 0; i < kManagerCount; ++i)
        {
            context.m_Managers[i] = nullptr;
            context.m_ManagerTypes[i] = nullptr;
        }
        ThreadedLoadingTest::TearDown();
    }
    void RegisterTestClasses() override
    {
        ThreadedLoadingTest::RegisterTestClasses();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        StoredManager<kPlayerSettingsIndex>::Register("PlayerSettings");
        StoredManager<kInputManagerIndex>::Register("InputManager");
        StoredManager<kBuildSettingsIndex>::Register("BuildSettings");
        StoredManager<kGraphicsSettingsIndex>::Register("GraphicsSettings");
        StoredManager<kQualitySettingsIndex>::Register("QualitySettings");
        StoredManager<kRuntimeInitializeOnLoadManagerIndex>::Register("RuntimeInitializeOnLoadManager");
        RegisterLoggingClass<StoredPreloadData>("PreloadData", kPreloadDataClassID, TypeOf<Object>(),
                                                &StoredPreloadData::s_Type);
    }

    static std::int32_t SettingIn(std::int32_t slot)
    {
        Object* manager = GetManagerContext().m_Managers[slot];
        if (manager == nullptr)
            return -1;
        return static_cast<StoredManagerBase*>(manager)->m_Setting;
    }
};

TEST_F(GlobalManagerFilesTest, CreatingTheManagerInstallsItsGlobalManagerFiles)
{
    EXPECT_NE(GetGlobalManagerFiles(), nullptr);
    DestroyPersistentObjectManager();
    EXPECT_EQ(GetGlobalManagerFiles(), nullptr);
    CreatePersistentObjectManager();
    m_Manager = GetPersistentObjectManager();
    EXPECT_NE(GetGlobalManagerFiles(), nullptr);
}

TEST_F(GlobalManagerFilesTest, TheEarlyManagersComeFromTheManagersFile)
{
    WriteFile("globalgamemanagers", ManagersFile());
    LogCapture log;
    EXPECT_EQ(std::string(LoadGlobalManagersEarly(Str("globalgamemanagers")).c_str()), "");
    for (const EarlySlot& early : kEarlySlots)
    {
        Object* manager = GetManagerContext().m_Managers[early.slot];
        ASSERT_NE(manager, nullptr) << early.className;
        EXPECT_EQ(manager->GetTypeInfo()->classID, ManagerClassID(early.slot)) << early.className;
        EXPECT_EQ(SettingIn(early.slot), 100 + early.slot) << early.className;
        EXPECT_EQ(manager->GetInstanceID(), IDOf("globalgamemanagers", early.slot + 1)) << early.className;
        EXPECT_TRUE(manager->IsPersistent());
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(GlobalManagerFilesTest, TheEarlyLoadStopsAtAManagerThatIsMissingOrOfAnotherClass)
{
    const struct
    {
        const char* name;
        bool writeFile;
        std::vector<std::pair<std::int32_t, std::int32_t>> storedAs;
        std::int32_t failedSlot;
        const char* failedClass;
    } cases[] = {
        {"no managers file", false, {}, kPlayerSettingsIndex, "PlayerSettings"},
        {"build settings stored as input manager",
         true,
         {{kBuildSettingsIndex, kInputManagerIndex}},
         kBuildSettingsIndex,
         "BuildSettings"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("managers-") + (c.writeFile ? "written" : "absent");
        if (c.writeFile)
            WriteFile(path, ManagersFile(c.storedAs));
        const std::string expected =
            "Failed to load " + std::string(c.failedClass) + " (internal index #" +
            std::to_string(c.failedSlot) +
            ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor "
            "and platform support versions.";
        EXPECT_EQ(std::string(LoadGlobalManagersEarly(Str(path)).c_str()), expected);
        bool beforeFailure = true;
        for (const EarlySlot& early : kEarlySlots)
        {
            if (early.slot == c.failedSlot)
                beforeFailure = false;
            EXPECT_EQ(GetManagerContext().m_Managers[early.slot] != nullptr, beforeFailure)
                << early.className;
        }
        DeleteAllLiveObjects();
    }
}

TEST_F(GlobalManagerFilesTest, TheLaterManagersAndEveryAssetOfTheAssetsFileLoad)
{
    WriteFile("globalgamemanagers", ManagersFile());
    FileDescription assets = LoggingFile({{2, 20}, {3, 30, 27}, {4, 40}});
    TypeRecord preloadType;
    preloadType.classID = kPreloadDataClassID;
    preloadType.tree = {{0, "PreloadData", "Base", -1, 0x8000}};
    assets.types.push_back(preloadType);
    ObjectRecord preload;
    preload.localIdentifier = 1;
    preload.type = static_cast<std::int32_t>(assets.types.size() - 1);
    assets.objects.insert(assets.objects.begin(), preload);
    WriteFile("globalgamemanagers.assets", assets);

    std::int32_t mask = 0;
    for (const EarlySlot& early : kEarlySlots)
        mask |= 1 << early.slot;
    LogCapture log;
    EXPECT_EQ(
        std::string(
            LoadGlobalManagers(Str("globalgamemanagers"), Str("globalgamemanagers.assets"), mask).c_str()),
        "");
    for (const EarlySlot& early : kEarlySlots)
        EXPECT_EQ(SettingIn(early.slot), 100 + early.slot) << early.className;
    for (std::int64_t local = 1; local <= 4; ++local)
        EXPECT_NE(Live(IDOf("globalgamemanagers.assets", local)), nullptr) << local;
    EXPECT_EQ(s_Log.With("awake"), (std::vector<std::string>{"awake 30 3", "awake 20 3", "awake 40 3"}));
    EXPECT_TRUE(log.Entries().empty());

    // Without the assets file there is no preload data.
    EXPECT_EQ(std::string(LoadGlobalManagers(Str("globalgamemanagers"), Str("missing.assets"), mask).c_str()),
              "PreloadData is missing. It should always be there.");
}

TEST_F(GlobalManagerFilesTest, ListedObjectsLoadAndIntegrateAtOnce)
{
    WriteFile("shared.assets", LoggingFile({{1, 1}, {2, 2}, {3, 3}}));
    const InstanceID ids[] = {IDOf("shared.assets", 3), 0, IDOf("shared.assets", 1)};
    GetGlobalManagerFiles()->LoadObjects(ids, 3);
    EXPECT_NE(Live(ids[0]), nullptr);
    EXPECT_NE(Live(ids[2]), nullptr);
    EXPECT_EQ(Live(IDOf("shared.assets", 2)), nullptr);
    EXPECT_FALSE(m_Manager->HasPendingActivations());
    EXPECT_EQ(GetGlobalManagerFiles()->LoadFileCompletely(Str("shared.assets")), 0);
    EXPECT_NE(Live(IDOf("shared.assets", 2)), nullptr);
    EXPECT_NE(GetGlobalManagerFiles()->LoadFileCompletely(Str("missing.assets")), 0);
}
