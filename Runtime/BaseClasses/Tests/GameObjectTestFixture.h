#pragma once
// Test helper: brings up the object model with GameObject, Component and a small tree of test-only
// component classes, numbers the messages, registers the test classes' message handlers and runs
// the class hooks. TestTransform stands in for the transform class: it keeps a father and ordered
// children and installs the tree links through which game objects find parents and children.
//   Component <- TestTransform <- TestRectTransform
//   Component <- TestCollider <- TestBoxCollider;  Component <- TestRenderer
//   Component <- TestAbstractComponent (abstract);  Component <- TestScript (a script handler)
//   Object <- TestPlainAsset (not a component)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"

// Reaches the game object's private state that the activation code (not part of these tests) owns.
class GameObjectTestAccess
{
public:
    static void SetActiveFlag(GameObject& go, bool active) { go.m_IsActive = active ? 1 : 0; }
    static std::uint8_t CachedActive(const GameObject& go) { return go.m_IsActiveCached; }
    static void ForgetCachedActive(GameObject& go) { go.m_IsActiveCached = GameObject::kActiveNotComputed; }
};

namespace gotest
{
// Everything the recording components were told, in order.
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

class RecordingComponent : public Component
{
public:
    explicit RecordingComponent(MemLabelIdentifier label) : Component(label) {}

    std::uint32_t GetSupportedMessageMask() const override { return m_Mask; }
    void SupportedMessageMaskChanged(std::uint32_t newMask) override
    {
        Events().push_back(Tag() + " mask " + std::to_string(newMask));
    }
    void WillDestroyComponent() override { Events().push_back(Tag() + " will-destroy"); }
    void AwakeFromLoad(int awakeMode) override
    {
        Events().push_back(Tag() + " awake " + std::to_string(awakeMode));
    }
    void Reset() override { Events().push_back(Tag() + " reset"); }
    void ResetFromOwner() override
    {
        Events().push_back(Tag() + " reset-from-owner owner=" + (IsAttached() ? "yes" : "no"));
    }

    std::string Tag() const { return m_Tag.empty() ? GetTypeInfo()->name : m_Tag; }

    std::uint32_t m_Mask = 0;
    std::string m_Tag;
};

#define GAME_OBJECT_TEST_CLASS(Name, Base)                                                                   \
    class Name : public Base                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Name(MemLabelIdentifier label) : Base(label) {}                                             \
        static const TypeInfo* GetClassTypeInfo() { return &s_Type; }                                        \
        const TypeInfo* GetTypeInfo() const override { return &s_Type; }                                     \
        static inline TypeInfo s_Type;                                                                       \
    }

class TestTransform : public RecordingComponent
{
public:
    explicit TestTransform(MemLabelIdentifier label) : RecordingComponent(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    TestTransform* m_Father = nullptr;
    std::vector<TestTransform*> m_Children;
};

GAME_OBJECT_TEST_CLASS(TestRectTransform, TestTransform);
GAME_OBJECT_TEST_CLASS(TestCollider, RecordingComponent);
GAME_OBJECT_TEST_CLASS(TestBoxCollider, TestCollider);
GAME_OBJECT_TEST_CLASS(TestRenderer, RecordingComponent);
GAME_OBJECT_TEST_CLASS(TestAbstractComponent, RecordingComponent);
GAME_OBJECT_TEST_CLASS(TestPlainAsset, Object);

// Stands in for a script behaviour: its class handles every message scripts may receive, and each
// instance says whether its script implements it.
class TestScript : public RecordingComponent
{
public:
    explicit TestScript(MemLabelIdentifier label) : RecordingComponent(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    bool m_ImplementsMessages = true;
};

inline GameObject* TestParentGameObject(Component& transform)
{
    TestTransform* father = static_cast<TestTransform&>(transform).m_Father;
    return father != nullptr ? father->GetGameObjectPtr() : nullptr;
}
inline std::size_t TestChildCount(Component& transform)
{
    return static_cast<TestTransform&>(transform).m_Children.size();
}
inline GameObject* TestChildGameObject(Component& transform, std::size_t index)
{
    return static_cast<TestTransform&>(transform).m_Children[index]->GetGameObjectPtr();
}
inline const TransformTreeLinks kTestTreeLinks = {&TestTransform::s_Type, &TestParentGameObject,
                                                  &TestChildCount, &TestChildGameObject};

// Test messages (numbered with the engine's own when a fixture starts).
inline MessageIdentifier s_Poke;         // handled by TestCollider and so by TestBoxCollider
inline MessageIdentifier s_Render;       // handled by TestRenderer only
inline MessageIdentifier s_DestroyOwner; // TestBoxCollider deletes its game object
inline MessageIdentifier s_Unhandled;
inline MessageIdentifier s_Scripted; // scripts may receive it
struct RegisterTestMessages
{
    RegisterTestMessages()
    {
        RegisterMessageIdentifier(&s_Poke, "OnGameObjectTestPoke", 0, nullptr, nullptr);
        RegisterMessageIdentifier(&s_Render, "OnGameObjectTestRender", 0, nullptr, nullptr);
        RegisterMessageIdentifier(&s_DestroyOwner, "OnGameObjectTestDestroyOwner", 0, nullptr, nullptr);
        RegisterMessageIdentifier(&s_Unhandled, "OnGameObjectTestUnhandled", 0, nullptr, nullptr);
        RegisterMessageIdentifier(&s_Scripted, "OnGameObjectTestScripted", MessageIdentifier::kSendToScripts,
                                  nullptr, nullptr);
    }
};
inline RegisterTestMessages s_RegisterTestMessages;

struct Delivery
{
    std::string handler;
    Object* receiver;
    std::int32_t messageID;
    std::uint64_t data;
};
inline std::vector<Delivery>& Deliveries()
{
    static std::vector<Delivery> deliveries;
    return deliveries;
}

inline void RecordAs(const char* handler, Object* receiver, std::int32_t id, const MessageData& data)
{
    Deliveries().push_back({handler, receiver, id, data.data});
}
inline void ColliderPoke(Object* r, std::int32_t id, MessageData& d)
{
    RecordAs("ColliderPoke", r, id, d);
}
inline void ColliderLayers(Object* r, std::int32_t id, MessageData& d)
{
    RecordAs("ColliderLayers", r, id, d);
}
inline void RendererRender(Object* r, std::int32_t id, MessageData& d)
{
    RecordAs("RendererRender", r, id, d);
}
inline void RendererRemoved(Object* r, std::int32_t id, MessageData& d)
{
    RecordAs("RendererRemoved", r, id, d);
}
inline void BoxDestroyOwner(Object* r, std::int32_t id, MessageData& d)
{
    RecordAs("BoxDestroyOwner", r, id, d);
    DeleteGameObjectUnlocked(static_cast<Component*>(r)->GetGameObject());
}

inline void ScriptHandler(Object* r, std::int32_t id, MessageData& d)
{
    RecordAs("Script", r, id, d);
}
inline bool ScriptCanHandle(Object* r, std::int32_t)
{
    return static_cast<TestScript*>(r)->m_ImplementsMessages;
}

class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Events().clear();
        Deliveries().clear();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        EditorExtension::RegisterClass();
        GameObject::RegisterClass();
        Component::RegisterClass();
        const TypeInfo* component = TypeOf<Component>();
        Register<TestTransform>("TestTransform", 9101, component);
        Register<TestRectTransform>("TestRectTransform", 9102, TypeOf<TestTransform>());
        Register<TestCollider>("TestCollider", 9103, component);
        Register<TestBoxCollider>("TestBoxCollider", 9104, TypeOf<TestCollider>());
        Register<TestRenderer>("TestRenderer", 9105, component);
        Register<TestAbstractComponent>("TestAbstractComponent", 9106, component, true);
        Register<TestPlainAsset>("TestPlainAsset", 9107, TypeOf<Object>());
        Register<TestScript>("TestScript", 9108, component);
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());

        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(GetTypeRegistry(), TypeOf<Object>());
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<TestCollider>(), s_Poke, &ColliderPoke, nullptr));
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<TestCollider>(), kOnLayersChanged, &ColliderLayers,
                                                    nullptr));
        ASSERT_TRUE(
            handler.RegisterMessageCallback(TypeOf<TestRenderer>(), s_Render, &RendererRender, nullptr));
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<TestRenderer>(), kOnDidRemoveComponent,
                                                    &RendererRemoved, TypeOf<Component>()));
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<TestBoxCollider>(), s_DestroyOwner,
                                                    &BoxDestroyOwner, nullptr));
        ASSERT_TRUE(
            handler.SetScriptMessageCallbacks(TypeOf<TestScript>(), &ScriptHandler, &ScriptCanHandle));
        handler.ResolveCallbacks();
        GetTypeRegistry()->InitializeAllClasses();
        SetTransformTreeLinks(&kTestTreeLinks);
    }

    void TearDown() override
    {
        SetTransformTreeLinks(nullptr);
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        GetTypeRegistry()->CleanupAllClasses();
        GetMessageHandler().Cleanup();
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    template <class T>
    static void Register(const char* name, ClassID classID, const TypeInfo* base, bool isAbstract = false)
    {
        TypeRegistrationRecord record;
        record.base = base;
        record.factory = isAbstract ? &ProduceNoObject : &ProduceClassObject<T>;
        record.name = name;
        record.classID = classID;
        record.size = sizeof(T);
        record.isAbstract = isAbstract;
        record.storage = &T::s_Type;
        GetTypeRegistry()->RegisterClass(&record);
    }

    // A new game object as its creator leaves it: reset, named, woken with mode 4; active when asked.
    static GameObject* MakeGameObject(const char* name, bool active = true, bool awake = true)
    {
        auto* go = static_cast<GameObject*>(
            ProduceObject(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        GameObjectTestAccess::SetActiveFlag(*go, active);
        if (awake)
            go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return go;
    }

    // A detached component.
    template <class T>
    static T* Make(const char* tag = "")
    {
        T* made = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        if constexpr (std::is_base_of_v<RecordingComponent, T>)
            made->m_Tag = tag;
        return made;
    }

    // A game object with a TestTransform in entry 0, placed under the parent before it is attached
    // and woken, so its cached state is computed inside the tree.
    static GameObject* MakeNode(const char* name, bool active, GameObject* parent = nullptr)
    {
        GameObject* go = MakeGameObject(name, active, false);
        auto* transform = Make<TestTransform>(name);
        if (parent != nullptr)
        {
            auto* father = parent->QueryComponent<TestTransform>();
            transform->m_Father = father;
            father->m_Children.push_back(transform);
        }
        go->InsertComponentAtFront(transform);
        go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return go;
    }

    static void DeleteTree(GameObject* root)
    {
        if (auto* transform = root->QueryComponent<TestTransform>())
        {
            const std::vector<TestTransform*> children = transform->m_Children;
            for (TestTransform* child : children)
                DeleteTree(child->GetGameObjectPtr());
        }
        DeleteGameObjectUnlocked(*root);
    }
};
} // namespace gotest
