#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/Tests/ManagerTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
const char* const kSlotNames[kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "MoxelAnalyticsManager",
    "MoxelConnectSettings",
    "CrashReportManager",
    "PerformanceReportingManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

using ManagerContextTest = ManagerTest;

TEST_F(ManagerContextTest, EachSlotIsTypedByItsClassNameInTheFixedOrder)
{
    const ManagerContext& context = GetManagerContext();
    for (int i = 0; i < kManagerCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(GetManagerContextClassName(i), kSlotNames[i]);
        // Registered classes fill their slot; the others (AudioManager, ...) stay null.
        EXPECT_EQ(context.m_ManagerTypes[i], FindTypeByName(kSlotNames[i]));
    }
    EXPECT_EQ(context.m_ManagerTypes[kTagManagerIndex], TypeOf<TestTagManager>());
    EXPECT_EQ(context.m_ManagerTypes[kTimeManagerIndex], TypeOf<TestTimeManager>());
    EXPECT_EQ(context.m_ManagerTypes[kDelayedCallManagerIndex], TypeOf<DelayedCallManager>());
    EXPECT_EQ(context.m_ManagerTypes[kRenderSettingsIndex], TypeOf<TestRenderSettings>());
    EXPECT_EQ(context.m_ManagerTypes[kAudioManagerIndex], nullptr);
    EXPECT_EQ(GetManagerContextClassName(-1), nullptr);
    EXPECT_EQ(GetManagerContextClassName(kManagerCount), nullptr);
}

TEST_F(ManagerContextTest, InitializeTypesClearsSlotsWhoseClassIsGone)
{
    ManagerContext context = {};
    context.m_ManagerTypes[kAudioManagerIndex] = TypeOf<TestTagManager>();
    context.InitializeTypes();
    EXPECT_EQ(context.m_ManagerTypes[kAudioManagerIndex], nullptr);
    EXPECT_EQ(context.m_ManagerTypes[kInputManagerIndex], TypeOf<TestInputManager>());
    // A case-different name is not the class.
    EXPECT_EQ(FindTypeByName("timemanager"), nullptr);
}

TEST_F(ManagerContextTest, StoringReadingAndEmptyingASlot)
{
    LogCapture log;
    EXPECT_FALSE(IsManagerLoaded(kTagManagerIndex));
    EXPECT_EQ(GetManagerPtrFromContext(kTagManagerIndex), nullptr);
    EXPECT_TRUE(log.Entries().empty()) << "the null-testing read reports nothing";

    TestTagManager* tags = MakeInSlot<TestTagManager>(kTagManagerIndex);
    EXPECT_TRUE(IsManagerLoaded(kTagManagerIndex));
    EXPECT_EQ(GetManagerFromContext(kTagManagerIndex), tags);
    EXPECT_EQ(GetManagerPtrFromContext(kTagManagerIndex), tags);
    EXPECT_EQ(GetManagerContext().m_Managers[kTagManagerIndex], tags);

    DeleteObject(tags);
    EXPECT_FALSE(IsManagerLoaded(kTagManagerIndex));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ManagerContextTest, ReadingAnEmptySlotThatMustBeLoadedIsReported)
{
    LogCapture log;
    EXPECT_EQ(GetManagerFromContext(kQualitySettingsIndex), nullptr);
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_NE(entries[0].message.find("QualitySettings"), std::string::npos);
}

TEST_F(ManagerContextTest, AManagerOfAnotherClassIsRefusedAndEmptiesTheSlot)
{
    TestTagManager* tags = MakeInSlot<TestTagManager>(kTagManagerIndex);
    TestTimeManager* time = Make<TestTimeManager>();
    TestComponent* component = Make<TestComponent>();
    TestLightmapSettings* lightmaps = Make<TestLightmapSettings>();

    struct Case
    {
        int slot;
        Object* manager;
        const char* className;
    };
    const Case cases[] = {
        {kTagManagerIndex, time, "TimeManager"},               // another global manager
        {kTimeManagerIndex, component, "TestComponent"},       // not a manager at all
        {kAudioManagerIndex, tags, "TagManager"},              // a slot whose class this build lacks
        {kRenderSettingsIndex, lightmaps, "LightmapSettings"}, // a sibling scene manager
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        LogCapture log;
        EXPECT_FALSE(IsManagerOfContextSlotClass(c.slot, c.manager));
        EXPECT_FALSE(SetManagerPtrInContext(c.slot, c.manager));
        EXPECT_EQ(GetManagerPtrFromContext(c.slot), nullptr);
        auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].mode, kLogModeError);
        EXPECT_EQ(entries[0].instanceID, c.manager->GetInstanceID());
        EXPECT_NE(entries[0].message.find(c.className), std::string::npos) << entries[0].message;
        EXPECT_NE(entries[0].message.find(kSlotNames[c.slot]), std::string::npos) << entries[0].message;
    }
    // The refused store into the tag slot emptied it rather than keeping the old manager.
    EXPECT_FALSE(IsManagerLoaded(kTagManagerIndex));
    // The typed read never hands out a manager as a class it is not.
    EXPECT_EQ(GetManagerOfTypeFromContext<TestTimeManager>(kTimeManagerIndex), nullptr);

    DeleteObject(tags);
    DeleteObject(time);
    DeleteObject(component);
    DeleteObject(lightmaps);
}

TEST_F(ManagerContextTest, IndicesOutsideTheContextReadNullAndStoreNothing)
{
    LogCapture log;
    TestTagManager* tags = Make<TestTagManager>();
    for (int index : {-1, static_cast<int>(kManagerCount), 1000})
    {
        EXPECT_EQ(GetManagerPtrFromContext(index), nullptr);
        EXPECT_FALSE(IsManagerLoaded(index));
        EXPECT_FALSE(SetManagerPtrInContext(index, tags));
    }
    EXPECT_EQ(log.Entries().size(), 3u) << "each refused store is reported";
    DeleteObject(tags);
}
} // namespace
