#pragma once
// Test helper: the object model with the three game-manager bases, the time and delayed-call
// managers and test-only manager classes registered under the names of several manager slots, the
// manager context's types filled from them, and every slot emptied again afterwards.
//   GlobalGameManager <- "PlayerSettings", "InputManager", "BuildSettings", "GraphicsSettings",
//                        "QualitySettings", "RuntimeInitializeOnLoadManager", "TagManager",
//                        "TimeManager", "DelayedCallManager"
//   LevelGameManager  <- "RenderSettings" (its data present or not), "LightmapSettings"
//   Object <- "PreloadData" (ClassID 150), TestComponent;  GameManager <- TestPlainManager

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

TEST_OBJECT_CLASS(TestPlayerSettings, GlobalGameManager);
TEST_OBJECT_CLASS(TestInputManager, GlobalGameManager);
TEST_OBJECT_CLASS(TestBuildSettings, GlobalGameManager);
TEST_OBJECT_CLASS(TestGraphicsSettings, GlobalGameManager);
TEST_OBJECT_CLASS(TestQualitySettings, GlobalGameManager);
TEST_OBJECT_CLASS(TestRuntimeInitializeOnLoadManager, GlobalGameManager);
TEST_OBJECT_CLASS(TestTagManager, GlobalGameManager);
TEST_OBJECT_CLASS(TestTimeManager, GlobalGameManager);
TEST_OBJECT_CLASS(TestLightmapSettings, LevelGameManager);
TEST_OBJECT_CLASS(TestPreloadData, Object);
TEST_OBJECT_CLASS(TestPlainManager, GameManager);

class TestRenderSettings : public LevelGameManager
{
public:
    explicit TestRenderSettings(MemLabelIdentifier label) : LevelGameManager(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    bool IsDataPresent() const override { return m_DataPresent; }
    static inline TypeInfo s_Type;
    bool m_DataPresent = true;
};

class ManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        GameManager::RegisterClass();
        LevelGameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        DelayedCallManager::RegisterClass();
        const TypeInfo* global = TypeOf<GlobalGameManager>();
        Register<TestPlayerSettings>("PlayerSettings", 9101, global, &TestFactory<TestPlayerSettings>);
        Register<TestInputManager>("InputManager", 9102, global, &TestFactory<TestInputManager>);
        Register<TestBuildSettings>("BuildSettings", 9103, global, &TestFactory<TestBuildSettings>);
        Register<TestGraphicsSettings>("GraphicsSettings", 9104, global, &TestFactory<TestGraphicsSettings>);
        Register<TestQualitySettings>("QualitySettings", 9105, global, &TestFactory<TestQualitySettings>);
        Register<TestRuntimeInitializeOnLoadManager>("RuntimeInitializeOnLoadManager", 9106, global,
                                                     &TestFactory<TestRuntimeInitializeOnLoadManager>);
        Register<TestTagManager>("TagManager", 9107, global, &TestFactory<TestTagManager>);
        Register<TestTimeManager>("TimeManager", 5, global, &TestFactory<TestTimeManager>);
        Register<TestRenderSettings>("RenderSettings", 9108, TypeOf<LevelGameManager>(),
                                     &TestFactory<TestRenderSettings>);
        Register<TestLightmapSettings>("LightmapSettings", 9109, TypeOf<LevelGameManager>(),
                                       &TestFactory<TestLightmapSettings>);
        Register<TestPreloadData>("PreloadData", 150, TypeOf<Object>(), &TestFactory<TestPreloadData>);
        Register<TestPlainManager>("TestPlainManager", 9110, TypeOf<GameManager>(),
                                   &TestFactory<TestPlainManager>);
        Register<TestComponent>("TestComponent", 9001, TypeOf<Object>(), &TestFactory<TestComponent>);
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeManagerContextTypes();
    }

    void TearDown() override
    {
        // Managers a test left in slots are deleted; every slot and type is then reset.
        ManagerContext& context = GetManagerContext();
        for (int i = 0; i < kManagerCount; ++i)
        {
            if (Object* manager = context.m_Managers[i])
                DeleteObject(manager);
        }
        for (int i = 0; i < kManagerCount; ++i)
        {
            context.m_Managers[i] = nullptr;
            context.m_ManagerTypes[i] = nullptr;
        }
        ObjectModelTest::TearDown();
    }

    // A new manager of class T placed in its slot.
    template <class T>
    static T* MakeInSlot(int slot)
    {
        T* manager = Make<T>();
        EXPECT_TRUE(SetManagerPtrInContext(slot, manager));
        return manager;
    }
};
