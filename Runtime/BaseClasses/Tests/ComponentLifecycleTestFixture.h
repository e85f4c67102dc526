#pragma once
// Test helper for adding and destroying components: the engine's classes with test bodies for the
// core classes the rules name (Transform, RectTransform, Camera, FlareLayer, MeshRenderer,
// MeshFilter, SpriteRenderer, MonoBehaviour, AssetBundle), module classes registered under their
// engine names, the requirement rules, the message handler with every component hearing
// "OnDidAddComponent" and "OnDidRemoveComponent", test transforms that keep a father and ordered
// children (with the tree links and the slot operations installed for them) and a fake scripting
// host whose managed classes, scripts and attributes each test sets up. Every component records
// what it is told in Events(); Action() lets a test run code at any of those moments.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ActiveGameObjectLists.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ComponentRequirements.h"
#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TransformSlotOperations.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace lifecycletest
{
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

class LifeComponent;
// Called after each recorded event with the component, the event name and its argument.
typedef std::function<void(LifeComponent&, const std::string&, int)> ActionFunction;
inline ActionFunction& Action()
{
    static ActionFunction action;
    return action;
}

class LifeComponent : public Component
{
public:
    explicit LifeComponent(MemLabelIdentifier label) : Component(label) {}
    // The class name is taken while the object is whole: destructors see only the base class.
    ~LifeComponent() override
    {
        GameObject* go = GetGameObjectPtr();
        Events().push_back((go != nullptr ? std::string(go->GetName()) + "." : std::string()) + m_ClassName +
                           " deleted");
    }

    void Reset() override { Record("reset"); }
    void ResetFromOwner() override
    {
        Record(std::string("reset-from-owner") + (IsAttached() ? "" : " detached"));
    }
    void AwakeFromLoad(int mode) override { Record("awake", mode); }
    void WillDestroyComponent() override { Record("will-destroy"); }
    void Deactivate(int operation) override { Record("deactivate", operation); }

    std::string Name() const
    {
        std::string name = GetTypeInfo()->name;
        if (GameObject* go = GetGameObjectPtr())
            name = std::string(go->GetName()) + "." + name;
        return name;
    }
    void Record(const std::string& event, int argument = -1)
    {
        m_ClassName = GetTypeInfo()->name;
        Events().push_back(Name() + " " + event + (argument >= 0 ? " " + std::to_string(argument) : ""));
        if (Action())
            Action()(*this, event, argument);
    }

    std::string m_ClassName = "Component";
};

template <ClassID kClassID>
class CoreComponent : public LifeComponent
{
public:
    explicit CoreComponent(MemLabelIdentifier label) : LifeComponent(label) {}
    const TypeInfo* GetTypeInfo() const override { return GetCoreClassType(kClassID); }
};

class TreeTransform : public LifeComponent
{
public:
    explicit TreeTransform(MemLabelIdentifier label) : LifeComponent(label) {}
    TreeTransform* m_Father = nullptr;
    std::vector<TreeTransform*> m_Children;
};

template <ClassID kClassID>
class CoreTransform : public TreeTransform
{
public:
    explicit CoreTransform(MemLabelIdentifier label) : TreeTransform(label) {}
    const TypeInfo* GetTypeInfo() const override { return GetCoreClassType(kClassID); }
};

// Stands in for a script behaviour: its managed class and destroy flag live here.
class TestBehaviour : public CoreComponent<114>
{
public:
    explicit TestBehaviour(MemLabelIdentifier label) : CoreComponent<114>(label) {}
    void WillDestroyComponent() override
    {
        m_DestroyNotified = true;
        LifeComponent::WillDestroyComponent();
    }
    MonoClass* m_Class = nullptr;
    bool m_DestroyNotified = false;
};

class TestBundle : public Object
{
public:
    explicit TestBundle(MemLabelIdentifier label) : Object(label) {}
    const TypeInfo* GetTypeInfo() const override { return GetCoreClassType(142); }
    const char* GetName() const override { return "bundle"; }
};

struct ModuleClass
{
    const char* name;
    ClassID classID;
    const char* baseName;
    bool isAbstract;
};

inline constexpr std::size_t kMaxModuleClasses = 24;
inline TypeInfo s_ModuleStorage[kMaxModuleClasses];

template <std::size_t kIndex>
class ModuleComponent : public LifeComponent
{
public:
    explicit ModuleComponent(MemLabelIdentifier label) : LifeComponent(label) {}
    const TypeInfo* GetTypeInfo() const override { return &s_ModuleStorage[kIndex]; }
};

// A script asset: its class, status and flags as the fake host reports them.
class TestScriptAsset : public Object
{
public:
    explicit TestScriptAsset(MemLabelIdentifier label) : Object(label) {}
    const TypeInfo* GetTypeInfo() const override { return &s_ModuleStorage[kMaxModuleClasses - 1]; }
    const char* GetName() const override { return m_Name.c_str(); }
    std::string m_Name;
    MonoClass* m_Class = nullptr;
    int m_Status = 0;
    bool m_Editor = false;
};

template <std::size_t... Indices>
constexpr std::array<ObjectFactoryFunction, sizeof...(Indices)>
ModuleFactories(std::index_sequence<Indices...>)
{
    return {&ProduceClassObject<ModuleComponent<Indices>>...};
}

// Managed classes of the fake host.
struct FakeClass
{
    std::string name;
    std::string nameSpace;
    FakeClass* parent = nullptr;
    bool declaresRequirements = false;
    std::vector<FakeClass*> required;
    FakeClass* singleInstanceDeclarer = nullptr;
    const TypeInfo* engineType = nullptr; // set for classes that stand for engine classes
};
inline MonoClass* ClassPtr(FakeClass* klass)
{
    return reinterpret_cast<MonoClass*>(klass);
}
inline FakeClass* Fake(MonoClass* klass)
{
    return reinterpret_cast<FakeClass*>(klass);
}

class FakeScripting : public ComponentScriptingBridge
{
public:
    std::vector<TestScriptAsset*> scripts;
    std::vector<FakeClass*> engineClasses;
    // {copy, source} of each script behaviour given its source's script while being cloned.
    std::vector<std::pair<InstanceID, InstanceID>> copiedScripts;
    // Run when a behaviour gets its script or class.
    std::function<void(Component&)> onSetScript;

    ScriptingClassPtr GetBehaviourClass(const Component& behaviour) override
    {
        return static_cast<const TestBehaviour&>(behaviour).m_Class;
    }
    core::string GetBehaviourScriptClassName(const Component& behaviour) override
    {
        FakeClass* klass = Fake(static_cast<const TestBehaviour&>(behaviour).m_Class);
        return core::string(klass != nullptr ? klass->name.c_str() : "");
    }
    bool IsBehaviourDestroyNotified(const Component& behaviour) override
    {
        return static_cast<const TestBehaviour&>(behaviour).m_DestroyNotified;
    }
    void SetBehaviourScript(Component& behaviour, InstanceID script) override
    {
        auto* asset = static_cast<TestScriptAsset*>(InstanceIDToObject(script, false));
        static_cast<TestBehaviour&>(behaviour).m_Class = asset != nullptr ? asset->m_Class : nullptr;
        if (onSetScript)
            onSetScript(behaviour);
    }
    void SetBehaviourClass(Component& behaviour, ScriptingClassPtr klass) override
    {
        static_cast<TestBehaviour&>(behaviour).m_Class = klass;
        if (onSetScript)
            onSetScript(behaviour);
    }
    void CopyBehaviourScript(Component& copy, const Component& source) override
    {
        static_cast<TestBehaviour&>(copy).m_Class = static_cast<const TestBehaviour&>(source).m_Class;
        copiedScripts.push_back({copy.GetInstanceID(), source.GetInstanceID()});
    }
    Object* FindScriptForClass(ScriptingClassPtr klass) override
    {
        for (TestScriptAsset* script : scripts)
        {
            if (script->m_Class == klass)
                return script;
        }
        return nullptr;
    }
    Object* FindScriptByClassName(const char* name) override
    {
        std::string full = name;
        const std::size_t dot = full.rfind('.');
        const std::string nameSpace = dot == std::string::npos ? "" : full.substr(0, dot);
        const std::string className = dot == std::string::npos ? full : full.substr(dot + 1);
        for (TestScriptAsset* script : scripts)
        {
            FakeClass* klass = Fake(script->m_Class);
            if (klass != nullptr && klass->name == className &&
                (dot == std::string::npos || klass->nameSpace == nameSpace))
                return script;
        }
        return nullptr;
    }
    ScriptingClassPtr GetScriptClass(Object& script) override
    {
        return static_cast<TestScriptAsset&>(script).m_Class;
    }
    core::string GetScriptClassName(Object& script) override
    {
        FakeClass* klass = Fake(static_cast<TestScriptAsset&>(script).m_Class);
        return core::string(klass != nullptr ? klass->name.c_str() : "");
    }
    int GetScriptTypeStatus(Object& script) override
    {
        return static_cast<TestScriptAsset&>(script).m_Status;
    }
    bool IsEditorScript(Object& script) override { return static_cast<TestScriptAsset&>(script).m_Editor; }
    ScriptingClassPtr GetScriptingClassForType(const TypeInfo* type) override
    {
        for (FakeClass* klass : engineClasses)
        {
            if (klass->engineType == type)
                return ClassPtr(klass);
        }
        return nullptr;
    }
    bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent) override
    {
        for (FakeClass* k = Fake(klass); k != nullptr; k = k->parent)
        {
            if (k == Fake(parent))
                return true;
        }
        return false;
    }
    const char* GetClassName(ScriptingClassPtr klass) override { return Fake(klass)->name.c_str(); }
    const char* GetClassNamespace(ScriptingClassPtr klass) override { return Fake(klass)->nameSpace.c_str(); }
    bool GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) override
    {
        FakeClass* fake = Fake(klass);
        if (!fake->declaresRequirements)
            return false;
        for (FakeClass* required : fake->required)
            out.push_back(ClassPtr(required));
        return true;
    }
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override
    {
        for (FakeClass* k = Fake(klass); k != nullptr; k = k->parent)
        {
            if (k->singleInstanceDeclarer == k)
                return ClassPtr(k);
        }
        return nullptr;
    }
};

inline TreeTransform* AsTree(Component& transform)
{
    return static_cast<TreeTransform*>(&transform);
}
inline GameObject* TreeParent(Component& transform)
{
    TreeTransform* father = AsTree(transform)->m_Father;
    return father != nullptr ? father->GetGameObjectPtr() : nullptr;
}
inline std::size_t TreeChildCount(Component& transform)
{
    return AsTree(transform)->m_Children.size();
}
inline GameObject* TreeChild(Component& transform, std::size_t index)
{
    return AsTree(transform)->m_Children[index]->GetGameObjectPtr();
}

inline void DetachTree(Component& transform)
{
    TreeTransform* tree = AsTree(transform);
    Events().push_back(tree->Name() + " detached");
    if (TreeTransform* father = tree->m_Father)
        father->m_Children.erase(std::find(father->m_Children.begin(), father->m_Children.end(), tree));
    tree->m_Father = nullptr;
}

inline bool ReplaceTree(GameObject& go, Component& newTransform)
{
    auto* old = AsTree(*go.FindComponentOfType(GetCoreClassType(4)));
    TreeTransform* replacement = AsTree(newTransform);
    replacement->m_Father = old->m_Father;
    replacement->m_Children = old->m_Children;
    if (old->m_Father != nullptr)
        std::replace(old->m_Father->m_Children.begin(), old->m_Father->m_Children.end(), old, replacement);
    for (TreeTransform* child : replacement->m_Children)
        child->m_Father = replacement;
    old->m_Father = nullptr;
    old->m_Children.clear();
    go.GetComponentContainer()[static_cast<std::size_t>(go.GetComponentIndex(old))].SetComponent(replacement);
    go.AttachComponent(replacement);
    DeleteObject(old);
    Events().push_back(replacement->Name() + " did-replace");
    return true;
}

inline void RecordAdded(Object* receiver, std::int32_t, MessageData& data)
{
    auto* added = reinterpret_cast<Component*>(data.data);
    Events().push_back(static_cast<LifeComponent*>(receiver)->Name() + " heard add " +
                       added->GetTypeInfo()->name);
}
inline void RecordRemoved(Object* receiver, std::int32_t, MessageData& data)
{
    auto* removed = reinterpret_cast<Component*>(data.data);
    Events().push_back(static_cast<LifeComponent*>(receiver)->Name() + " heard remove " +
                       removed->GetTypeInfo()->name);
}

// Core classes given test bodies, with their factories.
struct CoreBody
{
    ClassID classID;
    ObjectFactoryFunction factory;
    std::int32_t size;
};
inline const CoreBody kCoreBodies[] = {
    {4, &ProduceClassObject<CoreTransform<4>>, sizeof(CoreTransform<4>)},
    {224, &ProduceClassObject<CoreTransform<224>>, sizeof(CoreTransform<224>)},
    {20, &ProduceClassObject<CoreComponent<20>>, sizeof(CoreComponent<20>)},
    {124, &ProduceClassObject<CoreComponent<124>>, sizeof(CoreComponent<124>)},
    {23, &ProduceClassObject<CoreComponent<23>>, sizeof(CoreComponent<23>)},
    {33, &ProduceClassObject<CoreComponent<33>>, sizeof(CoreComponent<33>)},
    {212, &ProduceClassObject<CoreComponent<212>>, sizeof(CoreComponent<212>)},
    {114, &ProduceClassObject<TestBehaviour>, sizeof(TestBehaviour)},
    {142, &ProduceClassObject<TestBundle>, sizeof(TestBundle)},
};

// Module classes of the usual test build; the last storage slot is the script asset class.
inline const std::vector<ModuleClass>& StandardModuleClasses()
{
    static const std::vector<ModuleClass> classes = {
        {"Rigidbody", 54, "Component", false},
        {"Collider", 56, "Component", true},
        {"BoxCollider", 65, "Collider", false},
        {"SphereCollider", 135, "Collider", false},
        {"Joint", 57, "Component", true},
        {"HingeJoint", 59, "Joint", false},
        {"Rigidbody2D", 50, "Component", false},
        {"Collider2D", 53, "Behaviour", true},
        {"BoxCollider2D", 61, "Collider2D", false},
        {"AudioBehaviour", 180, "Behaviour", true},
        {"AudioListener", 81, "AudioBehaviour", false},
        {"AudioSource", 82, "AudioBehaviour", false},
        {"AudioLowPassFilter", 169, "Behaviour", false},
        {"Canvas", 223, "Behaviour", false},
        {"TextMesh", 102, "Component", false},
        // Placed under Joint here, so that its two requirements, Rigidbody2D and Rigidbody, conflict.
        {"FixedJoint2D", 255, "Joint", false},
    };
    return classes;
}

inline const TransformTreeLinks kTreeLinks = {GetCoreClassType(4), &TreeParent, &TreeChildCount, &TreeChild};
inline const TransformSlotOperations kSlotOperations = {&ReplaceTree, &DetachTree};

class ComponentLifecycleTest : public testing::Test
{
protected:
    virtual const std::vector<ModuleClass>& ModuleClasses() const { return StandardModuleClasses(); }

    void SetUp() override
    {
        Events().clear();
        Action() = nullptr;
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        RegisterAllClasses();
        for (const CoreBody& body : kCoreBodies)
            ASSERT_TRUE(AttachCoreClassFactory(body.classID, body.factory, body.size)) << body.classID;
        const std::vector<ModuleClass>& modules = ModuleClasses();
        ASSERT_LT(modules.size(), kMaxModuleClasses - 1);
        static const auto factories = ModuleFactories(std::make_index_sequence<kMaxModuleClasses>());
        for (std::size_t i = 0; i < modules.size(); ++i)
            RegisterModuleClass(modules[i], i, factories[i]);
        RegisterModuleClass({"TestScriptAsset", 9501, "Object", false}, kMaxModuleClasses - 1,
                            &ProduceClassObject<TestScriptAsset>);
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        CreateComponentRequirementMaps();
        ASSERT_TRUE(CreateActiveGameObjectLists());

        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(GetTypeRegistry(), TypeOf<Object>());
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<Component>(), kOnDidAddComponent, &RecordAdded,
                                                    TypeOf<Component>()));
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<Component>(), kOnDidRemoveComponent,
                                                    &RecordRemoved, TypeOf<Component>()));
        handler.ResolveCallbacks();
        SetTransformTreeLinks(&kTreeLinks);
        SetTransformSlotOperations(&kSlotOperations);
        SetComponentScriptingBridge(&m_Scripting);
    }

    void TearDown() override
    {
        Action() = nullptr;
        for (TestScriptAsset* script : m_Scripting.scripts)
            DeleteObject(script);
        m_Scripting.scripts.clear();
        SetComponentScriptingBridge(nullptr);
        SetTransformSlotOperations(nullptr);
        SetTransformTreeLinks(nullptr);
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        GetMessageHandler().Cleanup();
        DestroyActiveGameObjectLists();
        DestroyComponentRequirementMaps();
        for (const CoreBody& body : kCoreBodies)
            AttachCoreClassFactory(body.classID, nullptr, 0);
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    static void RegisterModuleClass(const ModuleClass& entry, std::size_t slot, ObjectFactoryFunction factory)
    {
        const TypeInfo* base = FindTypeByName(entry.baseName);
        ASSERT_NE(base, nullptr) << entry.baseName;
        TypeRegistrationRecord record;
        record.base = base;
        record.factory = entry.isAbstract ? &ProduceNoObject : factory;
        record.name = entry.name;
        record.classID = entry.classID;
        record.size = 0;
        record.isAbstract = entry.isAbstract;
        record.storage = &s_ModuleStorage[slot];
        GetTypeRegistry()->RegisterClass(&record);
    }

    static const TypeInfo* Type(const char* name)
    {
        const TypeInfo* type = FindTypeByName(name);
        EXPECT_NE(type, nullptr) << name;
        return type;
    }

    static GameObject* MakeGameObject(const char* name, bool active = true)
    {
        auto* go = static_cast<GameObject*>(
            ProduceObject(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        if (active)
            go->SetActive(true);
        return go;
    }

    // A game object with a transform in entry 0, linked under the parent's transform.
    static GameObject* MakeNode(const char* name, GameObject* parent = nullptr, bool active = true)
    {
        GameObject* go = MakeGameObject(name, false);
        auto* transform = static_cast<TreeTransform*>(
            ProduceObject(GetCoreClassType(4), 0, kMemBaseObject, kCreateObjectDefault));
        if (parent != nullptr)
        {
            TreeTransform* father = AsTree(*parent->FindComponentOfType(GetCoreClassType(4)));
            transform->m_Father = father;
            father->m_Children.push_back(transform);
        }
        go->InsertComponentAtFront(transform);
        if (active)
            go->SetActive(true);
        return go;
    }

    // The class names of the game object's components in list order.
    static std::vector<std::string> ComponentNames(const GameObject& go)
    {
        std::vector<std::string> names;
        for (const ComponentPair& pair : go.GetComponentContainer())
            names.push_back(pair.component != nullptr ? pair.component->GetTypeInfo()->name : "null");
        return names;
    }

    static std::vector<std::string> EventsContaining(const std::string& part)
    {
        std::vector<std::string> found;
        for (const std::string& event : Events())
        {
            if (event.find(part) != std::string::npos)
                found.push_back(event);
        }
        return found;
    }

    // The errors logged, as "message @id" (id 0 when no object was named).
    static std::vector<std::string> Errors(const LogCapture& capture)
    {
        std::vector<std::string> errors;
        for (const LogCapture::Entry& entry : capture.Entries())
        {
            if (entry.mode == kLogModeError)
                errors.push_back(entry.message + " @" + std::to_string(entry.instanceID));
        }
        return errors;
    }
    static std::string At(const char* message, const Object* object)
    {
        return std::string(message) + " @" + std::to_string(object != nullptr ? object->GetInstanceID() : 0);
    }

    FakeClass* MakeClass(const char* name, const char* nameSpace = "", FakeClass* parent = nullptr)
    {
        m_Classes.push_back(std::make_unique<FakeClass>());
        FakeClass* klass = m_Classes.back().get();
        klass->name = name;
        klass->nameSpace = nameSpace;
        klass->parent = parent;
        return klass;
    }

    // A script asset for the class, known to the host.
    TestScriptAsset* MakeScript(FakeClass* klass, int status = 0)
    {
        auto* script = static_cast<TestScriptAsset*>(
            ProduceObject(Type("TestScriptAsset"), 0, kMemBaseObject, kCreateObjectDefault));
        script->m_Name = klass->name;
        script->m_Class = ClassPtr(klass);
        script->m_Status = status;
        m_Scripting.scripts.push_back(script);
        return script;
    }

    FakeScripting m_Scripting;
    std::vector<std::unique_ptr<FakeClass>> m_Classes;
};
} // namespace lifecycletest
