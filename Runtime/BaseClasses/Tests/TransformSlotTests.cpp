// The transform slot: replacing a game object's transform by one of another class, merging
// transforms, and reducing several transform-derived components to one in entry 0. The UI
// rectangle class is stood in for by a test transform produced for its class record.

#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"
#include "Runtime/BaseClasses/TransformSlot.h"
#include "Runtime/BaseClasses/TransformSlotOperations.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/BaseClasses/SceneRootList.h"

using namespace transformtest;

namespace
{
constexpr ClassID kRectTransformClassID = 224;

int& ReplacedCalls()
{
    static int calls = 0;
    return calls;
}

// Answers with the RectTransform record, so the slot rules treat it as that class.
class StandInRectTransform : public Transform
{
public:
    explicit StandInRectTransform(MemLabelIdentifier label) : Transform(label) {}
    const TypeInfo* GetTypeInfo() const override { return FindTypeByClassID(kRectTransformClassID); }
    void DidReplaceTransform() override { ++ReplacedCalls(); }
};

// A transform class of its own, derived from Transform.
class OtherTransform : public Transform
{
public:
    explicit OtherTransform(MemLabelIdentifier label) : Transform(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;
};

class TransformSlotTest : public TransformTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationRecord record;
        record.base = TypeOf<Transform>();
        record.factory = &ProduceClassObject<OtherTransform>;
        record.name = "OtherTransform";
        record.classID = 9320;
        record.size = sizeof(OtherTransform);
        record.storage = &OtherTransform::s_Type;
        GetTypeRegistry()->RegisterClass(&record);
    }
    void SetUp() override
    {
        TransformTest::SetUp();
        ReplacedCalls() = 0;
        const TypeInfo* rect = FindTypeByClassID(kRectTransformClassID);
        ASSERT_NE(nullptr, rect);
        m_SavedFactory = rect->factory;
        m_SavedSize = rect->size;
        ASSERT_TRUE(AttachCoreClassFactory(kRectTransformClassID, &ProduceClassObject<StandInRectTransform>,
                                           sizeof(StandInRectTransform)));
    }
    void TearDown() override
    {
        TransformTest::TearDown();
        // The record outlives the registry's clean-up; its own factory goes back for later suites.
        AttachCoreClassFactory(kRectTransformClassID, m_SavedFactory, m_SavedSize);
    }

    static Transform* Make(ClassID classID)
    {
        auto* t = static_cast<Transform*>(
            ProduceObject(FindTypeByClassID(classID), 0, kMemBaseObject, kCreateObjectDefault));
        t->Reset();
        return t;
    }

    ObjectFactoryFunction m_SavedFactory = nullptr;
    std::int32_t m_SavedSize = -1;
};

std::vector<Transform*> Children(Transform& t)
{
    std::vector<Transform*> children;
    for (std::size_t i = 0; i < t.GetChildrenCount(); ++i)
        children.push_back(t.GetChild(i));
    return children;
}
} // namespace

TEST_F(TransformSlotTest, AReplacementTakesTheFathersSlotTheChildrenTheNodeAndEntryZero)
{
    Transform* r = MakeNode("r");
    Transform* a = MakeNode("a", r);
    Transform* old = MakeNode("old", r, false, Vector3f(1, 2, 3));
    Transform* c1 = MakeNode("c1", old);
    Transform* c2 = MakeNode("c2", old);
    r->EnsureTransformHierarchy();
    old->SetLocalScale(Vector3f(2, 2, 2));
    const TransformAccess access = old->GetTransformAccess();
    GameObject& go = old->GetGameObject();
    const InstanceID oldID = old->GetInstanceID();

    Transform* replacement = Make(kRectTransformClassID);
    ASSERT_TRUE(ReplaceTransformComponent(go, *replacement));
    EXPECT_EQ(nullptr, InstanceIDToObject(oldID, false)) << "deleted at once";
    EXPECT_EQ(replacement, go.GetComponentPtrAtIndex(0));
    EXPECT_EQ(go.GetComponentContainer()[0].typeIndex, replacement->GetTypeInfo()->typeIndex);
    EXPECT_EQ(&go, replacement->GetGameObjectPtr());
    EXPECT_EQ((std::vector<Transform*>{a, replacement}), Children(*r));
    EXPECT_EQ(r, replacement->GetParent());
    EXPECT_EQ((std::vector<Transform*>{c1, c2}), Children(*replacement));
    EXPECT_EQ(replacement, c1->GetParent());
    EXPECT_EQ(replacement, c2->GetParent());
    EXPECT_TRUE(replacement->GetTransformAccess() == access);
    EXPECT_EQ(replacement, access.hierarchy->transforms[access.index]);
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), replacement->GetLocalPosition(), 0));
    EXPECT_TRUE(Near(Vector3f(2, 2, 2), replacement->GetLocalScale(), 0));
    EXPECT_EQ(1, ReplacedCalls());
    c1->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(Near(Vector3f(3, 2, 3), c1->GetPosition())) << "world values come through the new node";
}

TEST_F(TransformSlotTest, ReplacingARootKeepsTheScenesRootCount)
{
    Transform* root = MakeNode("root");
    Transform* other = MakeNode("other");
    SceneRootList scene;
    scene.AddRootTransform(*root);
    scene.AddRootTransform(*other);
    root->EnsureTransformHierarchy();
    GameObject& go = root->GetGameObject();
    Transform* replacement = Make(9320);
    ForgetRoot(root);
    ASSERT_TRUE(ReplaceTransformComponent(go, *replacement));
    m_Roots.push_back(replacement);
    EXPECT_EQ(2u, scene.GetRootCount());
    EXPECT_TRUE(replacement->IsInSceneRootList());
    EXPECT_EQ(&scene, replacement->GetScene());
    EXPECT_EQ(0u, replacement->GetTransformAccess().index);

    // Refusals change nothing.
    LogCapture log;
    Transform* attached = MakeNode("attached");
    EXPECT_FALSE(ReplaceTransformComponent(go, *attached));
    GameObject* bare = Produce<GameObject>();
    Transform* spare = Make(9320);
    EXPECT_FALSE(ReplaceTransformComponent(*bare, *spare));
    EXPECT_EQ(2u, log.Entries().size());
    EXPECT_EQ(replacement, go.GetComponentPtrAtIndex(0));
    DeleteObject(spare);
    DeleteGameObjectUnlocked(*bare);
}

TEST_F(TransformSlotTest, ALaterRectangleReplacesTheTransformWithItsPlaceAndLocalValues)
{
    Transform* r = MakeNode("r");
    Transform* t =
        MakeNode("t", r, false, Vector3f(5, 6, 7), AxisAngle(Vector3f(0, 1, 0), 30), Vector3f(1, 2, 3));
    Transform* child = MakeNode("child", t);
    r->EnsureTransformHierarchy();
    GameObject& go = t->GetGameObject();
    Transform* rect = Make(kRectTransformClassID);
    go.AddComponentInternal(rect);
    const InstanceID oldID = t->GetInstanceID();

    EXPECT_FALSE(EnsureUniqueTransform(go, false, true));
    EXPECT_EQ(nullptr, InstanceIDToObject(oldID, false));
    ASSERT_EQ(1, go.GetComponentCount());
    EXPECT_EQ(rect, go.GetComponentPtrAtIndex(0));
    EXPECT_EQ(r, rect->GetParent());
    EXPECT_EQ((std::vector<Transform*>{rect}), Children(*r));
    EXPECT_EQ((std::vector<Transform*>{child}), Children(*rect));
    EXPECT_EQ(rect, child->GetParent());
    EXPECT_TRUE(Near(Vector3f(5, 6, 7), rect->GetLocalPosition(), 0));
    EXPECT_TRUE(SameRotation(AxisAngle(Vector3f(0, 1, 0), 30), rect->GetLocalRotation()));
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), rect->GetLocalScale(), 0));
    EXPECT_EQ(1, ReplacedCalls()) << "told to take its anchored position from the new local values";
    EXPECT_EQ(r->GetTransformAccess().hierarchy, child->GetTransformAccess().hierarchy);
    EXPECT_EQ(3u, r->GetHierarchyCount()) << "one block for the merged tree";
}

TEST_F(TransformSlotTest, SeveralTransformsAreReducedToOneInEntryZero)
{
    struct Case
    {
        const char* name;
        std::vector<int> components; // 0 a bystander, 4 Transform, 224 the rectangle, 9320 the other class
        bool laterClassWins;
        int survivorPosition; // which listed component survives
        bool copiesLocal;
        bool result;
    } cases[] = {
        {"rectangle first keeps its class", {224, 4}, false, 0, true, false},
        {"later class wins", {224, 4}, true, 1, true, false},
        {"same class: the later one goes", {4, 4}, false, 0, false, false},
        {"another class replaces", {4, 9320, 4}, false, 1, true, false},
        {"one transform at index 2", {0, 0, 4}, false, 2, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = Produce<GameObject>();
        go->SetName(c.name);
        std::vector<Component*> made;
        for (std::size_t i = 0; i < c.components.size(); ++i)
        {
            Component* component = c.components[i] == 0
                                       ? static_cast<Component*>(Produce<TransformBystander>())
                                       : Make(c.components[i]);
            if (c.components[i] != 0)
                static_cast<Transform*>(component)->SetLocalPosition(Vector3f(float(i + 1), 0, 0));
            made.push_back(component);
            go->AddComponentInternal(component);
        }
        EXPECT_EQ(c.result, EnsureUniqueTransform(*go, c.laterClassWins, true));
        Component* survivor = made[c.survivorPosition];
        EXPECT_EQ(survivor, go->GetComponentPtrAtIndex(0));
        int transforms = 0;
        for (int i = 0; i < go->GetComponentCount(); ++i)
            transforms += go->GetComponentPtrAtIndex(i)->IsDerivedFrom<Transform>();
        EXPECT_EQ(1, transforms);
        const float expectedX =
            c.copiesLocal ? float(c.survivorPosition == 0 ? 2 : 1) : float(c.survivorPosition + 1);
        EXPECT_EQ(expectedX, static_cast<Transform*>(survivor)->GetLocalPosition().x);
        m_Roots.push_back(static_cast<Transform*>(survivor));
    }
}

TEST_F(TransformSlotTest, AMissingTransformIsAddedAndPersistentGameObjectsAreLeftAlone)
{
    GameObject* go = Produce<GameObject>();
    go->AddComponentInternal(Produce<TransformBystander>());
    LogCapture log;
    EXPECT_FALSE(EnsureUniqueTransform(*go, false, true));
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("Transform component could not be found on game object. Adding one!", log.Entries()[0].message);
    EXPECT_EQ(go->GetInstanceID(), log.Entries()[0].instanceID);
    Component* added = go->GetComponentPtrAtIndex(0);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(TypeOf<Transform>(), added->GetTypeInfo());
    m_Roots.push_back(static_cast<Transform*>(added));

    GameObject* persistent = Produce<GameObject>();
    Transform* first = Make(4);
    Transform* second = Make(4);
    persistent->AddComponentInternal(first);
    persistent->AddComponentInternal(second);
    persistent->SetIsPersistent(true);
    EXPECT_FALSE(EnsureUniqueTransform(*persistent, false, false));
    EXPECT_EQ(2, persistent->GetComponentCount());
    persistent->SetIsPersistent(false);
    EXPECT_FALSE(EnsureUniqueTransform(*persistent, false, false));
    EXPECT_EQ(1, persistent->GetComponentCount());
    m_Roots.push_back(first);
}

TEST_F(TransformSlotTest, TheRootOfTheMergedTreeIsInactiveDuringTheMergeAndActiveAfterIt)
{
    Transform* r = MakeNode("r");
    Transform* t = MakeNode("t", r);
    r->EnsureTransformHierarchy();
    r->GetGameObject().SetIsActiveInSubtree(true);
    r->GetGameObject().ActivateAwakeRecursively();
    ASSERT_TRUE(t->GetGameObject().IsActiveInHierarchy());
    GameObject& go = t->GetGameObject();
    go.AddComponentInternal(Make(9320));
    EXPECT_FALSE(EnsureUniqueTransform(go, false, true));
    EXPECT_TRUE(r->GetGameObject().IsActiveInHierarchy());
    EXPECT_TRUE(go.IsActiveInHierarchy());
    EXPECT_EQ(r, static_cast<Transform*>(go.GetComponentPtrAtIndex(0))->GetParent());
}

TEST_F(TransformSlotTest, TheTransformClassInstallsTheSlotOperationsThatAddingAndDestroyingUse)
{
    const TransformSlotOperations* operations = GetTransformSlotOperations();
    ASSERT_NE(nullptr, operations);
    Transform* r = MakeNode("r");
    Transform* a = MakeNode("a", r);
    Transform* b = MakeNode("b", r);
    r->EnsureTransformHierarchy();

    LogCapture log;
    Component* bystander = Produce<TransformBystander>();
    EXPECT_FALSE(operations->replaceTransformComponent(a->GetGameObject(), *bystander));
    EXPECT_EQ(1u, log.Entries().size());
    DeleteObject(bystander);

    Transform* replacement = Make(9320);
    ASSERT_TRUE(operations->replaceTransformComponent(b->GetGameObject(), *replacement));
    EXPECT_EQ(replacement, r->GetChild(1));

    operations->detachForDestruction(*a);
    EXPECT_EQ(1u, r->GetChildrenCount());
    EXPECT_EQ(2u, r->GetHierarchyCount());
    DeleteGameObjectUnlocked(a->GetGameObject());
}
