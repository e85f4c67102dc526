#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/SerializedObjectReference.h"
#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"
#include "Runtime/BaseClasses/TransformWorldSpace.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"

using namespace transformtest;

namespace
{
struct Wake
{
    std::string gameObject;
    int mode;
    bool hadParent;
};
std::vector<Wake>& Wakes()
{
    static std::vector<Wake> wakes;
    return wakes;
}
std::vector<std::string>& ChildrenChanged()
{
    static std::vector<std::string> received;
    return received;
}

InstanceID IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// A component with a value and one reference to any object, both serialized; it notes its wakes
// and the children-changed messages its game object hears.
class CloneProbe : public Component
{
public:
    explicit CloneProbe(MemLabelIdentifier label) : Component(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    void AwakeFromLoad(int mode) override
    {
        Transform* transform = GetGameObject().QueryComponent<Transform>();
        Wakes().push_back({GetGameObject().GetName(), mode, transform != nullptr && transform->GetParent()});
    }
    void VirtualTransferStreamWrite(StreamWriteTransfer& transfer) override
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        WriteStoredObjectReference(transfer, m_Target);
    }
    void VirtualTransferStreamRead(StreamReadTransfer& transfer) override
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        m_Target = ReadStoredObjectReference(transfer, TypeOf<Object>());
    }
    void VirtualTransferRemap(PPtrRemapTransfer& transfer) override
    {
        Component::Transfer(transfer);
        const InstanceID mapped = transfer.MapInstanceID(IDOf(m_Target));
        if (transfer.IsWritingBack())
            m_Target = ResolveInstanceIDOfClass(mapped, TypeOf<Object>());
    }

    std::int32_t m_Value = 0;
    Object* m_Target = nullptr;
};

class CloneAsset : public NamedObject
{
public:
    explicit CloneAsset(MemLabelIdentifier label) : NamedObject(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    void VirtualTransferStreamWrite(StreamWriteTransfer& transfer) override
    {
        NamedObject::VirtualTransferStreamWrite(transfer);
        transfer.Transfer(m_Value, "m_Value");
    }
    void VirtualTransferStreamRead(StreamReadTransfer& transfer) override
    {
        NamedObject::VirtualTransferStreamRead(transfer);
        transfer.Transfer(m_Value, "m_Value");
    }

    std::int32_t m_Value = 0;
};

void ProbeHearsChildrenChanged(Object* receiver, std::int32_t, MessageData&)
{
    ChildrenChanged().push_back(static_cast<CloneProbe*>(receiver)->GetGameObject().GetName());
}

class CloneObjectTest : public TransformTest
{
protected:
    void SetUp() override
    {
        Wakes().clear();
        ChildrenChanged().clear();
        TransformTest::SetUp();
    }
    void TearDown() override
    {
        for (Object* asset : m_Assets)
            DeleteObject(asset);
        m_Assets.clear();
        TransformTest::TearDown();
    }
    void RegisterTestClasses() override
    {
        Register<CloneProbe>("CloneProbe", 9401);
        TypeRegistrationRecord record;
        record.base = TypeOf<NamedObject>();
        record.factory = &ProduceClassObject<CloneAsset>;
        record.name = "CloneAsset";
        record.classID = 9402;
        record.size = sizeof(CloneAsset);
        record.storage = &CloneAsset::s_Type;
        GetTypeRegistry()->RegisterClass(&record);
    }
    void RegisterTestMessages(MessageHandler& handler) override
    {
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<CloneProbe>(), kOnTransformChildrenChanged,
                                                    &ProbeHearsChildrenChanged, nullptr));
    }

    CloneProbe* AddProbe(Transform& transform, std::int32_t value, Object* target)
    {
        CloneProbe* probe = Produce<CloneProbe>();
        probe->m_Value = value;
        probe->m_Target = target;
        transform.GetGameObject().AddComponentInternal(probe);
        return probe;
    }
    CloneAsset* MakeAsset(const char* name, std::int32_t value)
    {
        CloneAsset* asset = Produce<CloneAsset>();
        asset->SetName(name);
        asset->m_Value = value;
        m_Assets.push_back(asset);
        return asset;
    }
    // Takes a cloned tree into the fixture's clean-up.
    Transform* Keep(Object* copy)
    {
        Transform* transform = nullptr;
        if (copy->IsDerivedFrom<GameObject>())
            transform = static_cast<GameObject*>(copy)->QueryComponent<Transform>();
        else
            transform = static_cast<Component*>(copy)->GetGameObject().QueryComponent<Transform>();
        m_Roots.push_back(transform);
        return transform;
    }
    static CloneProbe* ProbeOf(Transform& transform)
    {
        return transform.GetGameObject().QueryComponent<CloneProbe>();
    }

    // The copy mirrors the source node by node: names, local values, component classes in order,
    // probe values, and fathers and children in the same order.
    static void ExpectSameTree(Transform& source, Transform& copy)
    {
        ASSERT_NE(&source, &copy);
        EXPECT_STREQ(source.GetGameObject().GetName(), copy.GetGameObject().GetName());
        EXPECT_TRUE(Near(source.GetLocalPosition(), copy.GetLocalPosition()));
        EXPECT_TRUE(SameRotation(source.GetLocalRotation(), copy.GetLocalRotation()));
        EXPECT_TRUE(Near(source.GetLocalScale(), copy.GetLocalScale()));
        const GameObject& from = source.GetGameObject();
        const GameObject& to = copy.GetGameObject();
        ASSERT_EQ(from.GetComponentCount(), to.GetComponentCount());
        for (int i = 0; i < from.GetComponentCount(); ++i)
        {
            EXPECT_EQ(from.GetComponentPtrAtIndex(i)->GetTypeInfo(),
                      to.GetComponentPtrAtIndex(i)->GetTypeInfo());
            EXPECT_EQ(to.GetComponentPtrAtIndex(i)->GetGameObjectPtr(), &to);
        }
        if (CloneProbe* probe = ProbeOf(source))
        {
            EXPECT_EQ(probe->m_Value, ProbeOf(copy)->m_Value);
        }
        ASSERT_EQ(source.GetChildrenCount(), copy.GetChildrenCount());
        for (std::size_t i = 0; i < source.GetChildrenCount(); ++i)
        {
            EXPECT_EQ(copy.GetChild(i)->GetParent(), &copy);
            ExpectSameTree(*source.GetChild(i), *copy.GetChild(i));
        }
    }

    // A (probe 1) with children B (probe 2, child D with probe 4) and C (probe 3), and an unrelated
    // root E; every probe refers somewhere (inside the tree, outside it, or nowhere).
    void BuildScene()
    {
        m_Material = MakeAsset("Material", 7);
        m_A = MakeNode("A", nullptr, false, Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 1, 0), 30),
                       Vector3f(2, 2, 2));
        m_B =
            MakeNode("B", m_A, false, Vector3f(0, 1, 0), AxisAngle(Vector3f(1, 0, 0), 45), Vector3f(1, 3, 1));
        m_C = MakeNode("C", m_A, false, Vector3f(-1, 0, 0));
        m_D = MakeNode("D", m_B, false, Vector3f(0, 0, 5));
        m_E = MakeNode("E");
        AddProbe(*m_A, 1, &m_D->GetGameObject());
        AddProbe(*m_B, 2, m_Material);
        AddProbe(*m_C, 3, &m_E->GetGameObject());
        AddProbe(*m_D, 4, nullptr);
        m_A->EnsureTransformHierarchy();
        m_E->EnsureTransformHierarchy();
        Wakes().clear();
        ChildrenChanged().clear();
    }

    std::vector<Object*> m_Assets;
    CloneAsset* m_Material = nullptr;
    Transform* m_A = nullptr;
    Transform* m_B = nullptr;
    Transform* m_C = nullptr;
    Transform* m_D = nullptr;
    Transform* m_E = nullptr;
};

TEST_F(CloneObjectTest, GameObjectIsCopiedWithItsSubtreeAndReferencesInsideTheCopyGoToTheCopies)
{
    BuildScene();
    m_A->GetGameObject().SetHideFlags(5);
    Object* copy = CloneObject(m_A->GetGameObject());
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->IsDerivedFrom<GameObject>());
    Transform* root = Keep(copy);

    EXPECT_STREQ(copy->GetName(), "A(Clone)");
    EXPECT_STREQ(m_A->GetGameObject().GetName(), "A");
    EXPECT_EQ(root->GetParent(), nullptr);
    // Names below the root are the sources'; the rest of the tree mirrors them.
    static_cast<GameObject*>(copy)->SetName("A");
    ExpectSameTree(*m_A, *root);

    Transform* copyB = root->GetChild(0);
    Transform* copyD = copyB->GetChild(0);
    EXPECT_EQ(ProbeOf(*root)->m_Target, &copyD->GetGameObject()) << "inside the copied set";
    EXPECT_EQ(ProbeOf(*copyB)->m_Target, m_Material) << "an asset outside it";
    EXPECT_EQ(ProbeOf(*root->GetChild(1))->m_Target, &m_E->GetGameObject()) << "a scene object outside it";
    EXPECT_EQ(ProbeOf(*copyD)->m_Target, nullptr);

    // One block of exactly the copied tree, its own.
    const TransformAccess access = root->GetTransformAccess();
    ASSERT_NE(access.hierarchy, nullptr);
    EXPECT_NE(access.hierarchy, m_A->GetTransformAccess().hierarchy);
    EXPECT_EQ(access.hierarchy->capacity, 4u);
    EXPECT_EQ(access.hierarchy->deepChildCount[access.index], 4u);

    EXPECT_EQ(copy->GetHideFlags(), 0);
    EXPECT_EQ(ProbeOf(*root)->GetHideFlags(), 0);
    // Each probe copy woke once, with mode 4, after the name was set; the sources did not.
    ASSERT_EQ(Wakes().size(), 4u);
    for (const Wake& wake : Wakes())
        EXPECT_EQ(wake.mode, kInstantiateOrCreateFromCodeAwakeFromLoad);
    std::size_t renamed = 0;
    for (const Wake& wake : Wakes())
        renamed += wake.gameObject == "A(Clone)" ? 1 : 0;
    EXPECT_EQ(renamed, 1u);
}

TEST_F(CloneObjectTest, ComponentOnAChildCopiesThatGameObjectsSubtreeAsANewRoot)
{
    BuildScene();
    Object* copy = CloneObject(*ProbeOf(*m_B));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetTypeInfo(), TypeOf<CloneProbe>());
    Transform* root = Keep(copy);

    EXPECT_STREQ(static_cast<Component*>(copy)->GetGameObject().GetName(), "B(Clone)");
    EXPECT_EQ(root->GetParent(), nullptr);
    ASSERT_EQ(root->GetChildrenCount(), 1u);
    EXPECT_STREQ(root->GetChild(0)->GetGameObject().GetName(), "D");
    EXPECT_EQ(static_cast<CloneProbe*>(copy)->m_Value, 2);
    // A root now: its world values are the source's local ones.
    EXPECT_TRUE(Near(m_B->GetLocalPosition(), root->GetPosition()));
    EXPECT_TRUE(SameRotation(m_B->GetLocalRotation(), root->GetRotation()));
    EXPECT_TRUE(Near(m_B->GetLocalScale(), root->GetWorldScaleLossy()));
    // The source tree is untouched.
    EXPECT_EQ(m_A->GetChildrenCount(), 2u);
    EXPECT_EQ(m_B->GetParent(), m_A);
}

TEST_F(CloneObjectTest, AssetIsCopiedAloneAndEachCopyAddsTheSuffix)
{
    CloneAsset* asset = MakeAsset("Texture", 42);
    asset->SetHideFlags(3);
    Object* copy = CloneObject(*asset);
    ASSERT_NE(copy, nullptr);
    m_Assets.push_back(copy);
    EXPECT_NE(copy, asset);
    EXPECT_EQ(copy->GetTypeInfo(), TypeOf<CloneAsset>());
    EXPECT_STREQ(copy->GetName(), "Texture(Clone)");
    EXPECT_EQ(static_cast<CloneAsset*>(copy)->m_Value, 42);
    EXPECT_EQ(copy->GetHideFlags(), 0);
    EXPECT_LT(copy->GetInstanceID(), 0);

    Object* again = CloneObject(*copy);
    ASSERT_NE(again, nullptr);
    m_Assets.push_back(again);
    EXPECT_STREQ(again->GetName(), "Texture(Clone)(Clone)");
}

TEST_F(CloneObjectTest, TransformResultIsTheCopiedTransform)
{
    BuildScene();
    Object* copy = CloneObject(*m_C);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetTypeInfo(), TypeOf<Transform>());
    Transform* root = Keep(copy);
    EXPECT_EQ(root, copy);
    EXPECT_STREQ(root->GetGameObject().GetName(), "C(Clone)");
    EXPECT_EQ(ProbeOf(*root)->m_Target, &m_E->GetGameObject());
}

TEST_F(CloneObjectTest, InstantiateSetsWorldPositionAndRotationAndKeepsTheScale)
{
    BuildScene();
    const Vector3f position(10, -4, 2);
    const Quaternionf rotation = AxisAngle(Vector3f(0, 0, 1), 90);
    Object* copy = InstantiateObject(m_B->GetGameObject(), position, rotation);
    ASSERT_NE(copy, nullptr);
    Transform* root = Keep(copy);
    EXPECT_STREQ(copy->GetName(), "B(Clone)");
    EXPECT_TRUE(Near(position, root->GetPosition()));
    EXPECT_TRUE(SameRotation(rotation, root->GetRotation()));
    EXPECT_TRUE(Near(m_B->GetLocalScale(), root->GetLocalScale()));
    // The position was there before the copies woke.
    EXPECT_EQ(Wakes().size(), 2u);
}

// Cloning under a parent: the copy is the parent's last child and follows the parent's existing
// descendants in the block's depth-first chain, whether the parent is in another tree, in the
// source's own tree (whose block grows while the source sits in it), or the source itself.
TEST_F(CloneObjectTest, CopyUnderAParentIsItsLastChildAfterItsDescendants)
{
    enum ParentKind
    {
        kOtherTree,
        kSourcesFather,
        kSourceItself,
    };
    for (ParentKind kind : {kOtherTree, kSourcesFather, kSourceItself})
    {
        for (bool worldSpace : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "parent kind " << kind << " world space " << worldSpace);
            BuildScene();
            AddProbe(*m_E, 9, nullptr);
            Transform* parent = kind == kOtherTree ? m_E : kind == kSourcesFather ? m_A : m_B;
            const Vector3f worldPosition = m_B->GetPosition();
            const Quaternionf worldRotation = m_B->GetRotation();
            const Vector3f worldScale = m_B->GetWorldScaleLossy();
            const std::size_t childrenBefore = parent->GetChildrenCount();
            ChildrenChanged().clear();
            Wakes().clear();

            Object* copy = CloneObjectWithParent(m_B->GetGameObject(), *parent, worldSpace);
            ASSERT_NE(copy, nullptr);
            Transform* root = static_cast<GameObject*>(copy)->QueryComponent<Transform>();
            EXPECT_STREQ(copy->GetName(), "B(Clone)");
            EXPECT_EQ(root->GetParent(), parent);
            ASSERT_EQ(parent->GetChildrenCount(), childrenBefore + 1);
            EXPECT_EQ(parent->GetChild(childrenBefore), root);
            const TransformAccess access = root->GetTransformAccess();
            ASSERT_EQ(access.hierarchy, parent->GetTransformAccess().hierarchy);
            // The parent's block may have been compacted by growing: follow the chain by transform.
            const TransformHierarchy& h = *access.hierarchy;
            std::int32_t node = static_cast<std::int32_t>(parent->GetTransformAccess().index);
            const std::uint32_t parentCount = h.deepChildCount[node];
            for (std::uint32_t i = 1; i < parentCount - 2; ++i)
                node = h.nextIndices[node];
            EXPECT_EQ(h.nextIndices[node], static_cast<std::int32_t>(access.index))
                << "the copy follows the parent's earlier descendants";
            EXPECT_EQ(root->GetChildrenCount(), 1u);
            EXPECT_STREQ(root->GetChild(0)->GetGameObject().GetName(), "D");

            if (worldSpace)
            {
                EXPECT_TRUE(Near(worldPosition, root->GetPosition()));
                EXPECT_TRUE(SameRotation(worldRotation, root->GetRotation()));
                EXPECT_TRUE(Near(worldScale, root->GetWorldScaleLossy()));
            }
            else
            {
                EXPECT_TRUE(Near(m_B->GetLocalPosition(), root->GetLocalPosition()));
                EXPECT_TRUE(SameRotation(m_B->GetLocalRotation(), root->GetLocalRotation()));
                EXPECT_TRUE(Near(m_B->GetLocalScale(), root->GetLocalScale()));
            }
            // The source stays whole and correct even when its block moved.
            EXPECT_TRUE(Near(worldPosition, m_B->GetPosition()));
            ASSERT_EQ(m_B->GetChildrenCount(), kind == kSourceItself ? 2u : 1u);
            // The copies woke knowing their parent; the parent heard of its new child.
            for (const Wake& wake : Wakes())
            {
                EXPECT_TRUE(wake.gameObject != "B(Clone)" || wake.hadParent);
            }
            const std::string parentName = parent->GetGameObject().GetName();
            std::size_t heard = 0;
            for (const std::string& receiver : ChildrenChanged())
                heard += receiver == parentName ? 1 : 0;
            EXPECT_EQ(heard, 1u);
        }
    }
}

TEST_F(CloneObjectTest, ParentBeingDestroyedGivesARootAndAnError)
{
    BuildScene();
    AddProbe(*m_E, 0, nullptr);
    ChildrenChanged().clear();
    m_E->GetGameObject().WillDestroyGameObject();
    {
        LogCapture log;
        Object* copy = InstantiateObjectWithParent(m_C->GetGameObject(), *m_E, Vector3f(1, 1, 1),
                                                   Quaternionf::Identity());
        ASSERT_NE(copy, nullptr);
        Transform* root = Keep(copy);
        EXPECT_EQ(root->GetParent(), nullptr);
        EXPECT_TRUE(Near(Vector3f(1, 1, 1), root->GetPosition()));
        EXPECT_EQ(m_E->GetChildrenCount(), 0u);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message,
                  "Cannot instantiate objects with a parent which is being destroyed. New "
                  "object will be created without a parent.");
        EXPECT_EQ(entries[0].instanceID, m_E->GetGameObject().GetInstanceID());
    }
    {
        LogCapture log;
        Object* copy = CloneObjectWithParent(m_C->GetGameObject(), *m_E, true);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Keep(copy)->GetParent(), nullptr);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_TRUE(ChildrenChanged().empty());
}

// Cloning a tree of many nodes: every copy is in the table once, woken once, and the block chain
// of the copy visits the same names in the same order as the source's.
TEST_F(CloneObjectTest, WideAndDeepTreesKeepTheirDepthFirstOrder)
{
    Transform* root = MakeNode("n0");
    std::vector<Transform*> nodes = {root};
    for (int i = 1; i < 200; ++i)
    {
        Transform* father = nodes[static_cast<std::size_t>(i % 3 == 0 ? i - 1 : i / 2)];
        char name[16];
        std::snprintf(name, sizeof(name), "n%d", i);
        nodes.push_back(MakeNode(name, father, false, Vector3f(float(i), 0, 0)));
        AddProbe(*nodes.back(), i, &nodes[static_cast<std::size_t>(i / 4)]->GetGameObject());
    }
    root->EnsureTransformHierarchy();
    Wakes().clear();
    Object* copy = CloneObject(root->GetGameObject());
    ASSERT_NE(copy, nullptr);
    Transform* copyRoot = Keep(copy);
    static_cast<GameObject*>(copy)->SetName("n0");
    ExpectSameTree(*root, *copyRoot);
    EXPECT_EQ(Wakes().size(), 199u);

    const TransformAccess a = root->GetTransformAccess();
    const TransformAccess b = copyRoot->GetTransformAccess();
    std::int32_t x = static_cast<std::int32_t>(a.index);
    std::int32_t y = static_cast<std::int32_t>(b.index);
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_GE(y, 0);
        EXPECT_STREQ(a.hierarchy->transforms[x]->GetGameObject().GetName(),
                     b.hierarchy->transforms[y]->GetGameObject().GetName());
        x = a.hierarchy->nextIndices[x];
        y = b.hierarchy->nextIndices[y];
    }
    // References among the copies point into the copy: node i refers to the copy of node i / 4.
    for (std::size_t i = 1; i < copyRoot->GetChildrenCount(); ++i)
    {
        Transform* child = copyRoot->GetChild(i);
        Object* target = ProbeOf(*child)->m_Target;
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(static_cast<GameObject*>(target)->QueryComponent<Transform>()->IsChildOf(copyRoot));
    }
}
} // namespace
