#pragma once
// Test helper for transforms: brings up the object model with the engine's classes, both change
// dispatchers, the message handler and the transform class's start-up, plus two test components:
// TransformListener handles "OnTransformChanged" and records every delivery, TransformBystander
// handles nothing. Trees are built by linking fathers and children directly (the way loaded data
// arrives) and then asking a transform for its hierarchy.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchy.h"
#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"
#include "Runtime/BaseClasses/TransformMessages.h"

// Links trees the way loading does, without any notification.
class TransformTestAccess
{
public:
    static void Link(Transform& child, Transform& father)
    {
        child.m_Father = &father;
        father.m_Children.push_back(&child);
    }
    static void SetFatherOnly(Transform& child, Transform* father) { child.m_Father = father; }
    static dynamic_array<Transform*>& Children(Transform& transform) { return transform.m_Children; }
    static Vector3f SerializedPosition(const Transform& t) { return t.m_LocalPosition; }
    static TransformSceneRootNode& SceneRootNode(Transform& t) { return t.m_SceneRootNode; }
};

namespace transformtest
{
struct Delivery
{
    std::string receiver;
    int flags;
};
inline std::vector<Delivery>& Deliveries()
{
    static std::vector<Delivery> deliveries;
    return deliveries;
}

class TransformListener : public Component
{
public:
    explicit TransformListener(MemLabelIdentifier label) : Component(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    // When set, receiving a message deletes this game object (a receiver with side effects).
    GameObject* m_DeleteOnReceive = nullptr;
};

class TransformBystander : public Component
{
public:
    explicit TransformBystander(MemLabelIdentifier label) : Component(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;
};

inline void ListenerReceives(Object* receiver, std::int32_t, MessageData& data)
{
    auto* listener = static_cast<TransformListener*>(receiver);
    Deliveries().push_back({listener->GetGameObject().GetName(), static_cast<int>(data.data)});
    if (GameObject* victim = listener->m_DeleteOnReceive)
    {
        listener->m_DeleteOnReceive = nullptr;
        DeleteGameObjectUnlocked(*victim);
    }
}

inline ::testing::AssertionResult Near(const Vector3f& expected, const Vector3f& actual,
                                       float tolerance = 1e-4f)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ") got ("
                   << actual.x << ", " << actual.y << ", " << actual.z << ")";
    }
    return ::testing::AssertionSuccess();
}

// Equal as rotations: q and -q are the same.
inline ::testing::AssertionResult SameRotation(const Quaternionf& expected, const Quaternionf& actual,
                                               float tolerance = 1e-4f)
{
    const float dot =
        expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w;
    if (std::fabs(std::fabs(dot) - 1.0f) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w
           << ") got (" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
}

inline Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    const float half = degrees * 3.14159265358979f / 360.0f;
    const Vector3f unit = Normalize(axis);
    return Quaternionf(unit.x * std::sin(half), unit.y * std::sin(half), unit.z * std::sin(half),
                       std::cos(half));
}

class TransformTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Deliveries().clear();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        CreateTransformChangeDispatch();
        CreateTransformHierarchyChangeDispatch();
        ASSERT_TRUE(Transform::RegisterFactory());
        RegisterAllClasses();
        Register<TransformListener>("TransformListener", 9301);
        Register<TransformBystander>("TransformBystander", 9302);
        RegisterTestClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(GetTypeRegistry(), TypeOf<Object>());
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<TransformListener>(), kOnTransformChanged,
                                                    &ListenerReceives, nullptr));
        RegisterTestMessages(handler);
        handler.ResolveCallbacks();
        Transform::InitializeClass();
        ASSERT_NE(0u, GetHasChangedSystemMask());
    }

    void TearDown() override
    {
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
            DeleteTree(*it);
        m_Roots.clear();
        Transform::CleanupClass();
        EXPECT_EQ(0u, GetHasChangedSystemMask());
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        GetMessageHandler().Cleanup();
        AttachCoreClassFactory(4, nullptr, 0);
        DestroyTransformHierarchyChangeDispatch();
        DestroyTransformChangeDispatch();
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    // Suites with test classes or handlers of their own add them here.
    virtual void RegisterTestClasses() {}
    virtual void RegisterTestMessages(MessageHandler& handler) { (void)handler; }

    template <class T>
    static void Register(const char* name, ClassID classID)
    {
        TypeRegistrationRecord record;
        record.base = TypeOf<Component>();
        record.factory = &ProduceClassObject<T>;
        record.name = name;
        record.classID = classID;
        record.size = sizeof(T);
        record.storage = &T::s_Type;
        GetTypeRegistry()->RegisterClass(&record);
    }

    template <class T>
    static T* Produce()
    {
        return static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }

    // A game object named name with a transform at entry 0 holding the given local values, linked
    // under father; a listener component when asked. Roots are deleted after the test.
    Transform* MakeNode(const char* name, Transform* father = nullptr, bool listener = false,
                        const Vector3f& position = Vector3f(0, 0, 0),
                        const Quaternionf& rotation = Quaternionf::Identity(),
                        const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject* go = Produce<GameObject>();
        go->Reset();
        go->SetName(name);
        Transform* transform = Produce<Transform>();
        transform->Reset();
        transform->SetLocalPositionRotationScale(position, rotation, scale);
        // Attaching wakes the transform, which gives it a block of its own; loaded data has none
        // until the tree is asked for one.
        go->InsertComponentAtFront(transform);
        transform->DissolveTransformHierarchy();
        if (father != nullptr)
            TransformTestAccess::Link(*transform, *father);
        else
            m_Roots.push_back(transform);
        if (listener)
            go->AddComponentInternal(Produce<TransformListener>());
        return transform;
    }

    static void AddListener(Transform& transform)
    {
        transform.GetGameObject().AddComponentInternal(Produce<TransformListener>());
    }

    // Children first, so no transform outlives the block its root frees.
    static void DeleteTree(Transform* root)
    {
        dynamic_array<Transform*> children = TransformTestAccess::Children(*root);
        for (Transform* child : children)
        {
            if (child != nullptr && child->GetParent() == root)
                DeleteTree(child);
        }
        if (root->IsAttached())
            DeleteGameObjectUnlocked(root->GetGameObject());
        else
            DeleteObject(root);
    }

    // Forgets a root deleted by the test itself.
    void ForgetRoot(Transform* root) { m_Roots.erase(std::find(m_Roots.begin(), m_Roots.end(), root)); }

    static TransformChangeDispatch& Dispatch() { return *GetTransformChangeDispatch(); }

    // Clears every change bit, pending flag and queue entry the building left.
    static void Settle(Transform& any)
    {
        TransformHierarchy* h = any.GetTransformAccess().hierarchy;
        for (std::uint32_t i = 0; i < h->capacity; ++i)
        {
            h->systemChanged[i] = 0;
            h->pendingTransformChanged[i] = 0;
        }
        h->combinedSystemChanged = 0;
        Dispatch().RemoveHierarchyFromQueue(h);
        Deliveries().clear();
    }

    std::vector<Transform*> m_Roots;
};
} // namespace transformtest
