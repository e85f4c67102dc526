// The transform's stored form under every visitor, the repairs of CheckConsistency, and the first
// wake of a loaded tree: one block for the whole tree, roots into the scene being loaded.

#include <bit>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/BaseClasses/SceneRootList.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

using namespace transformtest;

namespace
{
StreamBytes& Floats(StreamBytes& bytes, std::initializer_list<float> values)
{
    for (float value : values)
        bytes.U32(std::bit_cast<std::uint32_t>(value));
    return bytes;
}

// The stream of a transform owned by go with the given values and links.
TestBytes TransformStream(bool bigEndian, InstanceID go, std::initializer_list<float> values,
                          std::initializer_list<InstanceID> children, InstanceID father)
{
    StreamBytes bytes(bigEndian);
    bytes.Link(go);
    Floats(bytes, values);
    bytes.I32(static_cast<std::int32_t>(children.size()));
    for (InstanceID child : children)
        bytes.Link(child);
    bytes.Align().Link(father);
    return bytes.Bytes();
}

class RecordingMapping : public InstanceIDMapping
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override
    {
        asked.push_back({oldID, metaFlags});
        for (const auto& entry : table)
        {
            if (entry.first == oldID)
                return entry.second;
        }
        return oldID;
    }
    std::vector<std::pair<InstanceID, InstanceID>> table;
    std::vector<std::pair<InstanceID, TransferMetaFlags>> asked;
};

class TransformTransferTest : public TransformTest
{
protected:
    // A transform as loading produces it: not attached, no block, nothing but its fields.
    Transform* Loaded()
    {
        Transform* t = Produce<Transform>();
        m_Loose.push_back(t);
        return t;
    }
    void TearDown() override
    {
        for (Transform* t : m_Loose)
            DeleteObject(t);
        m_Loose.clear();
        TransformTest::TearDown();
    }
    std::vector<Transform*> m_Loose;
};

std::vector<Transform*> Children(Transform& t)
{
    std::vector<Transform*> children;
    for (std::size_t i = 0; i < t.GetChildrenCount(); ++i)
        children.push_back(t.GetChild(i));
    return children;
}
} // namespace

TEST_F(TransformTransferTest, TheStreamHoldsTheLiveValuesChildrenAndFather)
{
    Transform* r =
        MakeNode("r", nullptr, false, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(4, 5, 6));
    Transform* a = MakeNode("a", r);
    Transform* b = MakeNode("b", r);
    r->EnsureTransformHierarchy();
    // Moved at run time: the node's values are written, not the ones last loaded.
    r->SetLocalPosition(Vector3f(7, 8, 9));

    StreamBytes expected;
    expected.Link(r->GetGameObject().GetInstanceID());
    Floats(expected, {0, 0, 0, 1, 7, 8, 9, 4, 5, 6});
    expected.I32(2).Link(a->GetInstanceID()).Link(b->GetInstanceID()).Align().Link(0);
    EXPECT_EQ(expected.Bytes(), WriteObjectStream(*r));

    StreamBytes leaf;
    leaf.Link(a->GetGameObject().GetInstanceID());
    Floats(leaf, {0, 0, 0, 1, 0, 0, 0, 1, 1, 1});
    leaf.I32(0).Link(r->GetInstanceID());
    EXPECT_EQ(leaf.Bytes(), WriteObjectStream(*a));

    // Object copies leave out the owner and both kinds of links: the ten floats alone.
    StreamBytes copied;
    Floats(copied, {0, 0, 0, 1, 7, 8, 9, 4, 5, 6});
    EXPECT_EQ(copied.Bytes(), WriteObjectStream(*r, kTransferCopyThroughMemory));
}

TEST_F(TransformTransferTest, EveryReaderTakesTheStoredFormInBothByteOrders)
{
    Transform* father = MakeNode("father");
    Transform* child = MakeNode("child");
    GameObject& owner = father->GetGameObject();
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*Loaded(), tree));

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        // The second child link names a game object and the third nothing alive: both read as null.
        const TestBytes bytes = TransformStream(
            bigEndian, owner.GetInstanceID(), {0, 0.6f, 0, 0.8f, 1, -2, 3, 1, 2, 0.5f},
            {child->GetInstanceID(), owner.GetInstanceID(), -987654}, father->GetInstanceID());
        const TransferFlags flags = bigEndian ? kTransferSwapEndianess : kNoTransferFlags;
        for (int reader = 0; reader < 2; ++reader)
        {
            SCOPED_TRACE(reader == 0 ? "stream reader" : "safe reader");
            Transform* t = Loaded();
            if (reader == 0)
            {
                const TestReadResult read =
                    bigEndian ? ReadObjectStream<SwappedStreamReadTransfer>(*t, bytes, flags)
                              : ReadObjectStream(*t, bytes, flags);
                EXPECT_FALSE(read.outOfBounds);
                EXPECT_EQ(bytes.size(), read.consumed);
            }
            else
            {
                const ObjectSafeReadResult read = SafeReadObjectStream(*t, tree, bytes, flags);
                EXPECT_TRUE(read.begun);
                EXPECT_FALSE(read.failed);
            }
            EXPECT_EQ(&owner, t->GetGameObjectPtr());
            EXPECT_FALSE(t->HasTransformHierarchy()) << "readers only fill fields";
            EXPECT_TRUE(Near(Vector3f(1, -2, 3), t->GetLocalPosition(), 0));
            EXPECT_TRUE(Near(Vector3f(1, 2, 0.5f), t->GetLocalScale(), 0));
            EXPECT_EQ(0.6f, t->GetLocalRotation().y);
            EXPECT_EQ(0.8f, t->GetLocalRotation().w);
            EXPECT_EQ((std::vector<Transform*>{child, nullptr, nullptr}), Children(*t));
            EXPECT_EQ(father, t->GetParent());
        }
    }
}

TEST_F(TransformTransferTest, AStoredChildCountBeyondTheDataLeavesTheListAsItWas)
{
    Transform* child = MakeNode("child");
    Transform* t = Loaded();
    ReadObjectStream(*t,
                     TransformStream(false, 0, {0, 0, 0, 1, 0, 0, 0, 1, 1, 1}, {child->GetInstanceID()}, 0));
    ASSERT_EQ(1u, t->GetChildrenCount());
    StreamBytes lying;
    lying.Link(0);
    Floats(lying, {0, 0, 0, 1, 0, 0, 0, 1, 1, 1});
    lying.I32(0x10000000).Link(0);
    LogCapture log;
    const TestReadResult read = ReadObjectStream(*t, lying.Bytes());
    EXPECT_TRUE(read.outOfBounds);
    EXPECT_EQ((std::vector<Transform*>{child}), Children(*t));
    EXPECT_FALSE(log.Entries().empty()) << "reported as corrupted";
}

TEST_F(TransformTransferTest, TheTypeTreeDescribesTheStoredLayout)
{
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*Loaded(), tree));
    EXPECT_EQ(DescribeTypeTree(tree), "Base:Transform:32768:-1\n"
                                      "  m_GameObject:PPtr<GameObject>:65:12\n"
                                      "    m_FileID:int:65:4\n"
                                      "    m_PathID:SInt64:65:8\n"
                                      "  m_LocalRotation:Quaternionf:2097152:16\n"
                                      "    x:float:2097152:4\n"
                                      "    y:float:2097152:4\n"
                                      "    z:float:2097152:4\n"
                                      "    w:float:2097152:4\n"
                                      "  m_LocalPosition:Vector3f:2097152:12\n"
                                      "    x:float:2097152:4\n"
                                      "    y:float:2097152:4\n"
                                      "    z:float:2097152:4\n"
                                      "  m_LocalScale:Vector3f:2097152:12\n"
                                      "    x:float:2097152:4\n"
                                      "    y:float:2097152:4\n"
                                      "    z:float:2097152:4\n"
                                      "  m_Children:vector:32833:-1\n"
                                      "    Array:Array:16449:-1\n"
                                      "      size:int:65:4\n"
                                      "      data:PPtr<Transform>:65:12\n"
                                      "        m_FileID:int:65:4\n"
                                      "        m_PathID:SInt64:65:8\n"
                                      "  m_Father:PPtr<Transform>:1:12\n"
                                      "    m_FileID:int:1:4\n"
                                      "    m_PathID:SInt64:1:8\n");
    TypeTree copied(kMemTypeTree);
    ASSERT_TRUE(BuildObjectTypeTree(*Loaded(), copied, kTransferCopyThroughMemory));
    EXPECT_EQ(DescribeTypeTree(copied).find("m_Children"), std::string::npos);
    EXPECT_EQ(DescribeTypeTree(copied).find("m_GameObject"), std::string::npos);
    EXPECT_EQ(copied.Root().FirstChild().Name(), std::string("m_LocalRotation"));
}

TEST_F(TransformTransferTest, TheRemapperSeesChildrenThenTheFatherWithTheirMetaFlags)
{
    Transform* r = MakeNode("r");
    Transform* a = MakeNode("a", r);
    Transform* b = MakeNode("b", r);
    Transform* elsewhere = MakeNode("elsewhere");
    RecordingMapping mapping;
    mapping.table = {{a->GetInstanceID(), elsewhere->GetInstanceID()},
                     {b->GetInstanceID(), elsewhere->GetGameObject().GetInstanceID()}};
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetIDMapping(&mapping);
    Transform* copy = Loaded();
    TransformTestAccess::Children(*copy).push_back(a);
    TransformTestAccess::Children(*copy).push_back(b);
    TransformTestAccess::SetFatherOnly(*copy, r);
    copy->VirtualTransferRemap(remap);
    const std::vector<std::pair<InstanceID, TransferMetaFlags>> asked = {
        {0, 0x41}, {a->GetInstanceID(), 0x41}, {b->GetInstanceID(), 0x41}, {r->GetInstanceID(), 0x1}};
    EXPECT_EQ(asked, mapping.asked);
    // A mapped ID that is not a transform becomes null.
    EXPECT_EQ((std::vector<Transform*>{elsewhere, nullptr}), Children(*copy));
    EXPECT_EQ(r, copy->GetParent());
    TransformTestAccess::Children(*copy).clear();
    TransformTestAccess::SetFatherOnly(*copy, nullptr);
}

TEST_F(TransformTransferTest, CheckConsistencyRepairsNumbersAndLinks)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        std::initializer_list<float> stored;
        Quaternionf rotation;
        Vector3f position;
        Vector3f scale;
    } cases[] = {
        {{0, 0, 0, 0, 1, 2, 3, 1, 1, 1}, Quaternionf(0, 0, 0, 1), Vector3f(1, 2, 3), Vector3f(1, 1, 1)},
        {{0, 0, 2, 0, 0, 0, 0, 1, 1, 1}, Quaternionf(0, 0, 1, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1)},
        {{0, 0, 0, 1, nan, 2, -inf, inf, 1, nan},
         Quaternionf(0, 0, 0, 1),
         Vector3f(0, 2, 0),
         Vector3f(0, 1, 0)},
        {{nan, 0, 0, 3, 0, 0, 0, 1, 1, 1}, Quaternionf(0, 0, 0, 1), Vector3f(0, 0, 0), Vector3f(1, 1, 1)},
    };
    for (const Case& c : cases)
    {
        Transform* t = Loaded();
        ReadObjectStream(*t, TransformStream(false, 0, c.stored, {}, 0));
        t->CheckConsistency();
        const Quaternionf q = t->GetLocalRotation();
        EXPECT_EQ(c.rotation.x, q.x);
        EXPECT_EQ(c.rotation.y, q.y);
        EXPECT_EQ(c.rotation.z, q.z);
        EXPECT_EQ(c.rotation.w, q.w);
        EXPECT_TRUE(Near(c.position, t->GetLocalPosition(), 0));
        EXPECT_TRUE(Near(c.scale, t->GetLocalScale(), 0));
    }

    // Children [null, A, stray, B, A]: the null entry, the one with another father and the repeat
    // go, each with its error; a father that does not list its child gets it appended.
    Transform* p = Loaded();
    Transform* a = Loaded();
    Transform* b = Loaded();
    Transform* stray = Loaded();
    Transform* other = Loaded();
    Transform* orphan = Loaded();
    TransformTestAccess::SetFatherOnly(*a, p);
    TransformTestAccess::SetFatherOnly(*b, p);
    TransformTestAccess::SetFatherOnly(*stray, other);
    TransformTestAccess::SetFatherOnly(*orphan, p);
    for (Transform* entry : {static_cast<Transform*>(nullptr), a, stray, b, a})
        TransformTestAccess::Children(*p).push_back(entry);
    LogCapture log;
    orphan->CheckConsistency();
    p->CheckConsistency();
    EXPECT_EQ((std::vector<Transform*>{a, b, orphan}), Children(*p));
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("CheckConsistency: Transform child can't be loaded", entries[0].message);
    EXPECT_EQ(p->GetInstanceID(), entries[0].instanceID);
    // A's repeat is found when A is checked, before the stray entry after it.
    EXPECT_EQ(
        "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links "
        "from parent",
        entries[1].message);
    EXPECT_EQ(a->GetInstanceID(), entries[1].instanceID);
    EXPECT_EQ("CheckConsistency: Transform child has another parent", entries[2].message);
    EXPECT_EQ(stray->GetInstanceID(), entries[2].instanceID);
    for (Transform* t : {a, b, stray, orphan})
        TransformTestAccess::SetFatherOnly(*t, nullptr);
    TransformTestAccess::Children(*p).clear();
}

TEST_F(TransformTransferTest, TheFirstWakeOfALoadedTreeBuildsOneBlockAndItsRootJoinsTheLoadingScene)
{
    // r(a(a1) b) and a persistent root q, read from streams the way a scene file arrives.
    const char* names[] = {"r", "a", "a1", "b", "q"};
    GameObject* gos[5];
    Transform* ts[5];
    for (int i = 0; i < 5; ++i)
    {
        gos[i] = Produce<GameObject>();
        gos[i]->SetName(names[i]);
        ts[i] = Produce<Transform>();
        gos[i]->GetComponentContainer().push_back(ComponentPair::FromComponent(ts[i]));
    }
    auto id = [&](int i) { return i < 0 ? 0 : ts[i]->GetInstanceID(); };
    const struct
    {
        std::initializer_list<int> children;
        int father;
        float x;
    } links[] = {{{1, 3}, -1, 10}, {{2}, 0, 1}, {{}, 1, 0.5f}, {{}, 0, -1}, {{}, -1, 7}};
    for (int i = 0; i < 5; ++i)
    {
        std::vector<InstanceID> children;
        for (int c : links[i].children)
            children.push_back(id(c));
        StreamBytes bytes;
        bytes.Link(gos[i]->GetInstanceID());
        Floats(bytes, {0, 0, 0, 1, links[i].x, 0, 0, 1, 1, 1});
        bytes.I32(static_cast<std::int32_t>(children.size()));
        for (InstanceID c : children)
            bytes.Link(c);
        bytes.Align().Link(id(links[i].father));
        ReadObjectStream(*ts[i], bytes.Bytes());
    }
    // a1 listens for "OnTransformChanged".
    auto* listener = Produce<TransformListener>();
    ReadObjectStream(*listener, StreamBytes().Link(gos[2]->GetInstanceID()).Bytes());
    gos[2]->GetComponentContainer().push_back(ComponentPair::FromComponent(listener));
    for (GameObject* go : gos)
        go->SupportedMessagesDidChange();
    ts[4]->SetIsPersistent(true);
    m_Roots.push_back(ts[0]);
    m_Roots.push_back(ts[4]);

    // Loaded roots join the scene being loaded, roots made at run time the active one.
    static SceneRootList* s_Loading = nullptr;
    static SceneRootList* s_Active = nullptr;
    SceneRootList loading;
    SceneRootList active;
    s_Loading = &loading;
    s_Active = &active;
    SetNewRootSceneFunction([](bool loadedFromFile) { return loadedFromFile ? s_Loading : s_Active; });
    // Woken leaf first: the whole tree is built at once.
    for (int i : {2, 3, 1, 0, 4})
        ts[i]->AwakeFromLoad(kDefaultAwakeFromLoad);
    SetNewRootSceneFunction(nullptr);

    TransformHierarchy* h = ts[0]->GetTransformAccess().hierarchy;
    ASSERT_NE(nullptr, h);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(h, ts[i]->GetTransformAccess().hierarchy) << names[i];
    EXPECT_EQ(4u, ts[0]->GetHierarchyCapacity());
    EXPECT_EQ(0u, ts[0]->GetTransformAccess().index);
    EXPECT_EQ(2u, ts[2]->GetTransformAccess().index);
    EXPECT_TRUE(Near(Vector3f(11.5f, 0, 0), ts[2]->GetPosition()));
    EXPECT_EQ(&loading, ts[0]->GetScene());
    EXPECT_EQ(1u, loading.GetRootCount());
    EXPECT_EQ(0u, active.GetRootCount());
    EXPECT_FALSE(ts[4]->IsInSceneRootList()) << "persistent roots stay out";
    EXPECT_FALSE(ts[1]->IsInSceneRootList());
    // Each wake with mode 0 announces the loaded values over its subtree; a1 hears its own wake and
    // those of a and r above it.
    int loaded = 0;
    for (const Delivery& d : Deliveries())
        loaded += d.receiver == "a1" && (d.flags & kLoadedChanged) != 0;
    EXPECT_EQ(3, loaded);
    ASSERT_FALSE(Deliveries().empty());
    EXPECT_EQ(0x10b, Deliveries()[0].flags);
}
