#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Runtime/BaseClasses/Tests/ManagerTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using GameManagerTest = ManagerTest;

TEST_F(GameManagerTest, ManagerClassesAreAbstractAndRegisteredUnderTheirIDs)
{
    struct Case
    {
        const TypeInfo* type;
        const char* name;
        ClassID classID;
        const TypeInfo* base;
    };
    const Case cases[] = {
        {TypeOf<GameManager>(), "GameManager", 9, TypeOf<Object>()},
        {TypeOf<LevelGameManager>(), "LevelGameManager", 3, TypeOf<GameManager>()},
        {TypeOf<GlobalGameManager>(), "GlobalGameManager", 6, TypeOf<GameManager>()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindTypeByClassID(c.classID), c.type);
        EXPECT_STREQ(c.type->name, c.name);
        EXPECT_STREQ(c.type->namespaceName, "");
        EXPECT_EQ(c.type->base, c.base);
        EXPECT_TRUE(c.type->isAbstract);
        EXPECT_EQ(ProduceObject(c.type, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    }
    EXPECT_EQ(FindTypeByClassID(5), TypeOf<TestTimeManager>());
    EXPECT_EQ(FindTypeByClassID(98), TypeOf<DelayedCallManager>());
    EXPECT_TRUE(TypeOf<DelayedCallManager>()->IsDerivedFrom(TypeOf<GlobalGameManager>()));
}

TEST_F(GameManagerTest, GlobalAndSceneManagersAreNamedAfterTheirClass)
{
    TestTimeManager* time = Make<TestTimeManager>();
    TestRenderSettings* render = Make<TestRenderSettings>();
    TestPlainManager* plain = Make<TestPlainManager>();
    EXPECT_STREQ(time->GetName(), "TimeManager");
    EXPECT_STREQ(render->GetName(), "RenderSettings");
    EXPECT_STREQ(plain->GetName(), "")
        << "a manager that is neither global nor per scene keeps the empty name";
    DeleteObject(time);
    DeleteObject(render);
    DeleteObject(plain);
}

TEST_F(GameManagerTest, DeletingAManagerEmptiesEverySlotHoldingIt)
{
    ManagerContext& context = GetManagerContext();
    context.m_ManagerTypes[kAudioManagerIndex] = TypeOf<GlobalGameManager>();
    TestTagManager* tags = MakeInSlot<TestTagManager>(kTagManagerIndex);
    ASSERT_TRUE(SetManagerPtrInContext(kAudioManagerIndex, tags));
    TestTimeManager* time = MakeInSlot<TestTimeManager>(kTimeManagerIndex);

    DeleteObject(tags);
    EXPECT_FALSE(IsManagerLoaded(kTagManagerIndex));
    EXPECT_FALSE(IsManagerLoaded(kAudioManagerIndex));
    EXPECT_EQ(GetManagerPtrFromContext(kTimeManagerIndex), time) << "other managers stay";
}

TEST_F(GameManagerTest, GameManagerIfExistsReadsTheSlot)
{
    EXPECT_EQ(GetGameManagerIfExists(kInputManagerIndex), nullptr);
    TestInputManager* input = MakeInSlot<TestInputManager>(kInputManagerIndex);
    EXPECT_EQ(GetGameManagerIfExists(kInputManagerIndex), input);
    EXPECT_EQ(GetGameManagerIfExists(kManagerCount), nullptr);
}

TEST_F(GameManagerTest, RegisteringASecondManagerOfAClassReportsAndReplaces)
{
    LogCapture log;
    TestTimeManager* first = Make<TestTimeManager>();
    RegisterGlobalGameManager(first);
    EXPECT_EQ(GetManagerPtrFromContext(kTimeManagerIndex), first);
    RegisterGlobalGameManager(first); // the same one again is no conflict
    EXPECT_TRUE(log.Entries().empty());

    TestTimeManager* second = Make<TestTimeManager>();
    RegisterGlobalGameManager(second);
    EXPECT_EQ(GetManagerPtrFromContext(kTimeManagerIndex), second);
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "GlobalGameManager of type 'TimeManager' already exists.");
    EXPECT_EQ(entries[0].mode, kLogModeError);
    DeleteObject(first);
}

TEST_F(GameManagerTest, RegisteringSkipsManagersWithoutASlotOfExactlyTheirClass)
{
    // Slot 0's class is a base of the manager's class: not exactly it, so nothing is stored.
    GetManagerContext().m_ManagerTypes[kPlayerSettingsIndex] = TypeOf<GlobalGameManager>();
    TestTagManager* tags = Make<TestTagManager>();
    GetManagerContext().m_ManagerTypes[kTagManagerIndex] = nullptr;
    RegisterGlobalGameManager(tags);
    for (int i = 0; i < kManagerCount; ++i)
        EXPECT_EQ(GetManagerPtrFromContext(i), nullptr) << i;
    RegisterGlobalGameManager(nullptr);
    DeleteObject(tags);
}

TEST_F(GameManagerTest, MissingGlobalManagersAreMadeResetWokenAndNamed)
{
    TestInputManager* input = MakeInSlot<TestInputManager>(kInputManagerIndex);
    CreateMissingGlobalManagers();

    EXPECT_EQ(GetManagerPtrFromContext(kInputManagerIndex), input) << "a filled slot keeps its manager";
    for (int slot : {kPlayerSettingsIndex, kTagManagerIndex, kTimeManagerIndex, kDelayedCallManagerIndex,
                     kBuildSettingsIndex, kRuntimeInitializeOnLoadManagerIndex})
    {
        SCOPED_TRACE(slot);
        Object* manager = GetManagerPtrFromContext(slot);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetTypeInfo(), GetManagerContext().m_ManagerTypes[slot]);
        EXPECT_LT(manager->GetInstanceID(), 0) << "a run-time object";
        EXPECT_STREQ(manager->GetName(), GetManagerContextClassName(slot));
    }
    EXPECT_FALSE(IsManagerLoaded(kAudioManagerIndex)) << "a class this build lacks";
    EXPECT_FALSE(IsManagerLoaded(kRenderSettingsIndex)) << "scene managers are not made";
    EXPECT_NE(GetManagerOfTypeFromContext<TestTimeManager>(kTimeManagerIndex), nullptr);
    EXPECT_NE(GetDelayedCallManager(), nullptr);
}

TEST_F(GameManagerTest, ValidationReportsMissingAndDuplicateManagersOnce)
{
    // Fill every known global slot, then take one away and double another.
    CreateMissingGlobalManagers();
    DeleteObject(GetManagerPtrFromContext(kBuildSettingsIndex));
    TestTimeManager* extraTime = Make<TestTimeManager>();
    TestPlainManager* unrelated = Make<TestPlainManager>(); // belongs to no slot: ignored

    LogCapture log;
    ValidateLoadedGlobalManagers();
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_EQ(entries[0].message, "Multiple managers are loaded of type: TimeManager\n"
                                  "No managers are loaded of type: BuildSettings\n");

    DeleteObject(extraTime);
    Object* build = ProduceObject(TypeOf<TestBuildSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
    LogCapture quiet;
    ValidateLoadedGlobalManagers();
    EXPECT_TRUE(quiet.Entries().empty()) << "one manager per known slot is right, wherever it sits";
    DeleteObject(build);
    DeleteObject(unrelated);
}

TEST_F(GameManagerTest, SceneManagerIDsAreCollectedInSlotOrder)
{
    TestLightmapSettings* lightmaps = MakeInSlot<TestLightmapSettings>(kLightmapSettingsIndex);
    TestRenderSettings* render = MakeInSlot<TestRenderSettings>(kRenderSettingsIndex);
    MakeInSlot<TestTimeManager>(kTimeManagerIndex);

    dynamic_array<InstanceID> ids;
    ids.push_back(7); // appended to, not replaced
    CollectLevelManagerInstanceIDs(ids, false);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], 7);
    EXPECT_EQ(ids[1], render->GetInstanceID());
    EXPECT_EQ(ids[2], lightmaps->GetInstanceID());

    render->m_DataPresent = false;
    ids.clear();
    CollectLevelManagerInstanceIDs(ids, true);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], lightmaps->GetInstanceID());
}
} // namespace
