#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/GameObjectTestFixture.h"
#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/LoadedObjectAwakeQueue.h"

namespace gotest
{
namespace
{
// Records what the activation code tells it; a test may hook its deactivation and waking.
class ActivationProbe : public RecordingComponent
{
public:
    explicit ActivationProbe(MemLabelIdentifier label) : RecordingComponent(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    void Deactivate(int operation) override
    {
        Events().push_back(Tag() + " deactivate " + std::to_string(operation) +
                           (IsAttached() && GetGameObject().IsInActiveList() ? " listed" : ""));
        // A copy runs, since the hook may destroy this probe.
        if (std::function<void(ActivationProbe&)> hook = m_OnDeactivate)
            hook(*this);
    }
    void AwakeFromLoad(int awakeMode) override
    {
        RecordingComponent::AwakeFromLoad(awakeMode);
        if (std::function<void(ActivationProbe&)> hook = m_OnActivateAwake;
            hook && awakeMode == kActivateAwakeFromLoad)
            hook(*this);
    }

    std::function<void(ActivationProbe&)> m_OnDeactivate;
    std::function<void(ActivationProbe&)> m_OnActivateAwake;
};

class GameObjectActivationTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        Events().clear();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        EditorExtension::RegisterClass();
        GameObject::RegisterClass();
        Component::RegisterClass();
        Register<TestTransform>("TestTransform", 9101, TypeOf<Component>());
        Register<ActivationProbe>("ActivationProbe", 9301, TypeOf<Component>());
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        GetMessageHandler().ResolveCallbacks();
        GetTypeRegistry()->InitializeAllClasses();
        SetTransformTreeLinks(&kTestTreeLinks);
    }

    // A node of the tree with a probe tagged "<name>.p" behind its transform.
    ActivationProbe* AddProbe(GameObject* go)
    {
        auto* probe = Make<ActivationProbe>((std::string(go->GetName()) + ".p").c_str());
        go->AddComponentInternal(probe);
        return probe;
    }

    GameObject* Node(const char* name, bool active, GameObject* parent = nullptr)
    {
        GameObject* go = MakeNode(name, active, parent);
        AddProbe(go);
        return go;
    }

    // The events of the probes only.
    static std::vector<std::string> ProbeEvents()
    {
        std::vector<std::string> out;
        for (const std::string& event : Events())
        {
            if (event.find(".p ") != std::string::npos)
                out.push_back(event);
        }
        return out;
    }

    static void SetActiveFlag(GameObject* go, bool active)
    {
        GameObjectTestAccess::SetActiveFlag(*go, active);
    }
};

typedef std::vector<std::string> EventList;

TEST_F(GameObjectActivationTest, ActivatingARootWakesTheSubtreeBottomUpAfterTheWalkWithMode8)
{
    // root { a { a1 }, b }: all own flags set except root's, so nothing is active yet.
    GameObject* root = Node("root", false);
    GameObject* a = Node("a", true, root);
    GameObject* a1 = Node("a1", true, a);
    GameObject* b = Node("b", true, root);
    for (GameObject* go : {root, a, a1, b})
        EXPECT_FALSE(go->IsActiveInHierarchy());

    // The waking comes after the whole walk: every cached state is fresh and every object listed
    // by the time the first component wakes.
    std::vector<bool> seenAtFirstWake;
    auto* a1Probe = static_cast<ActivationProbe*>(a1->GetComponentPtrAtIndex(1));
    a1Probe->m_OnActivateAwake = [&](ActivationProbe&)
    {
        for (GameObject* go : {root, a, a1, b})
            seenAtFirstWake.push_back(GameObjectTestAccess::CachedActive(*go) == 1 && go->IsInActiveList());
    };

    Events().clear();
    root->SetActive(true);
    // Children before their parent's components, deepest first; siblings in order.
    EXPECT_EQ(ProbeEvents(), (EventList{"a1.p awake 8", "a.p awake 8", "b.p awake 8", "root.p awake 8"}));
    EXPECT_EQ(seenAtFirstWake, (std::vector<bool>{true, true, true, true}));
    // Every component is woken once, transforms included.
    int transformWakes = 0;
    for (const std::string& event : Events())
        transformWakes +=
            event.find(".p") == std::string::npos && event.find(" awake 8") != std::string::npos;
    EXPECT_EQ(transformWakes, 4);
    for (GameObject* go : {root, a, a1, b})
    {
        EXPECT_TRUE(go->IsActiveInHierarchy());
        EXPECT_EQ(go->GetActivationState(), 0u);
    }

    // Already active: nothing at all, not even a pass.
    Events().clear();
    root->SetActive(true);
    EXPECT_TRUE(Events().empty());
    DeleteTree(root);
}

TEST_F(GameObjectActivationTest, DeactivationTellsComponentsDuringTheWalkAndLeavesTheLists)
{
    GameObject* root = Node("root", true);
    GameObject* a = Node("a", true, root);
    GameObject* a1 = Node("a1", false, a); // stays inactive: walked, components untouched
    GameObject* b = Node("b", true, root);
    EXPECT_TRUE(b->IsInActiveList());

    // A deactivation callback runs while the walk is in progress: its own game object is still
    // listed, and the parent has not been reached yet.
    std::string parentStateAtChildCallback;
    static_cast<ActivationProbe*>(a->GetComponentPtrAtIndex(1))->m_OnDeactivate = [&](ActivationProbe&)
    { parentStateAtChildCallback = std::to_string(root->GetActivationState()); };

    Events().clear();
    root->SetActive(false);
    EXPECT_EQ(ProbeEvents(), (EventList{"a.p deactivate 0 listed", "b.p deactivate 0 listed",
                                        "root.p deactivate 0 listed"}));
    EXPECT_EQ(parentStateAtChildCallback, std::to_string(GameObject::kDeactivatingChildren));
    for (GameObject* go : {root, a, a1, b})
    {
        EXPECT_FALSE(go->IsActiveInHierarchy());
        EXPECT_FALSE(go->IsInActiveList());
        EXPECT_EQ(go->GetActivationState(), 0u);
    }
    EXPECT_FALSE(root->IsActive());
    EXPECT_TRUE(a->IsActive()) << "only the own flag of the object set inactive changes";

    // Not active in the hierarchy: only the flag is cleared.
    Events().clear();
    a->SetActive(false);
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(Events().empty());
    DeleteTree(root);
}

TEST_F(GameObjectActivationTest, AChildOfAnInactiveParentWakesOnlyWithItsParent)
{
    GameObject* parent = Node("parent", false);
    GameObject* child = Node("child", false, parent);

    Events().clear();
    child->SetActive(true);
    EXPECT_TRUE(child->IsActive());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_TRUE(ProbeEvents().empty());

    parent->SetActive(true);
    EXPECT_EQ(ProbeEvents(), (EventList{"child.p awake 8", "parent.p awake 8"}));
    EXPECT_TRUE(child->IsActiveInHierarchy());
    DeleteTree(parent);
}

TEST_F(GameObjectActivationTest, AStateNeverComputedCountsAsAChange)
{
    // A new inactive object whose state nobody asked for yet.
    GameObject* go = MakeGameObject("fresh", false, false);
    AddProbe(go);
    GameObjectTestAccess::ForgetCachedActive(*go);
    Events().clear();
    go->ActivateAwakeRecursively();
    EXPECT_EQ(ProbeEvents(), EventList{"fresh.p deactivate 0"});
    EXPECT_EQ(GameObjectTestAccess::CachedActive(*go), 0);

    // The same pass on a computed, unchanged state touches no component.
    Events().clear();
    go->ActivateAwakeRecursively();
    EXPECT_TRUE(ProbeEvents().empty());

    // A new parent is followed only once the state was computed.
    GameObjectTestAccess::ForgetCachedActive(*go);
    go->TransformParentHasChanged();
    EXPECT_EQ(GameObjectTestAccess::CachedActive(*go), GameObject::kActiveNotComputed);
    EXPECT_TRUE(ProbeEvents().empty());
    DeleteGameObjectUnlocked(*go);
}

TEST_F(GameObjectActivationTest, ANewParentMakesTheSubtreeFollowItsState)
{
    GameObject* activeRoot = Node("activeRoot", true);
    GameObject* inactiveRoot = Node("inactiveRoot", false);
    GameObject* moved = Node("moved", true, inactiveRoot);
    EXPECT_FALSE(moved->IsActiveInHierarchy());

    // Re-parent by hand as the parenting code would, then tell the game object.
    auto* movedTransform = moved->QueryComponent<TestTransform>();
    auto& oldChildren = inactiveRoot->QueryComponent<TestTransform>()->m_Children;
    oldChildren.clear();
    movedTransform->m_Father = activeRoot->QueryComponent<TestTransform>();
    movedTransform->m_Father->m_Children.push_back(movedTransform);

    Events().clear();
    moved->TransformParentHasChanged();
    EXPECT_EQ(ProbeEvents(), EventList{"moved.p awake 8"});
    EXPECT_TRUE(moved->IsActiveInHierarchy());
    EXPECT_TRUE(moved->IsInActiveList());
    DeleteTree(activeRoot);
    DeleteTree(inactiveRoot);
}

TEST_F(GameObjectActivationTest, SetActiveRecursivelySetsEveryOwnFlagThenRunsOnePass)
{
    GameObject* root = Node("root", false);
    GameObject* a = Node("a", false, root);
    GameObject* a1 = Node("a1", false, a);

    Events().clear();
    root->SetActiveRecursively(true);
    for (GameObject* go : {root, a, a1})
    {
        EXPECT_TRUE(go->IsActive());
        EXPECT_TRUE(go->IsActiveInHierarchy());
    }
    EXPECT_EQ(ProbeEvents(), (EventList{"a1.p awake 8", "a.p awake 8", "root.p awake 8"}));

    Events().clear();
    a->SetIsActiveInSubtree(false);
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(a1->IsActive());
    EXPECT_TRUE(root->IsActive());
    EXPECT_TRUE(a->IsActiveInHierarchy()) << "setting the flags runs no pass";
    EXPECT_TRUE(Events().empty());

    root->SetActiveRecursively(false);
    EXPECT_EQ(ProbeEvents(), (EventList{"a1.p deactivate 0 listed", "a.p deactivate 0 listed",
                                        "root.p deactivate 0 listed"}));
    DeleteTree(root);
}

TEST_F(GameObjectActivationTest, AGameObjectBeingDestroyedIsNotActivatedButMayBeDeactivated)
{
    GameObject* go = Node("doomed", true);
    go->WillDestroyGameObject();

    // The destruction path deactivates with operation 2; a second deactivation only clears the flag.
    Events().clear();
    go->Deactivate(2);
    EXPECT_EQ(ProbeEvents(), EventList{"doomed.p deactivate 2 listed"});
    EXPECT_EQ(go->GetActivationState(), static_cast<std::uint32_t>(GameObject::kDestroying));
    Events().clear();
    go->Deactivate(2);
    EXPECT_TRUE(Events().empty());

    for (bool useSetActive : {false, true})
    {
        LogCapture log;
        if (useSetActive)
            go->SetActive(true);
        else
            go->Activate();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "GameObjects can not be made active when they are being destroyed.");
        EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
        EXPECT_EQ(log.Entries()[0].instanceID, go->GetInstanceID());
        EXPECT_FALSE(go->IsActive());
        EXPECT_FALSE(go->IsActiveInHierarchy());
        EXPECT_TRUE(Events().empty());
    }
    DeleteGameObjectUnlocked(*go);
}

TEST_F(GameObjectActivationTest, APassReachingAnObjectInAPassIsRefusedThereAndTheOuterPassGoesOn)
{
    GameObject* root = Node("root", true);
    GameObject* a = Node("a", true, root);
    GameObject* b = Node("b", true, root);

    // A child's deactivation callback starts a pass on the root, which is being walked.
    auto* aProbe = static_cast<ActivationProbe*>(a->GetComponentPtrAtIndex(1));
    aProbe->m_OnDeactivate = [&](ActivationProbe&) { root->ActivateAwakeRecursively(); };

    LogCapture log;
    Events().clear();
    root->SetActive(false);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "GameObject is already being activated or deactivated.");
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
    EXPECT_EQ(log.Entries()[0].instanceID, root->GetInstanceID());
    EXPECT_EQ(ProbeEvents(), (EventList{"a.p deactivate 0 listed", "b.p deactivate 0 listed",
                                        "root.p deactivate 0 listed"}));
    for (GameObject* go : {root, a, b})
    {
        EXPECT_EQ(go->GetActivationState(), 0u);
        EXPECT_FALSE(go->IsActiveInHierarchy());
    }
    DeleteTree(root);
}

TEST_F(GameObjectActivationTest, NullEntriesAreSkippedAndADestroyedGameObjectIsNotTouchedAgain)
{
    GameObject* root = Node("root", false);
    GameObject* child = Node("child", true, root);
    // A missing component left by loading.
    ASSERT_TRUE(child->GetComponentContainer().push_back(ComponentPair::FromComponent(nullptr)));
    AddProbe(child);

    Events().clear();
    root->SetActive(true);
    EXPECT_EQ(ProbeEvents(), (EventList{"child.p awake 8", "child.p awake 8", "root.p awake 8"}));

    // A deactivation callback that destroys its own game object (a child): the walk stops using
    // it and finishes the parent.
    auto* first = static_cast<ActivationProbe*>(child->GetComponentPtrAtIndex(1));
    first->m_OnDeactivate = [&](ActivationProbe& probe)
    {
        TestTransform* transform = probe.GetGameObject().QueryComponent<TestTransform>();
        transform->m_Father->m_Children.clear();
        DeleteGameObjectUnlocked(probe.GetGameObject());
    };
    Events().clear();
    root->SetActive(false);
    EXPECT_EQ(ProbeEvents(), (EventList{"child.p deactivate 0 listed", "root.p deactivate 0 listed"}));
    EXPECT_EQ(root->QueryComponent<TestTransform>()->m_Children.size(), 0u);
    EXPECT_EQ(root->GetActivationState(), 0u);
    DeleteTree(root);
}

TEST_F(GameObjectActivationTest, ThePassAloneFillsTheCallersQueueAndWakesNothing)
{
    GameObject* root = Node("root", false);
    Node("child", true, root);
    SetActiveFlag(root, true);

    Events().clear();
    {
        LoadedObjectAwakeQueue queue(kMemTempAlloc);
        root->ActivateAwakeRecursivelyInternal(0, queue);
        EXPECT_TRUE(ProbeEvents().empty());
        EXPECT_TRUE(queue.Contains(root->GetComponentPtrAtIndex(1)));
        queue.AwakeFromLoad(kActivateAwakeFromLoad, false);
    }
    EXPECT_EQ(ProbeEvents(), (EventList{"child.p awake 8", "root.p awake 8"}));
    DeleteTree(root);
}
} // namespace
} // namespace gotest

namespace transformtest
{
namespace
{
// With the active-object lists, which the game object class's start-up would make.
class GameObjectActivationThroughTransformsTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        ASSERT_TRUE(CreateActiveGameObjectLists());
    }
    void TearDown() override
    {
        TransformTest::TearDown();
        DestroyActiveGameObjectLists();
    }
};

TEST_F(GameObjectActivationThroughTransformsTest, ThePassWalksTheEngineTransformTree)
{
    Transform* root = MakeNode("root");
    Transform* child = MakeNode("child", root);
    Transform* grandChild = MakeNode("grandChild", child);
    GameObject& rootGo = root->GetGameObject();
    GameObject& childGo = child->GetGameObject();
    GameObject& grandChildGo = grandChild->GetGameObject();

    // Own flags set below an inactive root: nothing becomes active.
    grandChildGo.SetActive(true);
    childGo.SetActive(true);
    EXPECT_TRUE(childGo.IsActive());
    EXPECT_FALSE(childGo.IsActiveInHierarchy());
    EXPECT_FALSE(grandChildGo.IsInActiveList());

    rootGo.SetActive(true);
    for (GameObject* go : {&rootGo, &childGo, &grandChildGo})
    {
        EXPECT_TRUE(go->IsActiveInHierarchy()) << go->GetName();
        EXPECT_TRUE(go->IsInActiveList()) << go->GetName();
    }

    childGo.SetActive(false);
    EXPECT_TRUE(rootGo.IsInActiveList());
    EXPECT_FALSE(childGo.IsInActiveList());
    EXPECT_FALSE(grandChildGo.IsActiveInHierarchy());
    EXPECT_FALSE(grandChildGo.IsInActiveList());
    EXPECT_TRUE(grandChildGo.IsActive());
}
} // namespace
} // namespace transformtest
