#pragma once
// Test helper for cameras: the object model with the engine's classes, real transforms, the camera
// class and the graphics settings class hooks (so the render manager exists from the classes'
// initialisation to their clean-up), and a fixed-size screen. Game objects made with MakeCamera are
// deleted at the end.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/ActiveGameObjectLists.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ComponentRequirements.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"

namespace cameratest
{
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    int width = 800;
    int height = 600;
};

inline ::testing::AssertionResult Near(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-3f)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance))
            return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", "
                                                 << expected.z << ") got (" << actual.x << ", " << actual.y << ", "
                                                 << actual.z << ")";
    }
    return ::testing::AssertionSuccess();
}

class CameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        CreateTransformChangeDispatch();
        CreateTransformHierarchyChangeDispatch();
        ASSERT_TRUE(Transform::RegisterFactory());
        ASSERT_TRUE(Camera::RegisterFactory());
        AttachClasses();
        RegisterAllClasses();
        RegisterTestClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        CreateComponentRequirementMaps();
        ASSERT_TRUE(CreateActiveGameObjectLists());
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        GetTypeRegistry()->InitializeAllClasses();
        RegisterTestMessages(handler);
        handler.ResolveCallbacks();
        Transform::InitializeClass();
        GetTypeRegistry()->PostInitializeAllClasses();
        ASSERT_NE(GetRenderManager(), nullptr) << "the graphics settings class made the render manager";
        SetScreenManager(&m_Screen);
    }

    void TearDown() override
    {
        SetScreenManager(nullptr);
        for (InstanceID id : m_Kept)
        {
            if (auto* go = static_cast<GameObject*>(InstanceIDToObject(id, false)))
                DeleteGameObjectHierarchyUnlocked(*go);
        }
        m_Kept.clear();
        DeleteOtherObjects();
        GetTypeRegistry()->CleanupAllClasses();
        EXPECT_EQ(GetRenderManager(), nullptr) << "the graphics settings class took the render manager away";
        Transform::CleanupClass();
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        GetMessageHandler().Cleanup();
        DestroyActiveGameObjectLists();
        DestroyComponentRequirementMaps();
        DetachClasses();
        AttachCoreClassHooks(20, nullptr, nullptr, nullptr);
        AttachCoreClassFactory(20, nullptr, 0);
        AttachCoreClassHooks(30, nullptr, nullptr, nullptr);
        AttachCoreClassFactory(4, nullptr, 0);
        DestroyTransformHierarchyChangeDispatch();
        DestroyTransformChangeDispatch();
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    // Core class bodies the suite needs beyond cameras and transforms, attached before the classes
    // register; objects of theirs that outlive the game objects are deleted by DeleteOtherObjects.
    virtual void AttachClasses() {}
    virtual void DetachClasses() {}
    virtual void DeleteOtherObjects() {}
    // Test component classes register after the engine's, their message handlers before the
    // handler resolves its tables.
    virtual void RegisterTestClasses() {}
    virtual void RegisterTestMessages(MessageHandler& handler) { (void)handler; }

    template <class T, class Base = Component>
    static void RegisterTestComponent(const char* name, ClassID classID)
    {
        TypeRegistrationRecord record;
        record.base = TypeOf<Base>();
        record.factory = &ProduceClassObject<T>;
        record.name = name;
        record.classID = classID;
        record.size = sizeof(T);
        record.storage = &T::s_Type;
        GetTypeRegistry()->RegisterClass(&record);
    }

    // An active game object with a transform and an enabled camera (registered with the render
    // manager), its transform at position.
    Camera* MakeCamera(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = CreateGameObject(core::string(name), "Transform", "Camera", nullptr);
        if (go == nullptr)
            return nullptr;
        m_Kept.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetLocalPosition(position);
        return go->QueryComponent<Camera>();
    }

    static Transform& TransformOf(Camera& camera) { return *camera.GetGameObject().QueryComponent<Transform>(); }

    FixedScreen m_Screen;
    std::vector<InstanceID> m_Kept;
};
} // namespace cameratest
