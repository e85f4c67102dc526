#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace transformtest;

namespace
{
std::vector<std::string> Receivers()
{
    std::vector<std::string> names;
    for (const Delivery& d : Deliveries())
        names.push_back(d.receiver);
    return names;
}

int FlagsOf(const std::string& receiver)
{
    for (const Delivery& d : Deliveries())
    {
        if (d.receiver == receiver)
            return d.flags;
    }
    return -1;
}
} // namespace

TEST_F(TransformTest, EnsureTransformHierarchyBuildsOneBlockForTheWholeTreeInDepthFirstOrder)
{
    Transform* root = MakeNode("root", nullptr, false, Vector3f(1, 2, 3));
    Transform* a = MakeNode("a", root, false, Vector3f(4, 0, 0), Quaternionf(0, 0, 3, 4), Vector3f(2, 2, 2));
    Transform* a1 = MakeNode("a1", a);
    Transform* a2 = MakeNode("a2", a);
    Transform* b = MakeNode("b", root);
    EXPECT_FALSE(a1->HasTransformHierarchy());
    EXPECT_EQ(5u, root->CountNodesDeep());

    // Asked from a leaf: the whole tree gets one block.
    a1->EnsureTransformHierarchy();
    TransformHierarchy* h = root->GetTransformAccess().hierarchy;
    ASSERT_NE(nullptr, h);
    const Transform* order[] = {root, a, a1, a2, b};
    const std::int32_t parents[] = {-1, 0, 1, 1, 0};
    const std::uint32_t deep[] = {5, 3, 1, 1, 1};
    for (std::uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(h, order[i]->GetTransformAccess().hierarchy) << i;
        EXPECT_EQ(i, order[i]->GetTransformAccess().index) << i;
        EXPECT_EQ(order[i], h->transforms[i]) << i;
        EXPECT_EQ(parents[i], h->parentIndices[i]) << i;
        EXPECT_EQ(deep[i], h->deepChildCount[i]) << i;
        EXPECT_TRUE(order[i]->GetHasChanged()) << "a freshly built node reports hasChanged, node " << i;
    }
    EXPECT_EQ(5u, root->GetHierarchyCount());
    EXPECT_EQ(5u, root->GetHierarchyCapacity());
    EXPECT_EQ(3u, a->GetLastDescendant());
    EXPECT_EQ(4u, root->GetLastDescendant());
    // The serialized copies became the node's values (the rotation exactly as stored).
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), root->GetLocalPosition()));
    EXPECT_TRUE(Near(Vector3f(2, 2, 2), a->GetLocalScale()));
    EXPECT_TRUE(SameRotation(Quaternionf(0, 0, 0.6f, 0.8f), a->GetLocalRotation()));
    EXPECT_EQ(kTransformTypeUniformScale, h->transformType[1]);

    // A second request keeps the block.
    b->EnsureTransformHierarchy();
    EXPECT_EQ(h, b->GetTransformAccess().hierarchy);

    // Game objects find their neighbours through the transforms.
    EXPECT_EQ(&a->GetGameObject(), a1->GetGameObject().GetParentGameObject());
    EXPECT_EQ(nullptr, root->GetGameObject().GetParentGameObject());
    dynamic_array<Component*> below(kMemTempAlloc);
    a->GetGameObject().GetAllComponentsInChildren(TypeOf<Transform>(), below);
    EXPECT_EQ((std::vector<Component*>{a, a1, a2}), std::vector<Component*>(below.begin(), below.end()));
}

TEST_F(TransformTest, BuildingLeavesOutChildrenThatAreMissingBelongElsewhereOrAreListedTwice)
{
    Transform* root = MakeNode("root");
    Transform* other = MakeNode("other");
    Transform* a = MakeNode("a", root);
    Transform* stray = MakeNode("stray", other);
    dynamic_array<Transform*>& children = TransformTestAccess::Children(*root);
    children.push_back(nullptr);
    children.push_back(stray);
    children.push_back(a);

    LogCapture log;
    EXPECT_EQ(2u, root->CountNodesDeep());
    EXPECT_TRUE(log.Entries().empty()) << "counting reports nothing";
    ASSERT_TRUE(root->RebuildTransformHierarchy());
    EXPECT_EQ(2u, root->GetHierarchyCount());
    EXPECT_EQ(2u, root->GetHierarchyCapacity());
    EXPECT_FALSE(stray->HasTransformHierarchy());
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_NE(std::string::npos, entries[0].message.find("can't be loaded"));
    EXPECT_EQ(root->GetInstanceID(), entries[0].instanceID);
    EXPECT_NE(std::string::npos, entries[1].message.find("another parent"));
    EXPECT_EQ(stray->GetInstanceID(), entries[1].instanceID);
    EXPECT_NE(std::string::npos, entries[2].message.find("multiple times"));
    EXPECT_EQ(a->GetInstanceID(), entries[2].instanceID);

    // Take the test's bad links out again so the tree can be deleted.
    children.resize(1);
}

TEST_F(TransformTest, FathersThatFormALoopBuildNothingAndQueriesStaySafe)
{
    Transform* a = MakeNode("a");
    Transform* b = MakeNode("b");
    TransformTestAccess::SetFatherOnly(*a, b);
    TransformTestAccess::SetFatherOnly(*b, a);
    LogCapture log;
    EXPECT_FALSE(a->RebuildTransformHierarchy());
    EXPECT_FALSE(a->HasTransformHierarchy());
    EXPECT_EQ(1u, log.Entries().size());
    EXPECT_TRUE(Near(Vector3f(0, 0, 0), a->GetPosition()));
    TransformTestAccess::SetFatherOnly(*a, nullptr);
    TransformTestAccess::SetFatherOnly(*b, nullptr);
}

TEST_F(TransformTest, LocalRotationsAreNormalisedAndDegenerateOnesBecomeTheIdentity)
{
    Transform* t = MakeNode("t");
    t->EnsureTransformHierarchy();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Quaternionf given;
        Quaternionf stored;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 1}},   {{0, 0, 0, 2}, {0, 0, 0, 1}},      {{0, 0, 3, 4}, {0, 0, 0.6f, 0.8f}},
        {{nan, 0, 0, 1}, {0, 0, 0, 1}}, {{1e-16f, 0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        t->SetLocalRotation(c.given);
        const Quaternionf q = t->GetLocalRotation();
        EXPECT_FLOAT_EQ(c.stored.x, q.x);
        EXPECT_FLOAT_EQ(c.stored.y, q.y);
        EXPECT_FLOAT_EQ(c.stored.z, q.z);
        EXPECT_FLOAT_EQ(c.stored.w, q.w);
    }
}

TEST_F(TransformTest, StoringTheCurrentValueNotifiesNothing)
{
    Transform* root = MakeNode("root", nullptr, true, Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 0, 1), 90),
                               Vector3f(2, 1, 1));
    Transform* child = MakeNode("child", root, true, Vector3f(1, 0, 0));
    root->EnsureTransformHierarchy();
    std::int32_t system = Dispatch().RegisterSystem(TransformChangeDispatch::kInterestedInPosition);
    ASSERT_GE(system, 0);
    TransformHierarchy* h = root->GetTransformAccess().hierarchy;
    Dispatch().SetSystemInterested(h, 0, system, true);
    Dispatch().SetSystemInterested(h, 1, system, true);

    struct Case
    {
        const char* name;
        void (*store)(Transform& root, Transform& child);
    } cases[] = {
        {"local position", [](Transform& r, Transform&) { r.SetLocalPosition(r.GetLocalPosition()); }},
        {"local rotation", [](Transform& r, Transform&) { r.SetLocalRotation(r.GetLocalRotation()); }},
        {"local scale", [](Transform& r, Transform&) { r.SetLocalScale(r.GetLocalScale()); }},
        {"all three", [](Transform& r, Transform&)
         { r.SetLocalPositionRotationScale(r.GetLocalPosition(), r.GetLocalRotation(), r.GetLocalScale()); }},
        {"identity rotation of length 2",
         [](Transform&, Transform& c) { c.SetLocalRotation(Quaternionf(0, 0, 0, 2)); }},
        {"no-dispatch position",
         [](Transform& r, Transform&) { r.SetLocalPositionNoDispatch(r.GetLocalPosition()); }},
        {"world position of a root", [](Transform& r, Transform&) { r.SetPosition(r.GetLocalPosition()); }},
        {"world rotation of a root", [](Transform& r, Transform&) { r.SetRotation(r.GetLocalRotation()); }},
        {"child's local position",
         [](Transform&, Transform& c) { c.SetLocalPosition(c.GetLocalPosition()); }},
    };
    for (const Case& c : cases)
    {
        Settle(*root);
        c.store(*root, *child);
        EXPECT_TRUE(Deliveries().empty()) << c.name;
        EXPECT_EQ(0u, Dispatch().GetQueueLength()) << c.name;
        EXPECT_EQ(0u, h->combinedSystemChanged) << c.name;
        for (std::uint32_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(0u, h->systemChanged[i]) << c.name;
            EXPECT_EQ(0u, h->pendingTransformChanged[i]) << c.name;
        }
    }
    Dispatch().UnregisterSystem(&system);
}

TEST_F(TransformTest, EachSetterSendsItsFlagsToTheNodeAndPositionToTheDescendants)
{
    Transform* root = MakeNode("root", nullptr, true);
    Transform* node = MakeNode("node", root, true, Vector3f(1, 0, 0));
    Transform* child = MakeNode("child", node, true);
    MakeNode("grandchild", child, true);
    root->EnsureTransformHierarchy();

    struct Case
    {
        const char* name;
        void (*change)(Transform& node, int step);
        int nodeFlags;
        int childFlags;
    } cases[] = {
        {"local position", [](Transform& t, int s) { t.SetLocalPosition(Vector3f(float(s), 1, 0)); }, 1,
         0x11},
        {"local rotation",
         [](Transform& t, int s) { t.SetLocalRotation(AxisAngle(Vector3f(0, 1, 0), float(s))); }, 2, 0x13},
        {"local scale", [](Transform& t, int s) { t.SetLocalScale(Vector3f(float(s), 1, 1)); }, 0xb, 0x1b},
        {"position with the same rotation and scale",
         [](Transform& t, int s) {
             t.SetLocalPositionRotationScale(Vector3f(float(s), 2, 0), t.GetLocalRotation(),
                                             t.GetLocalScale());
         },
         3, 0x13},
        {"all three",
         [](Transform& t, int s)
         {
             t.SetLocalPositionRotationScale(Vector3f(0, 0, float(s)), t.GetLocalRotation(),
                                             Vector3f(1, float(s), 1));
         },
         0xb, 0x1b},
        {"world position", [](Transform& t, int s) { t.SetPosition(Vector3f(float(s), 3, 0)); }, 1, 0x11},
        {"world rotation", [](Transform& t, int s) { t.SetRotation(AxisAngle(Vector3f(1, 0, 0), float(s))); },
         2, 0x13},
        {"world position and rotation",
         [](Transform& t, int s)
         { t.SetPositionAndRotation(Vector3f(float(s), 4, 0), AxisAngle(Vector3f(0, 0, 1), float(s))); },
         3, 0x13},
        {"loaded", [](Transform& t, int) { t.MarkChanged(0x10b); }, 0x10b, 0x11b},
        {"Euler angles",
         [](Transform& t, int s) { t.SetLocalEulerAngles(Vector3f(float(s), 5, 0), kOrderZXY); }, 2, 0x13},
        {"turn about a world axis",
         [](Transform& t, int s) { t.RotateAround(Vector3f(0, 1, 0), 0.01f * float(s)); }, 2, 0x13},
        {"turn about a local axis",
         [](Transform& t, int s) { t.RotateAroundLocal(Vector3f(1, 0, 0), 0.01f * float(s)); }, 2, 0x13},
        {"move a local point",
         [](Transform& t, int s) { t.MoveLocalPointTo(Vector3f(float(s), 5, 5), Vector3f(1, 0, 0)); }, 1,
         0x11},
    };
    int step = 10;
    for (const Case& c : cases)
    {
        Settle(*root);
        c.change(*node, ++step);
        EXPECT_EQ((std::vector<std::string>{"node", "child", "grandchild"}), Receivers()) << c.name;
        EXPECT_EQ(c.nodeFlags, FlagsOf("node")) << c.name;
        EXPECT_EQ(c.childFlags, FlagsOf("child")) << c.name;
        EXPECT_EQ(c.childFlags, FlagsOf("grandchild")) << c.name;
        const TransformHierarchy* h = root->GetTransformAccess().hierarchy;
        for (std::uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(0u, h->pendingTransformChanged[i]) << c.name;
    }
}

TEST_F(TransformTest, PendingChangesAreSentOnceWithTheOwnFlagsOfEachChangedNode)
{
    Transform* root = MakeNode("root", nullptr, true);
    Transform* parent = MakeNode("parent", root, true);
    Transform* child = MakeNode("child", parent, true);
    Transform* other = MakeNode("other", root, true);
    root->EnsureTransformHierarchy();
    Settle(*root);

    parent->SetLocalPositionNoDispatch(Vector3f(1, 0, 0));
    child->SetLocalPositionNoDispatch(Vector3f(2, 0, 0));
    other->SetLocalScaleNoDispatch(Vector3f(3, 3, 3));
    const TransformHierarchy* h = root->GetTransformAccess().hierarchy;
    EXPECT_TRUE(Deliveries().empty());
    EXPECT_EQ(1, h->pendingTransformChanged[1]);
    EXPECT_EQ(1, h->pendingTransformChanged[2]);
    EXPECT_EQ(8, h->pendingTransformChanged[3]);

    root->SendPendingTransformChanged(0x80 | 0x400);
    EXPECT_EQ((std::vector<std::string>{"parent", "child", "other"}), Receivers());
    EXPECT_EQ(0x81, FlagsOf("parent")) << "the pass-through bits reach the changed node";
    EXPECT_EQ(0x81, FlagsOf("child")) << "own flags plus position, without the ancestor bit";
    EXPECT_EQ(0x88, FlagsOf("other"));
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(0, h->pendingTransformChanged[i]);

    Deliveries().clear();
    root->SendPendingTransformChanged();
    EXPECT_TRUE(Deliveries().empty()) << "nothing is sent twice";
}

TEST_F(TransformTest, OnlyInterestedGameObjectsReceiveAndEveryPendingByteIsCleared)
{
    Transform* root = MakeNode("root");
    Transform* middle = MakeNode("middle", root);
    Transform* leaf = MakeNode("leaf", middle);
    leaf->GetGameObject().AddComponentInternal(Produce<TransformBystander>());
    root->EnsureTransformHierarchy();
    AddListener(*middle); // after building: the supported-message mask sets the node's interest
    TransformHierarchy* h = root->GetTransformAccess().hierarchy;
    EXPECT_FALSE(h->GetTransformChangedInterest(0));
    EXPECT_TRUE(h->GetTransformChangedInterest(1));
    EXPECT_FALSE(h->GetTransformChangedInterest(2));
    Settle(*root);

    root->SetLocalPosition(Vector3f(0, 1, 0));
    ASSERT_EQ(1u, Deliveries().size());
    EXPECT_EQ("middle", Deliveries()[0].receiver);
    EXPECT_EQ(0x11, Deliveries()[0].flags);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(0, h->pendingTransformChanged[i]);
}

TEST_F(TransformTest, ChangesMarkTheInterestedSystemsOverTheSubtreeAndQueueOnce)
{
    Transform* root = MakeNode("root");
    Transform* a = MakeNode("a", root);
    Transform* b = MakeNode("b", root);
    MakeNode("a1", a);
    root->EnsureTransformHierarchy();
    std::int32_t positionSystem = Dispatch().RegisterSystem(TransformChangeDispatch::kInterestedInPosition);
    std::int32_t scaleSystem = Dispatch().RegisterSystem(TransformChangeDispatch::kInterestedInScale);
    TransformHierarchy* h = root->GetTransformAccess().hierarchy;
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        Dispatch().SetSystemInterested(h, i, positionSystem, true);
        Dispatch().SetSystemInterested(h, i, scaleSystem, true);
    }
    const std::uint32_t positionBit = 1u << positionSystem;
    const std::uint32_t scaleBit = 1u << scaleSystem;
    const std::uint32_t hasChanged = GetHasChangedSystemMask();

    Settle(*root);
    a->SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(0u, h->systemChanged[0]);
    EXPECT_EQ(positionBit | hasChanged, h->systemChanged[1]);
    EXPECT_EQ(positionBit | hasChanged, h->systemChanged[2]) << "the subtree moves along";
    EXPECT_EQ(0u, h->systemChanged[3]);
    EXPECT_EQ(1u, Dispatch().GetQueueLength());
    a->SetLocalPosition(Vector3f(6, 0, 0));
    EXPECT_EQ(1u, Dispatch().GetQueueLength()) << "a queued hierarchy is queued once";

    Settle(*root);
    b->SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(positionBit | scaleBit | hasChanged, h->systemChanged[3]);
    EXPECT_EQ(positionBit | scaleBit | hasChanged, h->combinedSystemChanged);

    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    EXPECT_EQ(1u, Dispatch().GetChangedTransforms(scaleSystem, changed));
    ASSERT_EQ(1u, changed.size());
    EXPECT_EQ(b->GetTransformAccess(), changed[0]);

    Dispatch().UnregisterSystem(&positionSystem);
    Dispatch().UnregisterSystem(&scaleSystem);
}

TEST_F(TransformTest, HasChangedStaysSetUntilClearedAndNeverQueuesByItself)
{
    Transform* root = MakeNode("root");
    root->EnsureTransformHierarchy();
    EXPECT_TRUE(root->GetHasChanged());
    EXPECT_EQ(0u, Dispatch().GetQueueLength()) << "the hasChanged bit alone queues nothing";

    root->SetHasChanged(false);
    EXPECT_FALSE(root->GetHasChanged());
    root->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(root->GetHasChanged());
    EXPECT_EQ(0u, Dispatch().GetQueueLength());

    TransformHierarchy* h = root->GetTransformAccess().hierarchy;
    root->SetHasChanged(false);
    h->combinedSystemChanged = 0;
    root->SetHasChanged(true);
    EXPECT_EQ(GetHasChangedSystemMask(), h->combinedSystemChanged);
}

TEST_F(TransformTest, NegativeScaleClassifiesTheNodeAndOddFlipsCancelInTheWorldType)
{
    Transform* parent = MakeNode("parent");
    Transform* child = MakeNode("child", parent);
    parent->EnsureTransformHierarchy();
    const TransformHierarchy* h = parent->GetTransformAccess().hierarchy;

    child->SetLocalScale(Vector3f(-1, 1, 1));
    EXPECT_EQ(6u, h->transformType[1]);
    EXPECT_EQ(6u, child->GetWorldTransformType());
    parent->SetLocalScale(Vector3f(1, -1, 1));
    EXPECT_EQ(2u, child->GetWorldTransformType());
    parent->SetLocalScale(Vector3f(1, 2, 1));
    child->SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_EQ(1u, h->transformType[1]);
    EXPECT_EQ(2u, child->GetWorldTransformType()) << "a uniform node under a non-uniform parent";
}

TEST_F(TransformTest, HierarchyCapacityChangesCompactTheTreeAndKeepItsValues)
{
    Transform* root = MakeNode("root");
    Transform* a = MakeNode("a", root, false, Vector3f(1, 0, 0));
    Transform* a1 = MakeNode("a1", a, false, Vector3f(2, 0, 0));
    Transform* b = MakeNode("b", root, false, Vector3f(3, 0, 0));
    root->EnsureTransformHierarchy();
    TransformHierarchy* before = root->GetTransformAccess().hierarchy;

    root->SetHierarchyCapacity(4);
    EXPECT_EQ(before, root->GetTransformAccess().hierarchy) << "the same capacity changes nothing";

    a1->SetHierarchyCapacity(10);
    TransformHierarchy* after = root->GetTransformAccess().hierarchy;
    EXPECT_EQ(10u, root->GetHierarchyCapacity());
    EXPECT_EQ(4u, root->GetHierarchyCount());
    const Transform* order[] = {root, a, a1, b};
    const std::int32_t parents[] = {-1, 0, 1, 0};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ((TransformAccess{after, i}), order[i]->GetTransformAccess());
        EXPECT_EQ(parents[i], after->parentIndices[i]);
    }
    EXPECT_TRUE(Near(Vector3f(3, 0, 0), b->GetLocalPosition()));
    EXPECT_TRUE(Near(Vector3f(3, 0, 0), a1->GetPosition()));

    LogCapture log;
    root->SetHierarchyCapacity(3);
    EXPECT_EQ(after, root->GetTransformAccess().hierarchy) << "too small a block is refused";
    EXPECT_EQ(1u, log.Entries().size());

    root->EnsureHierarchyCapacity(6);
    EXPECT_EQ(10u, root->GetHierarchyCapacity()) << "room for six more already";
    root->EnsureHierarchyCapacity(7);
    EXPECT_EQ(22u, root->GetHierarchyCapacity()) << "twice the need";
}

TEST_F(TransformTest, DissolvingWritesTheNodesBackAndARebuildRestoresThem)
{
    Transform* root = MakeNode("root");
    Transform* child = MakeNode("child", root);
    root->EnsureTransformHierarchy();
    child->SetLocalPosition(Vector3f(7, 8, 9));
    child->SetLocalScale(Vector3f(1, 2, 3));
    EXPECT_TRUE(Near(Vector3f(0, 0, 0), TransformTestAccess::SerializedPosition(*child)));

    child->DissolveTransformHierarchy();
    EXPECT_FALSE(root->HasTransformHierarchy());
    EXPECT_FALSE(child->HasTransformHierarchy());
    EXPECT_TRUE(Near(Vector3f(7, 8, 9), TransformTestAccess::SerializedPosition(*child)));
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), child->GetLocalScale()));

    ASSERT_TRUE(child->RebuildTransformHierarchy());
    EXPECT_TRUE(Near(Vector3f(7, 8, 9), child->GetLocalPosition()));
    EXPECT_EQ(kTransformTypeNonUniformScale, root->GetTransformAccess().hierarchy->transformType[1]);
}

TEST_F(TransformTest, AReceiverMayDeleteALaterReceiver)
{
    Transform* root = MakeNode("root", nullptr, true);
    Transform* first = MakeNode("first", root, true);
    Transform* victim = MakeNode("victim", root, true);
    root->EnsureTransformHierarchy();
    Settle(*root);
    // The first receiver deletes the victim the way the destruction code would: out of its
    // father's children first.
    auto* listener = first->GetGameObject().QueryComponent<TransformListener>();
    listener->m_DeleteOnReceive = &victim->GetGameObject();
    TransformTestAccess::Children(*root).resize(1);

    root->SetLocalPosition(Vector3f(1, 1, 1));
    EXPECT_EQ((std::vector<std::string>{"root", "first"}), Receivers());
}

TEST_F(TransformTest, BroadcastReachesEveryGameObjectParentsFirst)
{
    Transform* root = MakeNode("root", nullptr, true);
    Transform* a = MakeNode("a", root, true);
    MakeNode("a1", a, true);
    MakeNode("b", root, true);
    root->EnsureTransformHierarchy();
    Deliveries().clear();
    MessageData data = {nullptr, 77, nullptr};
    root->BroadcastMessage(kOnTransformChanged, data);
    EXPECT_EQ((std::vector<std::string>{"root", "a", "a1", "b"}), Receivers());
    EXPECT_EQ(77, FlagsOf("a1"));
}

TEST_F(TransformTest, DeletingARootLeavesItsSceneListAndFreesTheBlock)
{
    Transform* root = MakeNode("root");
    MakeNode("child", root);
    root->EnsureTransformHierarchy();
    // A neighbour in the scene's root list.
    TransformSceneRootNode before;
    TransformSceneRootNode& node = TransformTestAccess::SceneRootNode(*root);
    EXPECT_EQ(root, node.owner);
    before.next = &node;
    node.previous = &before;

    ForgetRoot(root);
    DeleteTree(root);
    EXPECT_EQ(nullptr, before.next);
    // The freed block is checked by the sanitizer builds; the dispatch no longer lists it.
    EXPECT_EQ(0u, Dispatch().GetQueueLength());
}

TEST_F(TransformTest, EveryReceiverOfALargeSubtreeIsReachedInChainOrder)
{
    // More receivers than the record list keeps on the stack.
    Transform* root = MakeNode("root", nullptr, true);
    std::vector<std::string> expected = {"root"};
    for (int i = 0; i < 300; ++i)
    {
        char name[8];
        std::snprintf(name, sizeof name, "c%d", i);
        expected.push_back(name);
        MakeNode(name, root, true);
    }
    root->EnsureTransformHierarchy();
    Settle(*root);
    root->SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(expected, Receivers());
    EXPECT_EQ(0xb, FlagsOf("root"));
    EXPECT_EQ(0x1b, FlagsOf("c299"));
}

namespace
{
std::vector<TransformAccess>& StorageChanges()
{
    static std::vector<TransformAccess> changes;
    return changes;
}

void RecordStorageChange(const TransformAccess* transforms, std::uint32_t count)
{
    StorageChanges().insert(StorageChanges().end(), transforms, transforms + count);
}
} // namespace

TEST_F(TransformTest, NewBlocksAreAnnouncedAndKeepChangesNotYetCollected)
{
    Transform* root = MakeNode("root");
    Transform* a = MakeNode("a", root);
    Transform* b = MakeNode("b", root);
    root->EnsureTransformHierarchy();
    TransformHierarchyChangeDispatch& structure = *GetTransformHierarchyChangeDispatch();
    std::int32_t storage = structure.RegisterSystem(TransformHierarchyChangeDispatch::kHierarchyChangeStorage,
                                                    &RecordStorageChange);
    ASSERT_GE(storage, 0);
    std::int32_t positions = Dispatch().RegisterSystem(TransformChangeDispatch::kInterestedInPosition);
    structure.SetSystemInterested(root->GetTransformAccess().hierarchy, 2, storage, true);
    for (std::uint32_t i = 0; i < 3; ++i)
        Dispatch().SetSystemInterested(root->GetTransformAccess().hierarchy, i, positions, true);
    Settle(*root);
    a->SetLocalPosition(Vector3f(1, 0, 0));

    // Resizing and rebuilding both move every node into a new block; the interested node is
    // announced with its new handle and the change of a waits for its system in the new block.
    for (int rebuild = 0; rebuild < 2; ++rebuild)
    {
        StorageChanges().clear();
        TransformHierarchy* before = root->GetTransformAccess().hierarchy;
        if (rebuild == 0)
            root->SetHierarchyCapacity(8);
        else
            ASSERT_TRUE(root->RebuildTransformHierarchy());
        EXPECT_NE(before, root->GetTransformAccess().hierarchy) << rebuild;
        ASSERT_EQ(1u, StorageChanges().size()) << rebuild;
        EXPECT_EQ(b->GetTransformAccess(), StorageChanges()[0]) << rebuild;
        EXPECT_EQ(1u, Dispatch().GetQueueLength()) << rebuild;
    }
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    ASSERT_EQ(1u, Dispatch().GetChangedTransforms(positions, changed));
    EXPECT_EQ(a->GetTransformAccess(), changed[0]);

    structure.UnregisterSystem(&storage);
    Dispatch().UnregisterSystem(&positions);
}
