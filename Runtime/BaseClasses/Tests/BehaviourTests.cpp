#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestFixture.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace gotest
{
namespace
{
typedef std::vector<std::string> Calls;

// What the probes' callbacks and registrations did, in order.
Calls& Log()
{
    static Calls calls;
    return calls;
}

// A behaviour driven by the update manager, and by the fixed and late managers when asked, under
// its execution order. A test may hook its update.
class ProbeBehaviour : public Behaviour
{
public:
    explicit ProbeBehaviour(MemLabelIdentifier label) : Behaviour(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    void Update() override
    {
        Log().push_back(m_Name);
        if (std::function<void(ProbeBehaviour&)> hook = m_OnUpdate)
            hook(*this);
    }
    void FixedUpdate() override { Log().push_back("fixed " + m_Name); }
    void LateUpdate() override { Log().push_back("late " + m_Name); }

    std::string m_Name;
    int m_Order = 0;
    bool m_Fixed = false;
    bool m_Late = false;
    std::function<void(ProbeBehaviour&)> m_OnUpdate;
    std::vector<std::string> m_Registrations;

protected:
    void AddToManager() override
    {
        m_Registrations.push_back(IsAddedToManager() ? "add (flag set)" : "add (flag clear)");
        GetBehaviourManager()->AddBehaviour(m_UpdateNode, m_Order);
        if (m_Fixed)
            GetFixedBehaviourManager()->AddBehaviour(m_FixedNode, m_Order);
        if (m_Late)
            GetLateBehaviourManager()->AddBehaviour(m_LateNode, m_Order);
    }
    void RemoveFromManager() override
    {
        m_Registrations.push_back(IsAddedToManager() ? "remove (flag set)" : "remove (flag clear)");
        m_UpdateNode.RemoveFromList();
        BehaviourManager::RemoveBehaviour(m_FixedNode);
        m_LateNode.RemoveFromList();
    }

private:
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_FixedNode{this};
    BehaviourListNode m_LateNode{this};
};

class BehaviourTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        Log().clear();
        Events().clear();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        EditorExtension::RegisterClass();
        GameObject::RegisterClass();
        Component::RegisterClass();
        Behaviour::RegisterClass();
        Register<TestTransform>("TestTransform", 9101, TypeOf<Component>());
        Register<ProbeBehaviour>("ProbeBehaviour", 9401, TypeOf<Behaviour>());
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        GetMessageHandler().ResolveCallbacks();
        GetTypeRegistry()->InitializeAllClasses();
        SetTransformTreeLinks(&kTestTreeLinks);
    }

    void TearDown() override
    {
        for (GameObject* root : m_Roots)
            DeleteTree(root);
        for (Object* object : m_Detached)
            DeleteObject(object);
        GameObjectTest::TearDown();
    }

    // A detached probe, enabled unless asked otherwise, not yet woken.
    ProbeBehaviour* Probe(const std::string& name, int order = 0, bool enabled = true)
    {
        auto* probe = Make<ProbeBehaviour>();
        probe->m_Name = name;
        probe->m_Order = order;
        probe->SetEnabled(enabled);
        return probe;
    }

    // A root game object (active unless asked otherwise) with a transform, deleted at the end.
    GameObject* Root(const char* name, bool active = true)
    {
        GameObject* go = MakeNode(name, active);
        m_Roots.push_back(go);
        return go;
    }

    // Attaching wakes the probe, which then registers when its game object is active.
    ProbeBehaviour* Attach(GameObject* go, const std::string& name, int order = 0, bool enabled = true)
    {
        ProbeBehaviour* probe = Probe(name, order, enabled);
        go->AddComponentInternal(probe);
        return probe;
    }

    static Calls Frame()
    {
        Log().clear();
        GetBehaviourManager()->Update();
        Calls calls;
        calls.swap(Log());
        return calls;
    }

    std::vector<GameObject*> m_Roots;
    std::vector<Object*> m_Detached;
};

TEST_F(BehaviourTest, EachManagerCallsItsOperationByAscendingOrderThenRegistrationOrderEveryPass)
{
    GameObject* go = Root("go");
    struct Entry
    {
        const char* name;
        int order;
    };
    const Entry entries[] = {{"a", 5}, {"b", -1}, {"c", 0}, {"d", 5}, {"e", -1}, {"f", -2147483647 - 1}};
    for (const Entry& entry : entries)
    {
        ProbeBehaviour* probe = Probe(entry.name, entry.order);
        probe->m_Fixed = true;
        probe->m_Late = true;
        go->AddComponentInternal(probe);
    }

    const Calls expected = {"f", "b", "e", "c", "a", "d"};
    EXPECT_EQ(Frame(), expected);
    EXPECT_EQ(Frame(), expected);

    GetFixedBehaviourManager()->Update();
    GetLateBehaviourManager()->Update();
    EXPECT_EQ(Log(), (Calls{"fixed f", "fixed b", "fixed e", "fixed c", "fixed a", "fixed d", "late f",
                            "late b", "late e", "late c", "late a", "late d"}));
}

TEST_F(BehaviourTest, RegistrationFollowsEnabledAndActiveAndStoresTheFlagBeforeTheSubclassRuns)
{
    GameObject* go = Root("go");
    ProbeBehaviour* probe = Attach(go, "p");
    EXPECT_TRUE(probe->HasEnabledProperty());
    EXPECT_TRUE(probe->GetEnabled());
    EXPECT_TRUE(probe->IsAddedToManager());
    EXPECT_EQ(probe->m_Registrations, (Calls{"add (flag set)"}));

    // The current value changes nothing.
    probe->SetEnabled(true);
    EXPECT_EQ(probe->m_Registrations.size(), 1u);

    probe->SetEnabled(false);
    EXPECT_FALSE(probe->GetEnabled());
    EXPECT_FALSE(probe->IsAddedToManager());
    EXPECT_EQ(probe->m_Registrations.back(), "remove (flag clear)");
    EXPECT_EQ(Frame(), Calls{});
    probe->SetEnabled(false);
    EXPECT_EQ(probe->m_Registrations.size(), 2u);

    probe->SetEnabled(true);
    EXPECT_EQ(Frame(), Calls{"p"});

    // Removing by hand when registered, and again when not.
    probe->RemoveFromManagerIfAdded();
    probe->RemoveFromManagerIfAdded();
    EXPECT_FALSE(probe->IsAddedToManager());
    EXPECT_TRUE(probe->GetEnabled());
    EXPECT_EQ(probe->m_Registrations,
              (Calls{"add (flag set)", "remove (flag clear)", "add (flag set)", "remove (flag clear)"}));
    EXPECT_EQ(Frame(), Calls{});
}

TEST_F(BehaviourTest, ABehaviourWithoutARunningGameObjectKeepsItsSwitchButIsNotRegistered)
{
    // Detached: waking and enabling register nothing.
    ProbeBehaviour* detached = Probe("detached", 0, false);
    m_Detached.push_back(detached);
    detached->AwakeFromLoad(kDefaultAwakeFromLoad);
    detached->SetEnabled(true);
    EXPECT_TRUE(detached->GetEnabled());
    EXPECT_FALSE(detached->IsAddedToManager());

    // On an inactive game object: the switch changes, nothing registers until activation.
    GameObject* go = Root("go", false);
    ProbeBehaviour* probe = Attach(go, "p", 0, false);
    probe->SetEnabled(true);
    EXPECT_TRUE(probe->GetEnabled());
    EXPECT_FALSE(probe->IsAddedToManager());
    EXPECT_TRUE(probe->m_Registrations.empty());
    EXPECT_EQ(Frame(), Calls{});

    go->Activate();
    EXPECT_TRUE(probe->IsAddedToManager());
    EXPECT_EQ(Frame(), Calls{"p"});

    go->Deactivate(0);
    EXPECT_FALSE(probe->IsAddedToManager());
    EXPECT_TRUE(probe->GetEnabled());
    EXPECT_EQ(Frame(), Calls{});
}

TEST_F(BehaviourTest, DeactivatingAnAncestorRemovesTheSubtreesBehavioursAndActivatingRestoresThem)
{
    GameObject* root = Root("root");
    GameObject* child = MakeNode("child", true, root);
    GameObject* inactiveChild = MakeNode("inactive", false, root);
    Attach(root, "r", 1);
    ProbeBehaviour* c = Attach(child, "c", 0);
    ProbeBehaviour* disabled = Attach(child, "disabled", 0, false);
    ProbeBehaviour* i = Attach(inactiveChild, "i", 0);
    EXPECT_EQ(Frame(), (Calls{"c", "r"}));

    root->Deactivate(0);
    EXPECT_FALSE(c->IsAddedToManager());
    EXPECT_EQ(Frame(), Calls{});

    root->Activate();
    EXPECT_EQ(Frame(), (Calls{"c", "r"}));
    EXPECT_FALSE(disabled->IsAddedToManager());
    EXPECT_FALSE(i->IsAddedToManager());

    inactiveChild->Activate();
    EXPECT_EQ(Frame(), (Calls{"c", "i", "r"}));
}

// What one probe's update does to the others in the first pass, and the two passes' calls.
struct PassCase
{
    const char* what;
    std::function<void(std::vector<ProbeBehaviour*>&)> action; // run by "a"'s first update
    Calls firstPass;
    Calls secondPass;
};

TEST_F(BehaviourTest, ChangesDuringAPassTakeEffectAsTheLoopRequires)
{
    // Probes a (order 0), b (order 0), c (order 1), and x, y (order 1, disabled at first).
    const PassCase cases[] = {
        {"enabling a later order waits for the next pass",
         [](auto& p) { p[3]->SetEnabled(true); },
         {"a", "b", "c"},
         {"a", "b", "c", "x"}},
        {"enabling an earlier order waits for the next pass",
         [](auto& p)
         {
             p[3]->m_Order = -5;
             p[3]->SetEnabled(true);
         },
         {"a", "b", "c"},
         {"x", "a", "b", "c"}},
        {"disabling a later behaviour of the same order skips it",
         [](auto& p) { p[1]->SetEnabled(false); },
         {"a", "c"},
         {"a", "c"}},
        {"disabling a later order skips it",
         [](auto& p) { p[2]->SetEnabled(false); },
         {"a", "b"},
         {"a", "b"}},
        {"disabling itself after its turn",
         [](auto& p) { p[0]->SetEnabled(false); },
         {"a", "b", "c"},
         {"b", "c"}},
        {"disabling and enabling a later one sends it to the next pass, behind its order",
         [](auto& p)
         {
             p[1]->SetEnabled(false);
             p[1]->SetEnabled(true);
         },
         {"a", "c"},
         {"a", "b", "c"}},
        {"re-enabling a behaviour already called puts it behind its order",
         [](auto& p)
         {
             p[0]->SetEnabled(false);
             p[0]->SetEnabled(true);
         },
         {"a", "b", "c"},
         {"b", "a", "c"}},
        {"a new behaviour added and woken during the pass waits",
         [](auto& p) { p[0]->GetGameObject().AddComponentInternal(p[4]); },
         {"a", "b", "c"},
         {"a", "b", "c", "y"}},
        {"deleting a later behaviour's game object skips it",
         [](auto& p) { DeleteGameObjectUnlocked(p[2]->GetGameObject()); },
         {"a", "b"},
         {"a", "b"}},
    };

    for (const PassCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        GameObject* go = MakeNode("go", true);
        GameObject* other = MakeNode("other", true);
        const InstanceID otherID = other->GetInstanceID();
        std::vector<ProbeBehaviour*> probes = {Attach(go, "a", 0), Attach(go, "b", 0), Attach(other, "c", 1),
                                               Attach(go, "x", 1, false), Probe("y", 1)};
        bool ran = false;
        probes[0]->m_OnUpdate = [&](ProbeBehaviour&)
        {
            if (!ran)
                test.action(probes);
            ran = true;
        };

        EXPECT_EQ(Frame(), test.firstPass);
        EXPECT_EQ(Frame(), test.secondPass);

        if (!probes[4]->IsAttached())
            DeleteObject(probes[4]);
        DeleteTree(go);
        if (InstanceIDToObject(otherID, false) != nullptr)
            DeleteTree(other);
        EXPECT_EQ(Frame(), Calls{});
    }
}

TEST_F(BehaviourTest, ABehaviourThatDestroysItselfInItsUpdateEndsThePassCleanly)
{
    GameObject* doomed = MakeNode("doomed", true);
    GameObject* go = Root("go");
    ProbeBehaviour* self = Attach(doomed, "self", 0);
    Attach(go, "next", 0);
    self->m_OnUpdate = [](ProbeBehaviour& probe) { DeleteGameObjectUnlocked(probe.GetGameObject()); };
    EXPECT_EQ(Frame(), (Calls{"self", "next"}));
    EXPECT_EQ(Frame(), Calls{"next"});
}

TEST_F(BehaviourTest, TheManagersExistOnlyWithTheClassAndLetTheirNodesGoWhenDeleted)
{
    GameObject* go = Root("go");
    ProbeBehaviour* probe = Attach(go, "p");

    Behaviour::CleanupClass();
    {
        LogCapture log;
        EXPECT_EQ(GetBehaviourManager(), nullptr);
        EXPECT_EQ(GetFixedBehaviourManager(), nullptr);
        EXPECT_EQ(GetLateBehaviourManager(), nullptr);
        ASSERT_EQ(log.Entries().size(), 3u);
        EXPECT_NE(log.Entries()[0].message.find("update behaviour manager does not exist"),
                  std::string::npos);
    }
    // The node was let go with its manager, so unregistering touches no freed list.
    probe->SetEnabled(false);
    EXPECT_FALSE(probe->IsAddedToManager());

    Behaviour::InitializeClass();
    probe->SetEnabled(true);
    EXPECT_EQ(Frame(), Calls{"p"});
}

// The stored form of a detached behaviour: the owner link (instance ID and path ID), then the
// enabled byte and three zero bytes.
TestBytes StoredBehaviour(bool bigEndian, std::uint8_t enabled, bool withOwner = true)
{
    StreamBytes bytes(bigEndian);
    if (withOwner)
        bytes.Link(0);
    bytes.U8(enabled).Align();
    return bytes.Bytes();
}

TEST_F(BehaviourTest, TheEnabledByteIsStoredAlignedAndReadInBothByteOrdersWithoutRegistering)
{
    ProbeBehaviour* source = Probe("source", 0, true);
    m_Detached.push_back(source);
    EXPECT_EQ(WriteObjectStream(*source), StoredBehaviour(false, 1));
    EXPECT_EQ(WriteObjectStream(*source, kTransferCopyThroughMemory), StoredBehaviour(false, 1, false));
    source->SetEnabled(false);
    EXPECT_EQ(WriteObjectStream(*source), StoredBehaviour(false, 0));

    struct ReadCase
    {
        bool bigEndian;
        std::uint8_t stored;
        bool enabled;
    };
    for (const ReadCase& test :
         {ReadCase{false, 1, true}, ReadCase{true, 1, true}, ReadCase{false, 0, false},
          ReadCase{true, 0, false}, ReadCase{false, 2, true}, ReadCase{true, 255, true}})
    {
        SCOPED_TRACE(std::to_string(test.stored) + (test.bigEndian ? " big-endian" : " little-endian"));
        ProbeBehaviour* reader = Probe("reader", 0, !test.enabled);
        m_Detached.push_back(reader);
        const TestBytes bytes = StoredBehaviour(test.bigEndian, test.stored);
        const TestReadResult result =
            test.bigEndian
                ? ReadObjectStream<SwappedStreamReadTransfer>(*reader, bytes, kTransferSwapEndianess)
                : ReadObjectStream(*reader, bytes);
        EXPECT_EQ(result.consumed, bytes.size());
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(reader->GetEnabled(), test.enabled);
        EXPECT_FALSE(reader->IsAddedToManager());
        // Written back, the flag is one clean byte.
        EXPECT_EQ(WriteObjectStream(*reader), StoredBehaviour(false, test.enabled ? 1 : 0));
    }
}

TEST_F(BehaviourTest, TheTypeTreeFlagsTheEnabledByteAndTheSafeReaderTakesOrLeavesIt)
{
    ProbeBehaviour* source = Probe("source", 0, true);
    m_Detached.push_back(source);
    TypeTree tree(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*source, tree));
    // 0x101 from the body, 0x4000 for the alignment after it; 0x8000 on the root that holds it.
    EXPECT_EQ(DescribeTypeTree(tree), "Base:ProbeBehaviour:32768:13\n"
                                      "  m_GameObject:PPtr<GameObject>:65:12\n"
                                      "    m_FileID:int:65:4\n"
                                      "    m_PathID:SInt64:65:8\n"
                                      "  m_Enabled:UInt8:16641:1\n");

    // Stored in the current layout: read.
    ProbeBehaviour* reader = Probe("reader", 0, false);
    m_Detached.push_back(reader);
    const ObjectSafeReadResult read = SafeReadObjectStream(*reader, tree, StoredBehaviour(false, 1));
    EXPECT_TRUE(read.begun);
    EXPECT_FALSE(read.failed);
    EXPECT_TRUE(reader->GetEnabled());
    EXPECT_FALSE(reader->IsAddedToManager());

    // Stored without the field: the switch stays as it was.
    TypeTree ownerOnly(kMemTempAlloc);
    ProbeBehaviour* plain = Probe("plain", 0, true);
    m_Detached.push_back(plain);
    {
        TypeTreeBuilder builder(ownerOnly, kNoTransferFlags, plain, plain->GetTypeInfo()->size);
        builder.BeginTransfer("Base", "ProbeBehaviour", plain, kNoMetaFlags);
        plain->Component::VirtualTransferTypeTree(builder);
        builder.EndTransfer();
    }
    for (bool enabled : {false, true})
    {
        ProbeBehaviour* kept = Probe("kept", 0, enabled);
        m_Detached.push_back(kept);
        const ObjectSafeReadResult absent =
            SafeReadObjectStream(*kept, ownerOnly, StreamBytes().Link(0).Bytes());
        EXPECT_FALSE(absent.failed);
        EXPECT_EQ(kept->GetEnabled(), enabled);
    }
}
} // namespace
} // namespace gotest
