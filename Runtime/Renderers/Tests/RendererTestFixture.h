#pragma once
// Test helper for renderers: the object model with the engine's classes and real transforms, the
// component rules and the message handler, the renderer class hooks (the identity transform made,
// then deleted at the end), and BoxRenderer, a test renderer whose local bounds the test sets.
// Suites with more classes attach core bodies in AttachClasses, register test classes in
// RegisterTestClasses and their handlers in RegisterMessages.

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
#include "Runtime/Renderers/Renderer.h"

namespace rendertest
{
class BoxRenderer : public Renderer
{
public:
    explicit BoxRenderer(MemLabelIdentifier label) : Renderer(kRendererTypeSprite, label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    void SetBounds(const AABB& bounds) { SetLocalAABB(bounds); }
};

inline ::testing::AssertionResult NearBox(const AABB& expected, const AABB& actual, float tolerance = 1e-4f)
{
    for (int i = 0; i < 3; ++i)
    {
        const float scale =
            std::fmax(1.0f, std::fabs(expected.m_Center[i]) + std::fabs(expected.m_Extent[i]));
        if (!(std::fabs(expected.m_Center[i] - actual.m_Center[i]) <= tolerance * scale) ||
            !(std::fabs(expected.m_Extent[i] - actual.m_Extent[i]) <= tolerance * scale))
            return ::testing::AssertionFailure()
                   << "axis " << i << ": expected centre " << expected.m_Center[i] << " extent "
                   << expected.m_Extent[i] << ", got centre " << actual.m_Center[i] << " extent "
                   << actual.m_Extent[i];
    }
    return ::testing::AssertionSuccess();
}

inline bool MatricesEqual(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return false;
    }
    return true;
}

class RendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        CreateTransformChangeDispatch();
        CreateTransformHierarchyChangeDispatch();
        ASSERT_TRUE(Transform::RegisterFactory());
        ASSERT_TRUE(Renderer::RegisterClassHooks());
        AttachClasses();
        RegisterAllClasses();
        TypeRegistrationRecord record;
        record.base = TypeOf<Renderer>();
        record.factory = &ProduceClassObject<BoxRenderer>;
        record.name = "BoxRenderer";
        record.classID = 9601;
        record.size = sizeof(BoxRenderer);
        record.storage = &BoxRenderer::s_Type;
        GetTypeRegistry()->RegisterClass(&record);
        RegisterTestClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        CreateComponentRequirementMaps();
        ASSERT_TRUE(CreateActiveGameObjectLists());
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        GetTypeRegistry()->InitializeAllClasses();
        RegisterMessages(handler);
        handler.ResolveCallbacks();
        Transform::InitializeClass();
        GetTypeRegistry()->PostInitializeAllClasses();
        ASSERT_NE(GetIdentityTransform(), nullptr);
    }

    void TearDown() override
    {
        for (InstanceID id : m_Kept)
        {
            if (auto* go = static_cast<GameObject*>(InstanceIDToObject(id, false)))
                DeleteGameObjectHierarchyUnlocked(*go);
        }
        m_Kept.clear();
        Transform* identity = GetIdentityTransform();
        GetTypeRegistry()->CleanupAllClasses();
        EXPECT_EQ(GetIdentityTransform(), nullptr);
        if (identity != nullptr)
            DeleteGameObjectUnlocked(identity->GetGameObject());
        Transform::CleanupClass();
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        GetMessageHandler().Cleanup();
        DestroyActiveGameObjectLists();
        DestroyComponentRequirementMaps();
        DetachClasses();
        AttachCoreClassHooks(25, nullptr, nullptr, nullptr);
        AttachCoreClassFactory(4, nullptr, 0);
        DestroyTransformHierarchyChangeDispatch();
        DestroyTransformChangeDispatch();
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    // Core class bodies attach before the classes register, test classes register after them.
    virtual void AttachClasses() {}
    virtual void RegisterTestClasses() {}
    virtual void DetachClasses() {}
    virtual void RegisterMessages(MessageHandler& handler) { (void)handler; }

    // A new active game object with a transform (and the named components), deleted after the test.
    GameObject* Make(const char* name, const char* component = nullptr)
    {
        GameObject* go = CreateGameObject(core::string(name), "Transform", component, nullptr);
        if (go != nullptr)
            m_Kept.push_back(go->GetInstanceID());
        return go;
    }

    static Transform& TransformOf(GameObject& go) { return *go.QueryComponent<Transform>(); }

    std::vector<InstanceID> m_Kept;
};
} // namespace rendertest
