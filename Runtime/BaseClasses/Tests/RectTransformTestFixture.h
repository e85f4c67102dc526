#pragma once
// Test helper for RectTransform: the object model with the engine's classes, both change
// dispatchers, the message handler with RectTransform's own handler and a RectListener component
// that records "OnRectTransformDimensionsChange" and "OnRectTransformRemoved" by game object name.
// Trees are linked directly, then given their hierarchy block by the root.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"

namespace recttest
{
inline std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

class RectListener : public Component
{
public:
    explicit RectListener(MemLabelIdentifier label) : Component(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    // When set, hearing a size change takes this transform out of its father's children and
    // destroys its game object (a receiver with side effects).
    Transform* m_DestroyOnSize = nullptr;
};

inline void ListenerHearsDimensions(Object* receiver, std::int32_t, MessageData&)
{
    auto* listener = static_cast<RectListener*>(receiver);
    Heard().push_back(std::string("size ") + listener->GetGameObject().GetName());
    if (Transform* victim = listener->m_DestroyOnSize)
    {
        listener->m_DestroyOnSize = nullptr;
        dynamic_array<Transform*>& siblings = TransformTestAccess::Children(*victim->GetParent());
        siblings.erase(std::find(siblings.begin(), siblings.end(), victim));
        DeleteGameObjectUnlocked(victim->GetGameObject());
    }
}

inline void ListenerHearsRemoved(Object* receiver, std::int32_t, MessageData&)
{
    Heard().push_back(std::string("removed ") + static_cast<Component*>(receiver)->GetGameObject().GetName());
}

class RectTransformTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Heard().clear();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        CreateTransformChangeDispatch();
        CreateTransformHierarchyChangeDispatch();
        ASSERT_TRUE(Transform::RegisterFactory());
        ASSERT_TRUE(RectTransform::RegisterFactory());
        AttachClasses();
        RegisterAllClasses();
        TypeRegistrationRecord record;
        record.base = TypeOf<Component>();
        record.factory = &ProduceClassObject<RectListener>;
        record.name = "RectListener";
        record.classID = 9401;
        record.size = sizeof(RectListener);
        record.storage = &RectListener::s_Type;
        GetTypeRegistry()->RegisterClass(&record);
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(GetTypeRegistry(), TypeOf<Object>());
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<RectListener>(), kOnRectTransformDimensionsChange,
                                                    &ListenerHearsDimensions, nullptr));
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<RectListener>(), kOnRectTransformRemoved,
                                                    &ListenerHearsRemoved, nullptr));
        RectTransform::InitializeClass();
        handler.ResolveCallbacks();
        Transform::InitializeClass();
    }

    void TearDown() override
    {
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
            DeleteTree(*it);
        m_Roots.clear();
        RectTransform::CleanupClass();
        Transform::CleanupClass();
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        GetMessageHandler().Cleanup();
        AttachCoreClassFactory(4, nullptr, 0);
        AttachCoreClassFactory(224, nullptr, 0);
        DetachClasses();
        DestroyTransformHierarchyChangeDispatch();
        DestroyTransformChangeDispatch();
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    // Suites with classes of higher layers attach their core bodies here, before the classes
    // register, and detach them at the end.
    virtual void AttachClasses() {}
    virtual void DetachClasses() {}

    template <class T>
    static T* Produce()
    {
        return static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }

    // A game object with a transform of class T in entry 0 under father, and a RectListener.
    template <class T = RectTransform>
    T* Make(const char* name, Transform* father = nullptr)
    {
        GameObject* go = Produce<GameObject>();
        go->Reset();
        go->SetName(name);
        T* transform = Produce<T>();
        transform->Reset();
        if (father != nullptr)
            TransformTestAccess::Link(*transform, *father);
        else
            m_Roots.push_back(transform);
        go->InsertComponentAtFront(transform);
        go->AddComponentInternal(Produce<RectListener>());
        return transform;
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
        DeleteGameObjectUnlocked(root->GetGameObject());
    }

    // Builds the block of the root's tree, then clears every change bit, pending flag, queue entry
    // and recorded message the building left.
    static void Settle(Transform& root)
    {
        root.EnsureTransformHierarchy();
        TransformHierarchy* h = root.GetTransformAccess().hierarchy;
        for (std::uint32_t i = 0; i < h->capacity; ++i)
        {
            h->systemChanged[i] = 0;
            h->pendingTransformChanged[i] = 0;
        }
        h->combinedSystemChanged = 0;
        GetTransformChangeDispatch()->RemoveHierarchyFromQueue(h);
        Heard().clear();
    }

    std::vector<Transform*> m_Roots;
};

inline Rectf MakeRect(float x, float y, float width, float height)
{
    Rectf r;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    return r;
}

inline ::testing::AssertionResult SameRect(const Rectf& expected, const Rectf& actual)
{
    const float tolerance = 1e-4f;
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.width - actual.width) <= tolerance &&
        std::fabs(expected.height - actual.height) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected (" << expected.x << ", " << expected.y << ", " << expected.width << ", "
           << expected.height << ") got (" << actual.x << ", " << actual.y << ", " << actual.width << ", "
           << actual.height << ")";
}
} // namespace recttest
