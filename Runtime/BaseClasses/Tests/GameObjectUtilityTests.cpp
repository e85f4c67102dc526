// Game-object utilities: creation with components, tag and main-camera searches over the active game
// objects, the broadcast to every active game object, and the text and collection helpers.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/ComponentLifecycleTestFixture.h"

using namespace lifecycletest;

namespace
{
typedef std::vector<std::string> Names;

// A camera whose enabled state the test sets.
class SwitchableCamera : public CoreComponent<20>
{
public:
    explicit SwitchableCamera(MemLabelIdentifier label) : CoreComponent<20>(label) {}
    bool GetEnabled() const override { return m_On; }
    bool m_On = true;
};

MessageIdentifier s_Broadcast;
struct RegisterBroadcast
{
    RegisterBroadcast()
    {
        RegisterMessageIdentifier(&s_Broadcast, "OnUtilityTestBroadcast", 0, nullptr, nullptr);
    }
} s_RegisterBroadcast;

// Run inside every delivery of the broadcast, after it was recorded.
std::function<void(Component&)>& OnBroadcast()
{
    static std::function<void(Component&)> hook;
    return hook;
}

void RecordBroadcast(Object* receiver, std::int32_t, MessageData& data)
{
    auto* component = static_cast<LifeComponent*>(receiver);
    Events().push_back(component->Name() + " broadcast " + std::to_string(data.data));
    if (OnBroadcast())
        OnBroadcast()(*component);
}

class GameObjectUtilityTest : public ComponentLifecycleTest
{
protected:
    void SetUp() override
    {
        ComponentLifecycleTest::SetUp();
        ASSERT_TRUE(
            AttachCoreClassFactory(20, &ProduceClassObject<SwitchableCamera>, sizeof(SwitchableCamera)));
        MessageHandler& handler = GetMessageHandler();
        ASSERT_TRUE(
            handler.RegisterMessageCallback(TypeOf<Component>(), s_Broadcast, &RecordBroadcast, nullptr));
        handler.ResolveCallbacks();
        OnBroadcast() = nullptr;
    }
    void TearDown() override
    {
        OnBroadcast() = nullptr;
        for (InstanceID id : m_Roots)
        {
            if (auto* go = static_cast<GameObject*>(InstanceIDToObject(id, false)))
                DeleteGameObjectHierarchyUnlocked(*go);
        }
        m_Roots.clear();
        ComponentLifecycleTest::TearDown();
    }

    GameObject* Keep(GameObject* go)
    {
        if (go != nullptr)
            m_Roots.push_back(go->GetInstanceID());
        return go;
    }
    GameObject* Node(const char* name, GameObject* parent = nullptr, bool active = true)
    {
        GameObject* go = MakeNode(name, parent, active);
        if (parent == nullptr)
            Keep(go);
        return go;
    }
    static Component* Add(GameObject& go, const char* className)
    {
        Component* added = AddComponent(go, className, nullptr);
        EXPECT_NE(added, nullptr) << className;
        return added;
    }

    std::vector<InstanceID> m_Roots;
};

TEST_F(GameObjectUtilityTest, CreateGameObjectAddsTheNamedComponentsInOrderToANewActiveGameObject)
{
    LogCapture capture;
    GameObject* go =
        Keep(CreateGameObject(core::string("Crate"), "Transform", "BoxCollider", "Rigidbody", nullptr));
    ASSERT_NE(go, nullptr);
    EXPECT_STREQ(go->GetName(), "Crate");
    EXPECT_LT(go->GetInstanceID(), 0) << "a run-time instance ID";
    EXPECT_EQ(InstanceIDToObject(go->GetInstanceID(), false), go);
    EXPECT_TRUE(go->IsActive());
    EXPECT_TRUE(go->IsActiveInHierarchy());
    EXPECT_EQ(ComponentNames(*go), (Names{"Transform", "BoxCollider", "Rigidbody"}));
    EXPECT_EQ(EventsContaining("Crate.Rigidbody awake"),
              (Names{"Crate.Rigidbody awake 8", "Crate.Rigidbody awake 4"}))
        << "attached to an active game object, then woken as made from code";
    EXPECT_TRUE(Errors(capture).empty());

    // A requirement is planned before the class that needs it; the transform goes to the front.
    GameObject* lamp = Keep(CreateGameObject(core::string("Lamp"), "FlareLayer", nullptr));
    EXPECT_EQ(ComponentNames(*lamp), (Names{"Transform", "Camera", "FlareLayer"}));
}

TEST_F(GameObjectUtilityTest, CreateGameObjectLogsEachNameItCannotAddAndStillAddsTheRest)
{
    LogCapture capture;
    GameObject* go = Keep(CreateGameObject(core::string("Odd"), "NoSuchClass", "Transform", "TestScriptAsset",
                                           "Rigidbody", nullptr));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(ComponentNames(*go), (Names{"Transform", "Rigidbody"}));
    const Names errors = Errors(capture);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Can't add component because class 'NoSuchClass' doesn't exist!"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("'TestScriptAsset' is not derived from Component"), std::string::npos)
        << errors[1];
}

TEST_F(GameObjectUtilityTest, CreateWithHideFlagsSetsTheFlagsAndActivatesOnlyWhenAsked)
{
    struct Case
    {
        bool activate;
        int hideFlags;
    };
    for (const Case& c : {Case{false, 61}, Case{true, 0}, Case{true, 61}})
    {
        SCOPED_TRACE(testing::Message() << "activate " << c.activate << " flags " << c.hideFlags);
        GameObject* go = Keep(CreateGameObjectWithHideFlags(core::string("Internal"), c.activate, c.hideFlags,
                                                            "Camera", nullptr));
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->IsActive(), c.activate);
        EXPECT_EQ(go->IsActiveInHierarchy(), c.activate);
        EXPECT_EQ(go->GetHideFlags(), c.hideFlags);
        EXPECT_EQ(ComponentNames(*go), (Names{"Transform", "Camera"})) << "components are added either way";
        for (const ComponentPair& pair : go->GetComponentContainer())
            EXPECT_EQ(pair.component->GetHideFlags(), c.hideFlags);
    }
}

TEST_F(GameObjectUtilityTest, FinishGameObjectCreationResetsNamesWakesAndActivatesOnRequest)
{
    for (bool activate : {true, false})
    {
        auto* go = static_cast<GameObject*>(
            ProduceObject(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        Keep(go);
        go->SetLayer(3);
        if (activate)
            FinishGameObjectCreation(*go, core::string("Made"));
        else
            FinishGameObjectCreationInactive(*go, core::string("Made"));
        EXPECT_STREQ(go->GetName(), "Made");
        EXPECT_EQ(go->GetLayer(), 0u) << "reset";
        EXPECT_EQ(go->IsActiveInHierarchy(), activate);
    }
}

TEST_F(GameObjectUtilityTest, FindGameObjectWithTagReturnsTheEarliestActiveOneAndNeverAnInactiveOne)
{
    GameObject* hidden = Node("Hidden", nullptr, false);
    hidden->SetTag(7);
    EXPECT_EQ(FindGameObjectWithTag(7), nullptr);

    GameObject* first = Node("First");
    GameObject* second = Node("Second");
    second->SetTag(7);
    first->SetTag(7); // linked into the tagged list after second
    Node("Other")->SetTag(6);
    EXPECT_EQ(FindGameObjectWithTag(7), second);
    EXPECT_EQ(FindGameObjectWithTag(6)->GetName(), std::string("Other"));
    EXPECT_EQ(FindGameObjectWithTag(3), nullptr);

    second->SetActive(false);
    EXPECT_EQ(FindGameObjectWithTag(7), first);
    first->SetActive(false);
    EXPECT_EQ(FindGameObjectWithTag(7), nullptr);
    hidden->SetActive(true);
    EXPECT_EQ(FindGameObjectWithTag(7), hidden);
}

TEST_F(GameObjectUtilityTest, FindMainCameraSkipsDisabledCamerasAndUntaggedOnes)
{
    EXPECT_EQ(FindMainCamera(), nullptr);
    GameObject* untagged = Node("Untagged");
    Add(*untagged, "Camera");
    GameObject* noCamera = Node("NoCamera");
    noCamera->SetTag(kMainCameraTag);
    GameObject* disabled = Node("Disabled");
    auto* off = static_cast<SwitchableCamera*>(Add(*disabled, "Camera"));
    disabled->SetTag(kMainCameraTag);
    off->m_On = false;
    EXPECT_EQ(FindMainCamera(), nullptr);

    GameObject* next = Node("Next");
    Component* on = Add(*next, "Camera");
    next->SetTag(kMainCameraTag);
    EXPECT_EQ(FindMainCamera(), on);

    off->m_On = true;
    EXPECT_EQ(FindMainCamera(), off) << "the older tagged object wins once its camera is enabled";
    disabled->SetActive(false);
    EXPECT_EQ(FindMainCamera(), on);
}

TEST_F(GameObjectUtilityTest, SendMessageToEveryoneReachesEveryGameObjectActiveInTheHierarchy)
{
    GameObject* root = Node("Root");
    GameObject* child = Node("Child", root);
    GameObject* off = Node("Off", nullptr, false);
    Node("UnderOff", off);
    GameObject* bare = Keep(CreateGameObject(core::string("Bare"), nullptr));
    Add(*bare, "Rigidbody");
    Add(*child, "Rigidbody");
    Events().clear();

    MessageData data = {nullptr, 42, nullptr};
    SendMessageToEveryone(s_Broadcast, data);
    Names heard = EventsContaining("broadcast");
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (Names{"Bare.Rigidbody broadcast 42", "Bare.Transform broadcast 42",
                            "Child.Rigidbody broadcast 42", "Child.Transform broadcast 42",
                            "Root.Transform broadcast 42"}));
}

TEST_F(GameObjectUtilityTest, SendMessageToEveryoneSkipsObjectsDestroyedMeanwhileAndIgnoresNewOnes)
{
    GameObject* a = Node("A");
    GameObject* b = Node("B");
    const InstanceID aID = a->GetInstanceID();
    const InstanceID bID = b->GetInstanceID();
    int created = 0;
    // Whichever of the two hears first destroys the other and makes a new game object.
    OnBroadcast() = [&](Component& receiver)
    {
        const InstanceID other = receiver.GetGameObject().GetInstanceID() == aID ? bID : aID;
        if (auto* victim = static_cast<GameObject*>(InstanceIDToObject(other, false)))
            DeleteGameObjectHierarchyUnlocked(*victim);
        Node("New");
        ++created;
    };
    SendMessageToEveryone(s_Broadcast, MessageData{nullptr, 1, nullptr});
    EXPECT_EQ(created, 1) << "neither the destroyed one nor the new one heard it";
    EXPECT_EQ(EventsContaining("broadcast").size(), 1u);
}

TEST_F(GameObjectUtilityTest, TransformOfObjectAndHierarchyPaths)
{
    GameObject* a = Node("A");
    GameObject* b = Node("B", a);
    GameObject* c = Node("C", b);
    Component* body = Add(*c, "Rigidbody");
    auto* detached =
        static_cast<Component*>(ProduceObject(Type("Rigidbody"), 0, kMemBaseObject, kCreateObjectDefault));
    GameObject* bare = Keep(CreateGameObject(core::string("Bare"), nullptr));

    EXPECT_EQ(GetTransformOfObject(c), c->GetComponentPtrAtIndex(0));
    EXPECT_EQ(GetTransformOfObject(body), c->GetComponentPtrAtIndex(0));
    EXPECT_EQ(GetTransformOfObject(bare), nullptr);
    EXPECT_EQ(GetTransformOfObject(detached), nullptr);
    EXPECT_EQ(GetTransformOfObject(MakeScript(MakeClass("NotAComponent"))), nullptr);
    EXPECT_EQ(GetTransformOfObject(nullptr), nullptr);

    struct PathCase
    {
        Object* object;
        const char* path;
        const char* description;
    };
    const PathCase cases[] = {
        {body, "A/B/C", "Scene hierarchy path \"A/B/C\""},
        {b, "A/B", "Scene hierarchy path \"A/B\""},
        {a->GetComponentPtrAtIndex(0), "A", "Scene hierarchy path \"A\""},
        {bare, "Bare", "Scene hierarchy path \"Bare\""},
        {detached, "", ""},
        {nullptr, "", ""},
    };
    for (const PathCase& pc : cases)
    {
        EXPECT_EQ(std::string(GetHierarchyPath(pc.object).c_str()), pc.path);
        EXPECT_EQ(std::string(GetHierarchyPathDescription(pc.object).c_str()), pc.description);
    }
    DeleteObject(detached);
}

TEST_F(GameObjectUtilityTest, ObjectDescriptionNamesEngineClassesAndScriptClasses)
{
    GameObject* crate = Keep(CreateGameObject(core::string("Crate"), "Transform", "BoxCollider", nullptr));
    FakeClass* spinner = MakeClass("Spinner", "Game.Props");
    FakeClass* plain = MakeClass("Plain");
    Component* spin = AddComponent(*crate, GetScriptBehaviourType(), ClassPtr(spinner), nullptr);
    Component* flat = AddComponent(*crate, GetScriptBehaviourType(), ClassPtr(plain), nullptr);
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(flat, nullptr);
    auto* classless = static_cast<TestBehaviour*>(
        ProduceObject(GetScriptBehaviourType(), 0, kMemBaseObject, kCreateObjectDefault));

    EXPECT_EQ(std::string(GetObjectDescription(crate->GetComponentPtrAtIndex(1)).c_str()),
              "Crate (MoxelEngine.BoxCollider)");
    EXPECT_EQ(std::string(GetObjectDescription(crate).c_str()), "Crate (MoxelEngine.GameObject)");
    EXPECT_EQ(std::string(GetObjectDescription(spin).c_str()), "Crate (Game.Props.Spinner)");
    EXPECT_EQ(std::string(GetObjectDescription(flat).c_str()), "Crate (Plain)");
    EXPECT_EQ(std::string(GetObjectDescription(classless).c_str()), "MonoBehaviour ()");
    EXPECT_EQ(std::string(GetObjectDescription(nullptr).c_str()), "null");
    DeleteObject(classless);
}

TEST_F(GameObjectUtilityTest, FindComponentWithScriptMatchesTheScriptsClassOrADerivedOne)
{
    GameObject* go = Keep(CreateGameObject(core::string("Actor"), "Transform", "Rigidbody", nullptr));
    FakeClass* base = MakeClass("Mover");
    FakeClass* derived = MakeClass("Runner", "Game", base);
    FakeClass* other = MakeClass("Talker");
    FakeClass* unused = MakeClass("Unused");
    const TypeInfo* behaviour = GetScriptBehaviourType();
    Component* talker = AddComponent(*go, behaviour, ClassPtr(other), nullptr);
    Component* runner = AddComponent(*go, behaviour, ClassPtr(derived), nullptr);
    Component* mover = AddComponent(*go, behaviour, ClassPtr(base), nullptr);
    ASSERT_NE(mover, nullptr);
    TestScriptAsset* classless = MakeScript(MakeClass("Gone"));
    classless->m_Class = nullptr;

    EXPECT_EQ(go->FindComponentWithScript(behaviour, MakeScript(base)), runner)
        << "list order, derived counts";
    EXPECT_EQ(go->FindComponentWithScript(behaviour, MakeScript(derived)), runner);
    EXPECT_EQ(go->FindComponentWithScript(behaviour, MakeScript(other)), talker);
    EXPECT_EQ(go->FindComponentWithScript(behaviour, MakeScript(unused)), nullptr);
    EXPECT_EQ(go->FindComponentWithScript(behaviour, classless), nullptr);
    EXPECT_EQ(go->FindComponentWithScript(behaviour, nullptr), nullptr);
    EXPECT_EQ(go->FindComponentWithScript(Type("Rigidbody"), nullptr), go->GetComponentPtrAtIndex(1))
        << "other classes ignore the script";
}

TEST_F(GameObjectUtilityTest, CollectHierarchyObjectsLeavesOutHiddenObjectsAndSubtrees)
{
    constexpr int kDontSave = 0x34;
    GameObject* root = Node("Root");
    Component* body = Add(*root, "Rigidbody");
    Component* hiddenBody = Add(*root, "BoxCollider");
    hiddenBody->SetHideFlags(kDontSave);
    GameObject* shown = Node("Shown", root);
    GameObject* hiddenObject = Node("HiddenObject", root);
    hiddenObject->SetHideFlags(kDontSave);
    Node("UnderHiddenObject", hiddenObject);
    GameObject* hiddenTransform = Node("HiddenTransform", root);
    hiddenTransform->GetComponentPtrAtIndex(0)->SetHideFlags(0x4);
    GameObject* last = Node("Last", shown);

    dynamic_array<Object*> out;
    CollectHierarchyObjects(*root, 0x34, out);
    const std::vector<Object*> expected = {
        root, root->GetComponentPtrAtIndex(0), body, shown, shown->GetComponentPtrAtIndex(0),
        last, last->GetComponentPtrAtIndex(0)};
    EXPECT_EQ(std::vector<Object*>(out.begin(), out.end()), expected);

    dynamic_array<Object*> none;
    CollectHierarchyObjects(*hiddenObject, 0x10, none);
    EXPECT_TRUE(none.empty()) << "a hidden root gives nothing";
    dynamic_array<Object*> all;
    CollectHierarchyObjects(*root, 0, all);
    EXPECT_EQ(all.size(), 14u);
}
} // namespace
