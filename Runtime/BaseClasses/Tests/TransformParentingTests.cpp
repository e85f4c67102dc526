// Re-parenting, sibling order, detaching for destruction and the tree queries. Every move is checked
// against the block it must leave behind: the used chain in depth-first order of the children
// lists, parent indices, deep counts and each transform's handle.

#include <functional>

#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"
#include "Runtime/BaseClasses/TransformWorldSpace.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/BaseClasses/SceneRootList.h"

using namespace transformtest;

namespace
{
// Structural messages land in the same log as "OnTransformChanged", with these codes as flags.
constexpr int kBefore = -1;
constexpr int kParentChangedMessage = -2;
constexpr int kChildrenChangedMessage = -3;

std::function<void()>& OnBeforeHook()
{
    static std::function<void()> hook;
    return hook;
}

void Record(Object* receiver, int code)
{
    Deliveries().push_back({static_cast<Component*>(receiver)->GetGameObject().GetName(), code});
}

void BeforeReceived(Object* receiver, std::int32_t, MessageData&)
{
    Record(receiver, kBefore);
    if (OnBeforeHook())
    {
        std::function<void()> hook = std::move(OnBeforeHook());
        OnBeforeHook() = nullptr;
        hook();
    }
}

void ParentReceived(Object* receiver, std::int32_t, MessageData&)
{
    Record(receiver, kParentChangedMessage);
}

void ChildrenReceived(Object* receiver, std::int32_t, MessageData&)
{
    Record(receiver, kChildrenChangedMessage);
}

// A component that runs a test's code when its game object deactivates it.
class DeactivationProbe : public Component
{
public:
    explicit DeactivationProbe(MemLabelIdentifier label) : Component(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    void Deactivate(int) override
    {
        // Taken out first: the hook runs once, and is not destroyed while it runs.
        if (std::function<void()> hook = std::move(s_Hook))
        {
            s_Hook = nullptr;
            hook();
        }
    }
    static inline TypeInfo s_Type;
    static inline std::function<void()> s_Hook;
};

class TransformParentingTest : public TransformTest
{
protected:
    void RegisterTestClasses() override { Register<DeactivationProbe>("DeactivationProbe", 9310); }
    void RegisterTestMessages(MessageHandler& handler) override
    {
        handler.RegisterMessageCallback(TypeOf<TransformListener>(), kOnBeforeTransformParentChanged,
                                        &BeforeReceived, nullptr);
        handler.RegisterMessageCallback(TypeOf<TransformListener>(), kOnTransformParentChanged,
                                        &ParentReceived, nullptr);
        handler.RegisterMessageCallback(TypeOf<TransformListener>(), kOnTransformChildrenChanged,
                                        &ChildrenReceived, nullptr);
    }
    void TearDown() override
    {
        OnBeforeHook() = nullptr;
        DeactivationProbe::s_Hook = nullptr;
        TransformTest::TearDown();
    }

    // A tree from a shape like "r(a(a1 a2) b)": names, with children in parentheses.
    Transform* MakeTree(const char*& shape, Transform* father = nullptr)
    {
        std::string name;
        while (*shape != '\0' && *shape != '(' && *shape != ')' && *shape != ' ')
            name += *shape++;
        Transform* node = MakeNode(name.c_str(), father, true);
        m_ByName[name] = node;
        if (*shape == '(')
        {
            ++shape;
            while (*shape != ')')
            {
                if (*shape == ' ')
                    ++shape;
                else
                    MakeTree(shape, node);
            }
            ++shape;
        }
        return node;
    }
    Transform* Tree(const char* shape)
    {
        Transform* root = MakeTree(shape);
        root->EnsureTransformHierarchy();
        return root;
    }
    Transform* N(const std::string& name) { return m_ByName.at(name); }

    std::map<std::string, Transform*> m_ByName;
};

// The names along the block's used chain from node 0.
std::string ChainOrder(const Transform& any)
{
    const TransformHierarchy* h = any.GetTransformAccess().hierarchy;
    std::string names;
    for (std::int32_t i = 0; i != -1; i = h->nextIndices[i])
        names += std::string(names.empty() ? "" : " ") + h->transforms[i]->GetName();
    return names;
}

// The block of root's tree agrees with the children lists in every respect.
testing::AssertionResult BlockMatchesTree(Transform& root)
{
    const TransformHierarchy* h = root.GetTransformAccess().hierarchy;
    if (h == nullptr || root.GetTransformAccess().index != 0 || root.GetParent() != nullptr)
        return testing::AssertionFailure() << "root is not node 0 of a block";
    std::vector<Transform*> order;
    std::vector<Transform*> stack = {&root};
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        order.push_back(t);
        for (std::size_t i = t->GetChildrenCount(); i > 0; --i)
            stack.push_back(t->GetChild(i - 1));
    }
    std::int32_t node = 0;
    for (Transform* t : order)
    {
        if (node == -1)
            return testing::AssertionFailure() << "chain ends before " << t->GetName();
        if (h->transforms[node] != t ||
            !(t->GetTransformAccess() ==
              TransformAccess{const_cast<TransformHierarchy*>(h), static_cast<std::uint32_t>(node)}))
            return testing::AssertionFailure() << "node " << node << " is not " << t->GetName();
        const std::int32_t parent =
            t->GetParent() != nullptr ? static_cast<std::int32_t>(t->GetParent()->GetTransformAccess().index)
                                      : -1;
        if (h->parentIndices[node] != parent)
            return testing::AssertionFailure() << t->GetName() << " has the wrong parent index";
        if (h->deepChildCount[node] != t->CountNodesDeep())
            return testing::AssertionFailure()
                   << t->GetName() << " has deep count " << h->deepChildCount[node];
        node = h->nextIndices[node];
    }
    if (node != -1)
        return testing::AssertionFailure() << "the chain goes on past the tree";
    std::uint32_t free = 0;
    for (std::int32_t i = h->firstFreeIndex; i != -1; i = h->nextIndices[i])
        ++free;
    if (free + order.size() != h->capacity)
        return testing::AssertionFailure() << "free chain holds " << free << " of " << h->capacity;
    return testing::AssertionSuccess();
}

std::vector<std::pair<std::string, int>> Log()
{
    std::vector<std::pair<std::string, int>> log;
    for (const Delivery& d : Deliveries())
        log.emplace_back(d.receiver, d.flags);
    return log;
}
} // namespace

TEST_F(TransformParentingTest, TheCurrentFatherIsAcceptedWithoutAnything)
{
    Transform* r = Tree("r(a)");
    Settle(*r);
    EXPECT_TRUE(N("a")->SetParent(r));
    EXPECT_TRUE(Deliveries().empty());
    EXPECT_EQ(0u, r->GetTransformAccess().hierarchy->combinedSystemChanged);
    EXPECT_EQ(r, N("a")->GetParent());
}

TEST_F(TransformParentingTest, ARootMovedUnderAnotherTreeJoinsItsBlockAfterTheLastDescendant)
{
    Transform* a = Tree("a(a1 a2(a21))");
    Transform* b = Tree("b(b1(b11) b2)");
    SceneRootList scene;
    scene.AddRootTransform(*a);
    scene.AddRootTransform(*b);
    TransformHierarchy* before = b->GetTransformAccess().hierarchy;
    ForgetRoot(a);

    ASSERT_TRUE(a->SetParent(N("b1"), Transform::kLocalPositionStays));
    EXPECT_EQ(b->GetTransformAccess().hierarchy, a->GetTransformAccess().hierarchy);
    EXPECT_NE(before, b->GetTransformAccess().hierarchy) << "the block grew";
    EXPECT_EQ(2u * (4u + 4u), b->GetHierarchyCapacity()) << "to twice the need";
    EXPECT_EQ("b b1 b11 a a1 a2 a21 b2", ChainOrder(*b));
    EXPECT_TRUE(BlockMatchesTree(*b));
    EXPECT_EQ(8u, b->GetHierarchyCount());
    EXPECT_FALSE(a->IsInSceneRootList());
    EXPECT_EQ(1u, scene.GetRootCount());
    EXPECT_EQ(&scene, a->GetScene()) << "through its new root";
}

TEST_F(TransformParentingTest, AChildMovedToTheTopGetsAnExactBlockAndJoinsItsOldRootsScene)
{
    Transform* r = Tree("r(a(a1 a2) b)");
    SceneRootList scene;
    scene.AddRootTransform(*r);
    Transform* a = N("a");
    ASSERT_TRUE(a->SetParent(nullptr));
    m_Roots.push_back(a);

    EXPECT_EQ(0u, a->GetTransformAccess().index);
    EXPECT_EQ(3u, a->GetHierarchyCapacity());
    EXPECT_EQ(3u, a->GetHierarchyCount());
    EXPECT_EQ("a a1 a2", ChainOrder(*a));
    EXPECT_TRUE(BlockMatchesTree(*a));
    EXPECT_EQ(2u, r->GetHierarchyCount());
    EXPECT_TRUE(BlockMatchesTree(*r)) << "the old nodes went to the free chain";
    EXPECT_TRUE(a->IsInSceneRootList());
    EXPECT_EQ(&scene, a->GetScene());
    EXPECT_EQ(2u, scene.GetRootCount());
}

TEST_F(TransformParentingTest, MovesInsideOneBlockAndBetweenBlocksKeepEveryBlockConsistent)
{
    struct Case
    {
        const char* tree;
        const char* other; // a second tree, or null
        const char* moved;
        const char* newParent;
        const char* chain; // the block of the new parent's root afterwards
    } cases[] = {
        {"r(a(a1 a2) b(b1))", nullptr, "a", "b", "r b b1 a a1 a2"},
        {"r(a(a1 a2) b(b1))", nullptr, "a2", "r", "r a a1 b b1 a2"},
        {"r(a(a1(x(y)) a2) b)", nullptr, "x", "r", "r a a1 a2 b x y"},
        {"r(a(a1(x(y)) a2) b)", nullptr, "a2", "a1", "r a a1 x y a2 b"},
        {"r(a b)", nullptr, "b", "a", "r a b"},
        {"r(a(a1) b)", "s(t(t1))", "a", "t", "s t t1 a a1"},
        {"r(a(a1) b)", "s(t(t1))", "t", "a1", "r a a1 t t1 b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.moved) + " under " + c.newParent + " in " + c.tree);
        Transform* r = Tree(c.tree);
        Transform* s = c.other != nullptr ? Tree(c.other) : nullptr;
        ASSERT_TRUE(N(c.moved)->SetParent(N(c.newParent), Transform::kLocalPositionStays));
        Transform& root = N(c.newParent)->GetRoot();
        EXPECT_EQ(c.chain, ChainOrder(root));
        EXPECT_TRUE(BlockMatchesTree(*r));
        if (s != nullptr)
        {
            EXPECT_TRUE(BlockMatchesTree(*s));
        }
    }
}

TEST_F(TransformParentingTest, KeepingWorldValuesLandsTheTransformWhereItWas)
{
    const Quaternionf turn = AxisAngle(Vector3f(0, 0, 1), 90);
    const Quaternionf tilt = AxisAngle(Vector3f(1, 1, 0), 35);
    struct Case
    {
        Vector3f fatherPosition;
        Quaternionf fatherRotation;
        Vector3f fatherScale;
    } cases[] = {
        {Vector3f(5, 0, 0), Quaternionf::Identity(), Vector3f(1, 1, 1)},
        {Vector3f(1, 2, 3), turn, Vector3f(2, 2, 2)},
        {Vector3f(-4, 1, 0), tilt, Vector3f(3, 3, 3)},
        {Vector3f(0, 0, 2), turn, Vector3f(-1, 1, 1)},
    };
    for (const Case& c : cases)
    {
        Transform* father =
            MakeNode("father", nullptr, false, c.fatherPosition, c.fatherRotation, c.fatherScale);
        Transform* t = MakeNode("t", nullptr, false, Vector3f(1, -2, 0.5f), AxisAngle(Vector3f(0, 1, 0), 20),
                                Vector3f(2, 2, 2));
        father->EnsureTransformHierarchy();
        t->EnsureTransformHierarchy();
        const Vector3f position = t->GetPosition();
        const Quaternionf rotation = t->GetRotation();
        const Vector3f lossy = t->GetWorldScaleLossy();
        ForgetRoot(t);
        ASSERT_TRUE(t->SetParent(father, Transform::kWorldPositionStays));
        EXPECT_TRUE(Near(position, t->GetPosition()));
        EXPECT_TRUE(SameRotation(rotation, t->GetRotation()));
        EXPECT_TRUE(Near(lossy, t->GetWorldScaleLossy()));

        // Without keeping world values the local ones stay.
        Transform* u = MakeNode("u", nullptr, false, Vector3f(1, 2, 3), tilt, Vector3f(1, 2, 1));
        u->EnsureTransformHierarchy();
        ForgetRoot(u);
        ASSERT_TRUE(u->SetParent(father, Transform::kLocalPositionStays));
        EXPECT_TRUE(Near(Vector3f(1, 2, 3), u->GetLocalPosition()));
        EXPECT_TRUE(SameRotation(tilt, u->GetLocalRotation()));
        EXPECT_TRUE(Near(Vector3f(1, 2, 1), u->GetLocalScale()));
    }
}

TEST_F(TransformParentingTest, RefusedMovesChangeNothingAndSendNothing)
{
    Transform* r = Tree("r(a(a1(a11)) b)");
    Transform* a = N("a");
    Settle(*r);
    const std::string chain = ChainOrder(*r);
    EXPECT_FALSE(a->SetParent(N("a11"))) << "under its own grandchild";
    EXPECT_FALSE(a->SetParent(a)) << "under itself";
    N("b")->GetGameObject().WillDestroyGameObject();
    EXPECT_FALSE(a->SetParent(N("b"))) << "under a game object being destroyed";
    EXPECT_FALSE(N("b")->SetParent(a)) << "a game object being destroyed";
    EXPECT_EQ(chain, ChainOrder(*r));
    EXPECT_TRUE(BlockMatchesTree(*r));
    EXPECT_EQ(r, a->GetParent());
    EXPECT_TRUE(Deliveries().empty());
}

TEST_F(TransformParentingTest, ActivationPassesOnEitherFatherRefuseTheMoveWithTheirError)
{
    Transform* r = Tree("r(a(a1) b)");
    Transform* lone = MakeNode("lone");
    lone->EnsureTransformHierarchy();
    r->GetGameObject().AddComponentInternal(Produce<DeactivationProbe>());
    N("b")->GetGameObject().AddComponentInternal(Produce<DeactivationProbe>());
    for (Transform* t : {r, lone})
    {
        t->GetGameObject().SetIsActiveInSubtree(true);
        t->GetGameObject().ActivateAwakeRecursively();
    }
    ASSERT_TRUE(N("b")->GetGameObject().IsActiveInHierarchy());

    struct Case
    {
        const char* deactivated;
        std::function<bool()> move;
    } cases[] = {
        {"r", [&] { return N("a")->SetParent(N("b")); }}, // the old father is in its pass
        {"b", [&] { return lone->SetParent(N("b")); }},   // the new father is in its pass
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deactivated);
        Transform* deactivated = N(c.deactivated);
        bool result = true;
        bool ran = false;
        LogCapture log;
        DeactivationProbe::s_Hook = [&]
        {
            ran = true;
            result = c.move();
        };
        deactivated->GetGameObject().SetActive(false);
        ASSERT_TRUE(ran);
        EXPECT_FALSE(result);
        bool reported = false;
        for (const LogCapture::Entry& entry : log.Entries())
            reported |= entry.message ==
                        "Cannot change GameObject hierarchy while activating or deactivating the parent.";
        EXPECT_TRUE(reported);
        deactivated->GetGameObject().SetActive(true);
    }
    EXPECT_EQ(r, N("a")->GetParent());
    EXPECT_EQ(nullptr, lone->GetParent());
    EXPECT_TRUE(BlockMatchesTree(*r));
}

TEST_F(TransformParentingTest, MessagesArriveInTheirOrder)
{
    Transform* r = Tree("r(old(t(c)) new)");
    Settle(*r);
    ASSERT_TRUE(N("t")->SetParent(N("new")));
    const std::vector<std::pair<std::string, int>> expected = {
        {"t", kBefore},
        {"c", kBefore},
        {"t", 0x8b},
        {"c", 0x9b},
        {"t", kParentChangedMessage},
        {"c", kParentChangedMessage},
        {"old", kChildrenChangedMessage},
        {"new", kChildrenChangedMessage},
    };
    EXPECT_EQ(expected, Log());
}

TEST_F(TransformParentingTest, HandlersOfTheFirstBroadcastCannotSlipAMovePastTheChecks)
{
    // The new parent is destroyed by a handler.
    {
        Transform* r = Tree("r(t)");
        Transform* target = MakeNode("target");
        target->EnsureTransformHierarchy();
        OnBeforeHook() = [&]
        {
            ForgetRoot(target);
            DeleteGameObjectUnlocked(target->GetGameObject());
        };
        EXPECT_FALSE(N("t")->SetParent(target));
        EXPECT_EQ(r, N("t")->GetParent());
        EXPECT_TRUE(BlockMatchesTree(*r));
    }
    // A handler makes the new parent a descendant of the moving transform.
    {
        Transform* r = Tree("q(t2 other)");
        Transform* t = N("t2");
        Transform* other = N("other");
        OnBeforeHook() = [&] { EXPECT_TRUE(other->SetParent(t)); };
        EXPECT_FALSE(t->SetParent(other));
        EXPECT_EQ(r, t->GetParent());
        EXPECT_EQ(t, other->GetParent());
        EXPECT_TRUE(BlockMatchesTree(*r));
    }
    // A handler already made the move: nothing more happens.
    {
        Transform* r = Tree("p(t3 dest)");
        OnBeforeHook() = [&] { EXPECT_TRUE(N("t3")->SetParent(N("dest"))); };
        Deliveries().clear();
        EXPECT_TRUE(N("t3")->SetParent(N("dest")));
        EXPECT_EQ(N("dest"), N("t3")->GetParent());
        EXPECT_TRUE(BlockMatchesTree(*r));
        int after = 0;
        for (const Delivery& d : Deliveries())
            after += d.receiver == "t3" && d.flags == kParentChangedMessage;
        EXPECT_EQ(1, after) << "only the inner move told of a new parent";
    }
}

TEST_F(TransformParentingTest, VeryDeepChainsMoveWithoutRecursion)
{
    Transform* top = MakeNode("top");
    Transform* last = top;
    for (int i = 0; i < 5000; ++i)
        last = MakeNode("n", last);
    top->EnsureTransformHierarchy();
    Transform* other = MakeNode("other");
    other->EnsureTransformHierarchy();
    ASSERT_TRUE(other->SetParent(last));
    ForgetRoot(other);
    EXPECT_EQ(5002u, top->GetHierarchyCount());
    EXPECT_EQ(5001u, other->GetDepth());
    EXPECT_TRUE(other->IsChildOf(top));
    EXPECT_FALSE(top->IsChildOf(other));
    EXPECT_FALSE(top->SetParent(other)) << "a cycle, found through the whole chain";
    // Deleting such a tree recursively would exhaust the stack: take it apart from the bottom.
    ASSERT_TRUE(other->SetParent(nullptr));
    m_Roots.push_back(other);
    std::vector<Transform*> chain;
    for (Transform* t = last; t != top; t = t->GetParent())
        chain.push_back(t);
    for (Transform* t : chain)
    {
        t->DetachForDestruction(true);
        DeleteGameObjectUnlocked(t->GetGameObject());
    }
    EXPECT_EQ(1u, top->GetHierarchyCount());
}

TEST_F(TransformParentingTest, SiblingIndexReordersChildrenAndTheirNodes)
{
    struct Case
    {
        int index;
        const char* children;
        const char* chain;
    } cases[] = {
        {-1, "a c b", "r a c b b1"},
        {1000, "a c b", "r a c b b1"},
        {0, "b a c", "r b b1 a c"},
        {1, "a b c", "r a b b1 c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        Transform* r = Tree("r(a b(b1) c)");
        Settle(*r);
        Transform* b = N("b");
        b->SetSiblingIndex(c.index);
        std::string children;
        for (std::size_t i = 0; i < r->GetChildrenCount(); ++i)
            children += std::string(i ? " " : "") + r->GetChild(i)->GetName();
        EXPECT_EQ(c.children, children);
        EXPECT_EQ(c.chain, ChainOrder(*r));
        EXPECT_TRUE(BlockMatchesTree(*r));
        if (c.index == 1)
        {
            EXPECT_TRUE(Deliveries().empty()) << "already there";
            continue;
        }
        const std::vector<std::pair<std::string, int>> expected = {
            {"b", kSiblingOrderChanged}, {"b1", kSiblingOrderChanged | 0x11}, {"r", kChildrenChangedMessage}};
        EXPECT_EQ(expected, Log());
        EXPECT_EQ(0u, r->GetTransformAccess().hierarchy->combinedSystemChanged) << "world values stay";
        EXPECT_EQ(static_cast<int>(r->FindChildEntry(b)), b->GetSiblingIndex());
    }
}

TEST_F(TransformParentingTest, DetachingTheTopOfADestroyedSubtreeReleasesItsNodes)
{
    Transform* r = Tree("r(a(a1 a2) b)");
    Settle(*r);
    Transform* a = N("a");
    a->DetachForDestruction(true);
    N("a1")->DetachForDestruction(false);
    N("a2")->DetachForDestruction(false);
    EXPECT_EQ(nullptr, a->GetParent());
    EXPECT_EQ(0u, a->GetChildrenCount());
    EXPECT_EQ(1u, r->GetChildrenCount());
    EXPECT_EQ("r b", ChainOrder(*r));
    EXPECT_TRUE(BlockMatchesTree(*r));
    EXPECT_FALSE(a->HasTransformHierarchy());
    const std::vector<std::pair<std::string, int>> expected = {{"r", kChildrenChangedMessage}};
    EXPECT_EQ(expected, Log());
    for (const char* name : {"a1", "a2", "a"})
        DeleteGameObjectUnlocked(N(name)->GetGameObject());
}

TEST_F(TransformParentingTest, PathsFindTransformsByName)
{
    Transform* r = Tree("r(a(x) a(b(c)) d)");
    // The second "a" is the one with a child "b".
    Transform* secondA = r->GetChild(1);
    struct Case
    {
        Transform* from;
        const char* path;
        Transform* found;
    } cases[] = {
        {r, "", r},
        {r, "a", r->GetChild(0)},
        {r, "a/b", secondA->GetChild(0)},
        {r, "a/b/c", N("c")},
        {r, "a/b/", secondA->GetChild(0)},
        {N("c"), "..", N("b")},
        {N("c"), "../..", secondA},
        {N("c"), "../../../d", N("d")},
        {r, "..", nullptr},
        {r, "../a", nullptr},
        {r, "a/nothing", nullptr},
        {r, "..a", nullptr},
        {r, "d/x", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, c.from->FindByPath(c.path)) << c.path;

    EXPECT_EQ("a/b/c", CalculateTransformPath(N("c"), r));
    EXPECT_EQ("r/a/b/c", CalculateTransformPath(N("c"), nullptr));
    EXPECT_EQ("", CalculateTransformPath(N("c"), N("c")));
    EXPECT_EQ("r/d", CalculateTransformPath(N("d"), N("c"))) << "a root that is not an ancestor";
    core::string path(kMemString);
    AppendTransformPathComponent(path, "a");
    AppendTransformPathComponent(path, "b");
    AppendTransformPathComponent(path, "");
    EXPECT_EQ("a/b/", path);
}

TEST_F(TransformParentingTest, ActivePathsStartAtActiveGameObjects)
{
    ASSERT_TRUE(CreateActiveGameObjectLists());
    Transform* root = Tree("scene(child(leaf))");
    Transform* prefix = Tree("scen");
    for (Transform* t : {root, prefix})
    {
        t->GetGameObject().SetIsActiveInSubtree(true);
        t->GetGameObject().ActivateAwakeRecursively();
    }
    EXPECT_EQ(root, FindActiveTransformByPath("/scene"));
    EXPECT_EQ(N("leaf"), FindActiveTransformByPath("/scene/child/leaf"));
    EXPECT_EQ(nullptr, FindActiveTransformByPath("/child")) << "not a root";
    EXPECT_EQ(N("child"), FindActiveTransformByPath("child"));
    EXPECT_EQ(N("leaf"), FindActiveTransformByPath("child/leaf"));
    EXPECT_EQ(nullptr, FindActiveTransformByPath("/sce"));
    EXPECT_EQ(nullptr, FindActiveTransformByPath("/"));
    EXPECT_EQ(N("leaf"), prefix->FindByPath("/scene/child/leaf"));
    // An inactive child is passed over below the first segment.
    N("child")->GetGameObject().SetActive(false);
    EXPECT_EQ(nullptr, FindActiveTransformByPath("/scene/child"));
    EXPECT_EQ(N("child"), root->FindByPath("child")) << "the plain search takes inactive ones";
    DestroyActiveGameObjectLists();
}

TEST_F(TransformParentingTest, ClonedNodesAreWiredLikeTheirSources)
{
    Transform* r = Tree("r(a(a1 a2) b)");
    TransformHierarchy* source = r->GetTransformAccess().hierarchy;
    const std::uint32_t count = r->GetHierarchyCount();
    TransformHierarchy* copy = CreateTransformHierarchy(count, kMemBaseObject);
    ASSERT_TRUE(source->CopySubtreeCompact(0, *copy, 0, false));
    // The copies go in reverse index order, as a cloner may produce them.
    std::vector<const Transform*> sources(count);
    std::vector<std::uint32_t> newIndexOf(count);
    std::vector<Transform*> clones;
    for (std::uint32_t node = 0; node < count; ++node)
    {
        sources[node] = source->transforms[node];
        newIndexOf[node] = node;
        copy->parentIndices[node] = source->parentIndices[node];
    }
    for (std::uint32_t node = count; node > 0; --node)
    {
        Transform* clone = Produce<Transform>();
        clones.push_back(clone);
        copy->transforms[node - 1] = clone;
    }
    WireClonedTransforms(*copy, sources.data(), newIndexOf.data(), 0);

    for (std::uint32_t node = 0; node < count; ++node)
    {
        Transform* clone = copy->transforms[node];
        const Transform* original = sources[node];
        EXPECT_TRUE((clone->GetTransformAccess() == TransformAccess{copy, node}));
        ASSERT_EQ(original->GetChildrenCount(), clone->GetChildrenCount());
        for (std::size_t i = 0; i < clone->GetChildrenCount(); ++i)
        {
            EXPECT_EQ(copy->transforms[original->GetChild(i)->GetTransformAccess().index],
                      clone->GetChild(i));
            EXPECT_EQ(clone, clone->GetChild(i)->GetParent());
        }
    }
    EXPECT_EQ(nullptr, copy->transforms[0]->GetParent());
    // The clones are taken apart again without game objects: block first, then the transforms.
    for (Transform* clone : clones)
    {
        TransformTestAccess::Children(*clone).clear();
        TransformTestAccess::SetFatherOnly(*clone, nullptr);
    }
    copy->transforms[0]->DissolveTransformHierarchy();
    for (Transform* clone : clones)
        DeleteObject(clone);
}

TEST_F(TransformParentingTest, ATreeLinkedUnderAnotherWithoutAMoveIsTakenIntoOneBlockOnRebuild)
{
    Transform* a = Tree("a(a1)");
    Transform* b = Tree("b(b1)");
    ForgetRoot(b);
    // Linked the way loaded data arrives, while b still owns its block.
    TransformTestAccess::Link(*b, *a);
    ASSERT_TRUE(a->RebuildTransformHierarchy());
    EXPECT_EQ("a a1 b b1", ChainOrder(*a));
    EXPECT_TRUE(BlockMatchesTree(*a));
    EXPECT_EQ(a->GetTransformAccess().hierarchy, N("b1")->GetTransformAccess().hierarchy);
}

TEST_F(TransformParentingTest, PathSearchesNestAtMost2000Deep)
{
    Transform* top = MakeNode("top");
    Transform* leaf = top;
    for (int i = 0; i < 2100; ++i)
        leaf = MakeNode("n", leaf);
    auto up = [](int steps)
    {
        std::string path;
        for (int i = 0; i < steps; ++i)
            path += i == 0 ? ".." : "/..";
        return path;
    };
    // Each ".." followed by more path is one nested search.
    Transform* expected = leaf;
    for (int i = 0; i < 1999; ++i)
        expected = expected->GetParent();
    EXPECT_EQ(expected, leaf->FindByPath(up(1999).c_str()));
    EXPECT_EQ(nullptr, leaf->FindByPath(up(2050).c_str()));
    EXPECT_EQ(leaf->GetParent(), leaf->FindByPath("..")) << "the counter is back down afterwards";
    // Take the chain apart from the bottom; a recursive delete of it would go 2100 deep.
    std::vector<Transform*> chain;
    for (Transform* t = leaf; t != top; t = t->GetParent())
        chain.push_back(t);
    for (Transform* t : chain)
    {
        t->DetachForDestruction(true);
        DeleteGameObjectUnlocked(t->GetGameObject());
    }
}
