#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/GameObjectTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"

namespace gotest
{
namespace
{
std::vector<Component*> ComponentsOf(const GameObject& go)
{
    std::vector<Component*> out;
    for (int i = 0; i < go.GetComponentCount(); ++i)
        out.push_back(go.GetComponentPtrAtIndex(i));
    return out;
}

std::vector<std::string> Messages(const LogCapture& log, int mode)
{
    std::vector<std::string> out;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        if (entry.mode == mode)
            out.push_back(entry.message);
    }
    return out;
}

class RecordingCollectionState : public UnusedAssetReferenceVisitor
{
public:
    void MarkInstanceIDReachable(InstanceID id) override { m_IDs.push_back(id); }
    std::vector<InstanceID> m_IDs;
};

TEST_F(GameObjectTest, ComponentListKeepsItsOrderThroughAppendFrontInsertAndRemoval)
{
    GameObject* go = MakeGameObject("Crate");
    EXPECT_EQ(go->GetComponentIndex(nullptr), -1);
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), nullptr);

    auto* collider = Make<TestCollider>();
    auto* renderer = Make<TestRenderer>();
    auto* box = Make<TestBoxCollider>();
    auto* transform = Make<TestTransform>();
    ASSERT_TRUE(go->AddComponentInternal(collider));
    ASSERT_TRUE(go->AddComponentInternal(renderer));
    ASSERT_TRUE(go->AddComponentInternal(box));
    ASSERT_TRUE(go->InsertComponentAtFront(transform));

    EXPECT_EQ(ComponentsOf(*go), (std::vector<Component*>{transform, collider, renderer, box}));
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Component* component = go->GetComponentPtrAtIndex(i);
        EXPECT_EQ(go->GetComponentIndex(component), i);
        EXPECT_EQ(component->GetGameObjectPtr(), go);
        EXPECT_EQ(go->GetComponentContainer()[i].typeIndex, component->GetTypeInfo()->typeIndex);
    }

    Deliveries().clear();
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(ComponentsOf(*go), (std::vector<Component*>{transform, renderer, box}));
    EXPECT_EQ(collider->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(go->GetComponentIndex(collider), -1);
    // The remaining renderer hears of the removal with the removed component; the removed collider
    // would have handled nothing of it anyway, and the box collider has no handler for it.
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0].handler, "RendererRemoved");
    EXPECT_EQ(Deliveries()[0].receiver, renderer);
    EXPECT_EQ(Deliveries()[0].messageID, kOnDidRemoveComponent.messageID);
    EXPECT_EQ(Deliveries()[0].data, reinterpret_cast<std::uintptr_t>(collider));

    {
        LogCapture log;
        go->RemoveComponentAtIndex(3);
        go->RemoveComponentAtIndex(-1);
        EXPECT_EQ(Messages(log, kLogModeError).size(), 2u);
        EXPECT_EQ(go->GetComponentCount(), 3);
    }

    DeleteObject(collider);
    DeleteGameObjectUnlocked(*go);
}

TEST_F(GameObjectTest, QueriesMatchDerivedClassesByRangeAndSkipNullEntries)
{
    GameObject* go = MakeGameObject("Crate");
    auto* rect = Make<TestRectTransform>();
    auto* collider = Make<TestCollider>();
    auto* box = Make<TestBoxCollider>();
    auto* renderer = Make<TestRenderer>();
    go->AddComponentInternal(rect);
    go->GetComponentContainer().push_back(ComponentPair::FromComponent(nullptr));
    go->AddComponentInternal(box);
    go->AddComponentInternal(collider);
    go->AddComponentInternal(renderer);
    EXPECT_EQ(go->GetComponentContainer()[1].typeIndex, ComponentPair::kNoTypeIndex);

    struct Case
    {
        const TypeInfo* type;
        Component* derived;
        Component* exact;
        int count;
    };
    const Case cases[] = {
        {TypeOf<Component>(), rect, nullptr, 4},
        {TypeOf<Object>(), rect, nullptr, 4},
        {TypeOf<TestTransform>(), rect, nullptr, 1},
        {TypeOf<TestRectTransform>(), rect, rect, 1},
        {TypeOf<TestCollider>(), box, collider, 2},
        {TypeOf<TestBoxCollider>(), box, box, 1},
        {TypeOf<TestRenderer>(), renderer, renderer, 1},
        {TypeOf<TestAbstractComponent>(), nullptr, nullptr, 0},
        {TypeOf<GameObject>(), nullptr, nullptr, 0},
        {TypeOf<TestPlainAsset>(), nullptr, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type->name);
        EXPECT_EQ(go->FindComponentOfType(c.type), c.derived);
        EXPECT_EQ(go->FindComponentOfExactType(c.type), c.exact);
        EXPECT_EQ(CountDerivedComponents(*go, c.type), c.count);
    }
    EXPECT_EQ(go->QueryComponent<TestCollider>(), box);

    GameObject* empty = MakeGameObject("Empty");
    EXPECT_EQ(empty->FindComponentOfType(TypeOf<Component>()), nullptr);
    EXPECT_EQ(empty->FindComponentOfExactType(TypeOf<TestRenderer>()), nullptr);
    EXPECT_EQ(CountDerivedComponents(*empty, TypeOf<Component>()), 0);

    DeleteGameObjectUnlocked(*go);
    DeleteGameObjectUnlocked(*empty);
}

TEST_F(GameObjectTest, SendMessageAnyReachesExactlyTheHandlingClassesInListOrderWithTheData)
{
    GameObject* go = MakeGameObject("Crate");
    auto* transform = Make<TestTransform>();
    auto* box = Make<TestBoxCollider>();
    auto* renderer = Make<TestRenderer>();
    auto* collider = Make<TestCollider>();
    go->AddComponentInternal(transform);
    go->AddComponentInternal(box);
    go->GetComponentContainer().push_back(ComponentPair::FromComponent(nullptr));
    go->AddComponentInternal(renderer);
    go->AddComponentInternal(collider);

    struct Case
    {
        const MessageIdentifier* message;
        std::vector<std::pair<std::string, Component*>> expected;
        bool willHandle;
    };
    const Case cases[] = {
        {&s_Poke, {{"ColliderPoke", box}, {"ColliderPoke", collider}}, true},
        {&s_Render, {{"RendererRender", renderer}}, true},
        {&s_Unhandled, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message->messageName);
        Deliveries().clear();
        MessageData data = {nullptr, 0xC0FFEE, nullptr};
        go->SendMessageAny(*c.message, data);
        ASSERT_EQ(Deliveries().size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(Deliveries()[i].handler, c.expected[i].first);
            EXPECT_EQ(Deliveries()[i].receiver, c.expected[i].second);
            EXPECT_EQ(Deliveries()[i].messageID, c.message->messageID);
            EXPECT_EQ(Deliveries()[i].data, 0xC0FFEEu);
        }
        EXPECT_EQ(go->WillHandleMessage(*c.message), c.willHandle);
    }

    // Through a component: the owner's delivery; to one component: only when its class handles it.
    Deliveries().clear();
    MessageData data = {nullptr, 7, nullptr};
    renderer->SendMessageAny(s_Poke, data);
    EXPECT_EQ(Deliveries().size(), 2u);
    Deliveries().clear();
    renderer->InvokeMessage(s_Poke, data);
    transform->InvokeMessage(s_Poke, data);
    box->InvokeMessage(s_Poke, data);
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0].receiver, box);

    // A detached component sends nothing.
    auto* detached = Make<TestCollider>();
    Deliveries().clear();
    detached->SendMessageAny(s_Poke, data);
    EXPECT_TRUE(Deliveries().empty());

    GameObject* empty = MakeGameObject("Empty");
    EXPECT_FALSE(empty->WillHandleMessage(s_Poke));

    DeleteObject(detached);
    DeleteGameObjectUnlocked(*go);
    DeleteGameObjectUnlocked(*empty);
}

TEST_F(GameObjectTest, WillHandleMessageAsksAScriptClassWhetherThisInstanceImplementsIt)
{
    GameObject* go = MakeGameObject("Player");
    auto* script = Make<TestScript>();
    script->m_ImplementsMessages = false;
    go->AddComponentInternal(Make<TestRenderer>());
    go->AddComponentInternal(script);

    EXPECT_FALSE(go->WillHandleMessage(s_Scripted));
    EXPECT_FALSE(go->WillHandleMessage(s_Poke)) << "scripts receive only messages sent to scripts";
    script->m_ImplementsMessages = true;
    EXPECT_TRUE(go->WillHandleMessage(s_Scripted));

    // Delivery goes by the class's bit; the script handler itself decides what to do with it.
    MessageData data = {nullptr, 3, nullptr};
    go->SendMessageAny(s_Scripted, data);
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0].handler, "Script");
    EXPECT_EQ(Deliveries()[0].receiver, script);
    DeleteGameObjectUnlocked(*go);
}

TEST_F(GameObjectTest, SendMessageAnyWarnsWhileSendingIsDisallowedAndStillDelivers)
{
    GameObject* go = MakeGameObject("Crate");
    go->AddComponentInternal(Make<TestCollider>());
    LogCapture log;
    const std::uint32_t previous = SetDisallowFlags(kDisallowSendMessage);
    MessageData data = {nullptr, 0, nullptr};
    go->SendMessageAny(s_Poke, data);
    SetDisallowFlags(previous);
    EXPECT_EQ(Messages(log, kLogModeWarning),
              std::vector<std::string>{
                  "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate"});
    EXPECT_EQ(Deliveries().size(), 1u);
    DeleteGameObjectUnlocked(*go);
}

TEST_F(GameObjectTest, SendMessageAnyStopsWhenAReceiverDestroysTheGameObject)
{
    GameObject* go = MakeGameObject("Crate");
    auto* box = Make<TestBoxCollider>();
    go->AddComponentInternal(box);
    go->AddComponentInternal(Make<TestBoxCollider>());
    const InstanceID id = go->GetInstanceID();
    MessageData data = {nullptr, 0, nullptr};
    go->SendMessageAny(s_DestroyOwner, data);
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0].receiver, box);
    EXPECT_EQ(InstanceIDToObject(id, false), nullptr);
}

TEST_F(GameObjectTest, SupportedMessageMaskCombinesTheComponentsAndIsEmptyOnceDestroying)
{
    GameObject* go = MakeGameObject("Crate");
    auto* first = Make<TestCollider>("first");
    first->m_Mask = 0x1;
    auto* second = Make<TestRenderer>("second");
    second->m_Mask = 0x4;
    go->AddComponentInternal(first);
    Events().clear();
    go->AddComponentInternal(second);
    EXPECT_EQ(go->GetSupportedMessages(), 0x5u);
    // Every component hears the new mask before the new one is woken.
    EXPECT_EQ(Events(), (std::vector<std::string>{"first mask 5", "second mask 5", "second awake 8"}));

    Events().clear();
    go->SupportedMessagesDidChange();
    EXPECT_TRUE(Events().empty()) << "an unchanged mask tells nobody";

    second->m_Mask = 0x6;
    go->GetComponentContainer().push_back(ComponentPair::FromComponent(nullptr));
    go->SupportedMessagesDidChange();
    EXPECT_EQ(go->GetSupportedMessages(), 0x7u);
    EXPECT_EQ(Events(), (std::vector<std::string>{"first mask 7", "second mask 7"}));

    Events().clear();
    go->WillDestroyGameObject();
    EXPECT_TRUE(go->IsDestroying());
    EXPECT_EQ(Events(), (std::vector<std::string>{"first will-destroy", "second will-destroy"}));
    Events().clear();
    go->SupportedMessagesDidChange();
    EXPECT_EQ(go->GetSupportedMessages(), 0u);
    EXPECT_TRUE(Events().empty());

    DeleteGameObjectUnlocked(*go);
}

TEST_F(GameObjectTest, IsActiveInHierarchyFollowsOwnFlagsPersistenceAndAncestors)
{
    struct Case
    {
        bool rootActive, midActive, leafActive, rootPersistent;
        bool leafInHierarchy, leafSelfAndAncestors;
    };
    const Case cases[] = {
        {true, true, true, false, true, true},
        {false, true, true, false, false, false},
        {true, false, true, false, false, false},
        {true, true, false, false, false, false},
        // A persistent root is never active in the hierarchy, nor are its descendants; the walk of
        // the own flags ignores persistence.
        {true, true, true, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rootActive << c.midActive << c.leafActive << c.rootPersistent);
        GameObject* root = MakeNode("root", c.rootActive);
        GameObject* mid = MakeNode("mid", c.midActive, root);
        GameObject* leaf = MakeNode("leaf", c.leafActive, mid);
        root->SetIsPersistent(c.rootPersistent);
        for (GameObject* go : {root, mid, leaf})
            GameObjectTestAccess::ForgetCachedActive(*go);

        EXPECT_EQ(leaf->IsActiveInHierarchy(), c.leafInHierarchy);
        EXPECT_EQ(leaf->IsSelfAndAncestorsActive(), c.leafSelfAndAncestors);
        EXPECT_EQ(GameObjectTestAccess::CachedActive(*leaf), c.leafInHierarchy ? 1 : 0);
        if (c.leafActive)
        {
            EXPECT_NE(GameObjectTestAccess::CachedActive(*mid), GameObject::kActiveNotComputed)
                << "the parent chain is computed and cached on the way";
        }

        root->SetIsPersistent(false);
        DeleteTree(root);
    }
}

TEST_F(GameObjectTest, ActiveStateIsCachedUntilForgottenAndObjectsWithoutTreeUseTheirOwnFlag)
{
    GameObject* root = MakeNode("root", true);
    GameObject* child = MakeNode("child", true, root);
    GameObjectTestAccess::ForgetCachedActive(*root);
    GameObjectTestAccess::ForgetCachedActive(*child);
    EXPECT_TRUE(child->IsActiveInHierarchy());
    EXPECT_EQ(GameObjectTestAccess::CachedActive(*root), 1);

    GameObjectTestAccess::SetActiveFlag(*root, false);
    EXPECT_TRUE(child->IsActiveInHierarchy()) << "a cached answer is not recomputed";
    EXPECT_TRUE(child->ComputeActiveInHierarchy()) << "the parent's cached answer is taken";
    GameObjectTestAccess::ForgetCachedActive(*root);
    EXPECT_FALSE(child->ComputeActiveInHierarchy());
    EXPECT_FALSE(child->IsSelfAndAncestorsActive());

    // Waking as loaded from disk forgets the cached state of that object only.
    GameObjectTestAccess::SetActiveFlag(*root, true);
    root->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(root->IsInActiveList());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    child->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(child->IsActiveInHierarchy());

    // Without a transform, and under a father without game object, only the own flag counts.
    GameObject* bare = MakeGameObject("bare", true);
    EXPECT_TRUE(bare->ComputeActiveInHierarchy());
    GameObject* orphan = MakeNode("orphan", true);
    auto* detachedFather = Make<TestTransform>();
    orphan->QueryComponent<TestTransform>()->m_Father = detachedFather;
    EXPECT_TRUE(orphan->ComputeActiveInHierarchy());
    orphan->QueryComponent<TestTransform>()->m_Father = nullptr;

    DeleteObject(detachedFather);
    DeleteTree(root);
    DeleteGameObjectUnlocked(*bare);
    DeleteGameObjectUnlocked(*orphan);
}

TEST_F(GameObjectTest, ActiveObjectsAreLinkedByTagOldestFirstAndLeaveTheListsWhenDeleted)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    ASSERT_NE(lists, nullptr);
    auto members = [](const ActiveGameObjectNode& head)
    {
        std::vector<std::string> names;
        for (const ActiveGameObjectNode* node = head.next; node != &head; node = node->next)
            names.push_back(node->owner->GetName());
        return names;
    };

    GameObject* a = MakeGameObject("a");
    GameObject* b = MakeGameObject("b");
    GameObject* inactive = MakeGameObject("inactive", false);
    EXPECT_EQ(members(lists->untagged), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(inactive->IsInActiveList());

    a->SetTag(5);
    b->SetTag(7);
    inactive->SetTag(5);
    EXPECT_EQ(members(lists->tagged), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(members(lists->untagged).empty());
    EXPECT_FALSE(inactive->IsInActiveList());
    EXPECT_EQ(inactive->GetTag(), 5);

    // Re-tagging moves an object to the newest end; tag 0 moves it back to the untagged list.
    a->SetTag(6);
    EXPECT_EQ(members(lists->tagged), (std::vector<std::string>{"b", "a"}));
    b->SetTag(0);
    EXPECT_EQ(members(lists->tagged), (std::vector<std::string>{"a"}));
    EXPECT_EQ(members(lists->untagged), (std::vector<std::string>{"b"}));

    // Deleting a linked object without deactivating it first must not leave its node behind.
    DeleteGameObjectUnlocked(*a);
    EXPECT_TRUE(members(lists->tagged).empty());
    DeleteGameObjectUnlocked(*b);
    DeleteGameObjectUnlocked(*inactive);
    EXPECT_TRUE(members(lists->untagged).empty());
}

TEST_F(GameObjectTest, SetLayerAcceptsZeroToThirtyOneAndTellsTheComponents)
{
    GameObject* go = MakeGameObject("Crate");
    go->AddComponentInternal(Make<TestCollider>());
    struct Case
    {
        int layer;
        std::uint32_t stored;
        bool accepted;
    };
    const Case cases[] = {{31, 31, true}, {31, 31, true}, {0, 0, true}, {32, 0, false}, {-1, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        Deliveries().clear();
        LogCapture log;
        go->SetLayer(c.layer);
        EXPECT_EQ(go->GetLayer(), c.stored);
        EXPECT_EQ(Deliveries().size(), c.accepted ? 1u : 0u);
        const std::vector<std::string> errors = Messages(log, kLogModeError);
        if (c.accepted)
            EXPECT_TRUE(errors.empty());
        else
            EXPECT_EQ(errors,
                      std::vector<std::string>{"A game object can only be in one layer. The layer needs to "
                                               "be in the range [0...31]"});
    }
    Deliveries().clear();
    go->SetTag(3);
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0].messageID, kOnLayersChanged.messageID);
    DeleteGameObjectUnlocked(*go);
}

TEST_F(GameObjectTest, AttachingWakesByActivityAndPassesHideFlags)
{
    GameObject* active = MakeGameObject("active", true);
    GameObject* inactive = MakeGameObject("inactive", false);
    active->SetHideFlags(0x3);
    Events().clear();
    auto* woken = Make<TestCollider>("woken");
    auto* sleeping = Make<TestCollider>("sleeping");
    active->AddComponentInternal(woken);
    inactive->InsertComponentAtFront(sleeping);
    EXPECT_EQ(Events(), (std::vector<std::string>{"woken awake 8", "sleeping awake 0"}));
    EXPECT_EQ(woken->GetHideFlags(), 0x3);
    EXPECT_EQ(sleeping->GetHideFlags(), 0);

    inactive->GetComponentContainer().push_back(ComponentPair::FromComponent(nullptr));
    inactive->SetHideFlags(0x5);
    EXPECT_EQ(inactive->GetHideFlags(), 0x5);
    EXPECT_EQ(sleeping->GetHideFlags(), 0x5);

    DeleteGameObjectUnlocked(*active);
    DeleteGameObjectUnlocked(*inactive);
}

TEST_F(GameObjectTest, AddComponentUncheckedResetsAttachesAndWakesWithoutRules)
{
    GameObject* go = MakeGameObject("Crate");
    go->InsertComponentAtFront(Make<TestTransform>());
    Events().clear();
    Component* added = AddComponentUnchecked(*go, TypeOf<TestRectTransform>());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetTypeInfo(), TypeOf<TestRectTransform>());
    EXPECT_EQ(go->GetComponentIndex(added), 1) << "appended even as a second transform";
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "TestRectTransform reset", "TestRectTransform awake 8", "TestRectTransform reset",
                            "TestRectTransform reset-from-owner owner=yes", "TestRectTransform awake 4"}));

    LogCapture log;
    EXPECT_EQ(AddComponentUnchecked(*go, TypeOf<TestAbstractComponent>()), nullptr);
    EXPECT_TRUE(Messages(log, kLogModeError).empty());
    EXPECT_EQ(AddComponentUnchecked(*go, TypeOf<TestPlainAsset>()), nullptr);
    EXPECT_EQ(AddComponentUnchecked(*go, TypeOf<GameObject>()), nullptr);
    EXPECT_EQ(AddComponentUnchecked(*go, nullptr), nullptr);
    EXPECT_EQ(Messages(log, kLogModeError).size(), 3u);
    EXPECT_EQ(go->GetComponentCount(), 2);
    DeleteGameObjectUnlocked(*go);
}

TEST_F(GameObjectTest, ComponentNamesComeFromTheOwnerOrTheClass)
{
    auto* detached = Make<TestCollider>();
    EXPECT_STREQ(detached->GetName(), "TestCollider");
    detached->SetName("ignored");
    EXPECT_STREQ(detached->GetName(), "TestCollider");

    GameObject* go = MakeGameObject("Crate");
    go->AddComponentInternal(detached);
    EXPECT_STREQ(detached->GetName(), "Crate");
    detached->SetName("Barrel");
    EXPECT_STREQ(go->GetName(), "Barrel");
    go->SetName(nullptr);
    EXPECT_STREQ(go->GetName(), "");

    // A plain component warns on every SetEnabled call and stays enabled.
    LogCapture log;
    detached->SetEnabled(false);
    detached->SetEnabled(true);
    const std::string warning = "Component of class 'TestCollider' does not support SetEnabled calls. Do not "
                                "call SetEnabled on this class.";
    EXPECT_EQ(Messages(log, kLogModeWarning), (std::vector<std::string>{warning, warning}));
    EXPECT_TRUE(detached->GetEnabled());
    EXPECT_FALSE(detached->HasEnabledProperty());
    DeleteGameObjectUnlocked(*go);
}

TEST_F(GameObjectTest, ResetAndCopyBasicPropertiesTouchOnlyTheirFields)
{
    GameObject* source = MakeGameObject("Source", true);
    source->SetLayer(9);
    source->SetTag(4);
    EXPECT_EQ(source->GetSceneCullingMask(), GameObject::kDefaultSceneCullingMask);

    GameObject* copy = MakeGameObject("", false);
    source->CopyBasicProperties(copy);
    EXPECT_EQ(copy->GetLayer(), 9u);
    EXPECT_EQ(copy->GetTag(), 4);
    EXPECT_TRUE(copy->IsActive());
    EXPECT_EQ(copy->GetName(), source->GetName()) << "the name text is shared";
    EXPECT_EQ(GameObjectTestAccess::CachedActive(*copy), GameObject::kActiveNotComputed);

    source->Reset();
    EXPECT_EQ(source->GetLayer(), 0u);
    EXPECT_EQ(source->GetTag(), 0);
    EXPECT_STREQ(source->GetName(), "Source");
    EXPECT_TRUE(source->IsActive());
    DeleteGameObjectUnlocked(*source);
    DeleteGameObjectUnlocked(*copy);
}

TEST_F(GameObjectTest, DeletingAGameObjectTakesItsComponentsWithIt)
{
    GameObject* go = MakeGameObject("Crate");
    std::vector<InstanceID> ids = {go->GetInstanceID()};
    for (Component* component :
         std::vector<Component*>{Make<TestTransform>(), Make<TestCollider>(), Make<TestRenderer>()})
    {
        go->AddComponentInternal(component);
        ids.push_back(component->GetInstanceID());
    }
    go->GetComponentContainer().push_back(ComponentPair::FromComponent(nullptr));
    const std::uint64_t before = GetInstanceIdMap()->GetLiveCount();
    DeleteGameObjectUnlocked(*go);
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), before - 4);
    for (InstanceID id : ids)
        EXPECT_EQ(InstanceIDToObject(id, false), nullptr) << id;
}

TEST_F(GameObjectTest, ChildQueriesWalkDepthFirstAndParentQueriesWalkUp)
{
    GameObject* root = MakeNode("root", true);
    GameObject* hidden = MakeNode("hidden", false, root);
    GameObject* underHidden = MakeNode("underHidden", true, hidden);
    GameObject* second = MakeNode("second", true, root);
    auto* rootCollider = Make<TestCollider>();
    auto* hiddenBox = Make<TestBoxCollider>();
    auto* underHiddenCollider = Make<TestCollider>();
    auto* secondBox = Make<TestBoxCollider>();
    auto* secondCollider = Make<TestCollider>();
    root->AddComponentInternal(rootCollider);
    hidden->AddComponentInternal(hiddenBox);
    underHidden->AddComponentInternal(underHiddenCollider);
    second->AddComponentInternal(secondBox);
    second->AddComponentInternal(secondCollider);

    auto collect = [&](auto query)
    {
        dynamic_array<Component*> out;
        out.push_back(nullptr); // results are appended
        query(out);
        return std::vector<Component*>(out.begin(), out.end());
    };
    const TypeInfo* collider = TypeOf<TestCollider>();
    EXPECT_EQ(collect([&](auto& out) { root->GetComponentsInChildren(true, collider, out); }),
              (std::vector<Component*>{nullptr, rootCollider, hiddenBox, underHiddenCollider, secondBox,
                                       secondCollider}));
    // The inactive branch is walked but gives nothing: its child is inactive in the hierarchy too.
    EXPECT_EQ(collect([&](auto& out) { root->GetComponentsInChildren(false, collider, out); }),
              (std::vector<Component*>{nullptr, rootCollider, secondBox, secondCollider}));
    EXPECT_EQ(collect([&](auto& out) { root->GetAllComponentsInChildren(collider, out); }).size(), 6u);
    EXPECT_EQ(collect([&](auto& out) { root->GetComponentsInChildrenOfExactType(collider, out); }),
              (std::vector<Component*>{nullptr, rootCollider, underHiddenCollider, secondCollider}));

    EXPECT_EQ(underHidden->FindComponentOfTypeInParents(TypeOf<TestBoxCollider>()), hiddenBox);
    EXPECT_EQ(underHidden->FindComponentOfTypeInParents(collider), underHiddenCollider);
    EXPECT_EQ(hidden->FindComponentOfExactTypeInParents(collider), rootCollider);
    EXPECT_EQ(root->FindComponentOfTypeInParents(TypeOf<TestRenderer>()), nullptr);
    GameObject* bare = MakeGameObject("bare");
    bare->AddComponentInternal(Make<TestRenderer>());
    EXPECT_EQ(bare->FindComponentOfTypeInParents(TypeOf<TestRenderer>()), nullptr) << "no transform, no walk";

    DeleteTree(root);
    DeleteGameObjectUnlocked(*bare);
}

TEST_F(GameObjectTest, ReachabilityReportsComponentsAndOwners)
{
    GameObject* go = MakeGameObject("Crate");
    auto* first = Make<TestTransform>();
    auto* second = Make<TestCollider>();
    go->AddComponentInternal(first);
    go->GetComponentContainer().push_back(ComponentPair::FromComponent(nullptr));
    go->AddComponentInternal(second);

    RecordingCollectionState state;
    go->MarkDependencies(state);
    EXPECT_EQ(state.m_IDs, (std::vector<InstanceID>{first->GetInstanceID(), second->GetInstanceID()}));

    state.m_IDs.clear();
    second->MarkDependencies(state);
    auto* detached = Make<TestCollider>();
    detached->MarkDependencies(state);
    EXPECT_EQ(state.m_IDs, std::vector<InstanceID>{go->GetInstanceID()});

    DeleteObject(detached);
    DeleteGameObjectUnlocked(*go);
}
} // namespace
} // namespace gotest
