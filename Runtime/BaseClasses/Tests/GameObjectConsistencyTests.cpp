// Repairing a loaded game object whose component list disagrees with its components: duplicate and
// missing entries, broken and foreign owner links, missing and surplus transforms, and a component
// its owner does not list. Lists are filled the way the readers leave them, without attaching.

#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/LoadedObjectAwakeQueue.h"

using namespace transformtest;

namespace
{
constexpr ClassID kRectTransformClassID = 224;
typedef std::vector<std::string> Names;

std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Records its wakes and deactivations as "owner awake mode" / "owner deactivate operation".
class Recorder : public Component
{
public:
    explicit Recorder(MemLabelIdentifier label) : Component(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    void AwakeFromLoad(int mode) override { Heard().push_back(Who() + " awake " + std::to_string(mode)); }
    void Deactivate(int operation) override
    {
        Heard().push_back(Who() + " deactivate " + std::to_string(operation));
    }
    std::string Who() const { return IsAttached() ? GetGameObject().GetName() : "detached"; }
};

// Answers with the RectTransform record, so the transform rules treat it as that class.
class RectStandIn : public Transform
{
public:
    explicit RectStandIn(MemLabelIdentifier label) : Transform(label) {}
    const TypeInfo* GetTypeInfo() const override { return FindTypeByClassID(kRectTransformClassID); }
};

class GameObjectConsistencyTest : public TransformTest
{
protected:
    void RegisterTestClasses() override { Register<Recorder>("Recorder", 9330); }
    void SetUp() override
    {
        TransformTest::SetUp();
        Heard().clear();
        const TypeInfo* rect = FindTypeByClassID(kRectTransformClassID);
        ASSERT_NE(rect, nullptr);
        m_SavedFactory = rect->factory;
        m_SavedSize = rect->size;
        ASSERT_TRUE(AttachCoreClassFactory(kRectTransformClassID, &ProduceClassObject<RectStandIn>,
                                           sizeof(RectStandIn)));
    }
    void TearDown() override
    {
        // Game objects first, with their listed components; then the components nobody lists.
        for (bool gameObjects : {true, false})
        {
            for (InstanceID id : m_Loose)
            {
                Object* object = InstanceIDToObject(id, false);
                if (object == nullptr || object->IsDerivedFrom(TypeOf<GameObject>()) != gameObjects)
                    continue;
                object->SetIsPersistent(false);
                if (gameObjects)
                    DeleteGameObjectUnlocked(*static_cast<GameObject*>(object));
                else
                    DeleteObject(object);
            }
        }
        m_Loose.clear();
        TransformTest::TearDown();
        AttachCoreClassFactory(kRectTransformClassID, m_SavedFactory, m_SavedSize);
    }

    // A game object as the reader leaves it: fields set, nothing attached or woken.
    GameObject* Loaded(const char* name, bool active = true)
    {
        GameObject* go = Produce<GameObject>();
        go->Reset();
        go->SetName(name);
        go->SetActive(false);
        if (active)
            go->SetIsActiveInSubtree(true);
        m_Loose.push_back(go->GetInstanceID());
        return go;
    }
    template <class T>
    T* Loose()
    {
        T* made = Produce<T>();
        m_Loose.push_back(made->GetInstanceID());
        return made;
    }
    Transform* LooseTransform(ClassID classID, const Vector3f& position = Vector3f(0, 0, 0))
    {
        auto* t = static_cast<Transform*>(
            ProduceObject(FindTypeByClassID(classID), 0, kMemBaseObject, kCreateObjectDefault));
        t->Reset();
        t->SetLocalPositionRotationScale(position, Quaternionf::Identity(), Vector3f(1, 1, 1));
        m_Loose.push_back(t->GetInstanceID());
        return t;
    }
    // An entry naming the component without making this game object its owner.
    static void ListOnly(GameObject& go, Component* component)
    {
        go.GetComponentContainer().push_back(ComponentPair::FromComponent(component));
    }

    static Names Errors(const LogCapture& capture)
    {
        Names errors;
        for (const LogCapture::Entry& entry : capture.Entries())
        {
            if (entry.mode == kLogModeError)
                errors.push_back(entry.message + " @" + std::to_string(entry.instanceID));
        }
        return errors;
    }
    static std::string At(const std::string& message, const Object& object)
    {
        return message + " @" + std::to_string(object.GetInstanceID());
    }
    static std::vector<Object*> Components(const GameObject& go)
    {
        std::vector<Object*> list;
        for (const ComponentPair& pair : go.GetComponentContainer())
            list.push_back(pair.component);
        return list;
    }

    std::vector<InstanceID> m_Loose;
    ObjectFactoryFunction m_SavedFactory = nullptr;
    std::int32_t m_SavedSize = -1;
};

const char kNoTransform[] = "Transform component could not be found on game object. Adding one!";
const char kMerged[] = "GameObject has multiple Transform components! Merged into single one.";
const char kPrefab[] =
    "Prefab has multiple Transform components! Removing them automatically would not be safe.";

TEST_F(GameObjectConsistencyTest, DuplicateAndMissingEntriesLeaveTheListInOrder)
{
    GameObject* go = Loaded("Crate");
    Transform* t = LooseTransform(4);
    auto* a = Loose<Recorder>();
    auto* b = Loose<TransformListener>();
    go->AppendComponentEntry(t);
    go->AppendComponentEntry(a);
    ListOnly(*go, a);
    ListOnly(*go, nullptr);
    ListOnly(*go, nullptr);
    go->AppendComponentEntry(b);
    go->GetComponentContainer()[5].typeIndex = 0xFFFFu; // a stale cached index is recomputed

    LogCapture capture;
    go->CheckConsistency();
    EXPECT_EQ(Components(*go), (std::vector<Object*>{t, a, b}));
    EXPECT_EQ(go->GetComponentContainer()[2].typeIndex, TypeOf<TransformListener>()->typeIndex);
    EXPECT_EQ(
        Errors(capture),
        (Names{At("Object GameObject (named 'Crate') has multiple entries of the same Recorder component. "
                  "Removing it!",
                  *go),
               At("Object GameObject (named 'Crate') has multiple entries of the same <missing> component. "
                  "Removing it!",
                  *go),
               At("Component could not be loaded when loading game object. Cleaning up!", *go)}));
}

TEST_F(GameObjectConsistencyTest, AListOfMissingComponentsEndsWithANewTransformOnly)
{
    GameObject* go = Loaded("Empty");
    ListOnly(*go, nullptr);
    LogCapture capture;
    go->CheckConsistency();
    ASSERT_EQ(go->GetComponentCount(), 1);
    Component* added = go->GetComponentPtrAtIndex(0);
    EXPECT_EQ(added->GetTypeInfo(), TypeOf<Transform>());
    EXPECT_EQ(added->GetGameObjectPtr(), go);
    EXPECT_EQ(Errors(capture),
              (Names{At("Component could not be loaded when loading game object. Cleaning up!", *go),
                     At(kNoTransform, *go)}));
}

TEST_F(GameObjectConsistencyTest, OwnersAreClaimedWhenMissingAndForeignComponentsAreDroppedAndHidden)
{
    GameObject* go = Loaded("Mine");
    GameObject* other = Loaded("Theirs");
    Transform* foreignTransform = LooseTransform(4);
    auto* foreign = Loose<Recorder>();
    auto* unowned = Loose<TransformListener>();
    other->AppendComponentEntry(foreignTransform);
    other->AppendComponentEntry(foreign);
    ListOnly(*go, foreignTransform);
    ListOnly(*go, unowned);
    ListOnly(*go, foreign);

    LogCapture capture;
    go->CheckConsistency();
    EXPECT_EQ(unowned->GetGameObjectPtr(), go);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentPtrAtIndex(0)->GetTypeInfo(), TypeOf<Transform>()) << "a new transform";
    EXPECT_NE(go->GetComponentPtrAtIndex(0), foreignTransform);
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), unowned);
    for (Component* c : {static_cast<Component*>(foreignTransform), static_cast<Component*>(foreign)})
    {
        EXPECT_EQ(c->GetHideFlags(), 0x3D);
        EXPECT_EQ(c->GetGameObjectPtr(), other) << "left with its other owner";
    }
    EXPECT_EQ(Components(*other), (std::vector<Object*>{foreignTransform, foreign}));
    EXPECT_EQ(Errors(capture),
              (Names{At("Failed to load component (Transform)! Removing it!", *go),
                     At("Component (TransformListener) has a broken GameObject reference. Fixing!", *go),
                     At("Failed to load component (Recorder)! Removing it!", *go), At(kNoTransform, *go)}));
}

struct TransformCase
{
    const char* label;
    std::vector<ClassID> classes; // transform classes in list order, then a Recorder
    bool persistent;
    std::size_t survivor; // which of them ends in entry 0
    Vector3f survivorPosition;
    std::size_t transformsLeft;
    const char* message;
};

TEST_F(GameObjectConsistencyTest, SurplusTransformsAreMergedIntoOneOrReportedOnPersistentObjects)
{
    const TransformCase cases[] = {
        {"two plain transforms", {4, 4}, false, 0, Vector3f(1, 0, 0), 1, kMerged},
        {"transform before rect", {4, 224}, false, 1, Vector3f(1, 0, 0), 1, kMerged},
        {"rect before transform", {224, 4}, false, 0, Vector3f(2, 0, 0), 1, kMerged},
        {"transform, rect, transform", {4, 224, 4}, false, 1, Vector3f(1, 0, 0), 1, kMerged},
        {"one transform", {4}, false, 0, Vector3f(1, 0, 0), 1, nullptr},
        {"persistent, two", {4, 224}, true, 0, Vector3f(1, 0, 0), 2, kPrefab},
        {"persistent, one", {224}, true, 0, Vector3f(1, 0, 0), 1, nullptr},
    };
    for (const TransformCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        GameObject* go = Loaded(c.label, false);
        go->SetIsPersistent(c.persistent);
        auto* recorder = Loose<Recorder>();
        go->AppendComponentEntry(recorder);
        std::vector<Transform*> transforms;
        std::vector<InstanceID> ids;
        for (std::size_t i = 0; i < c.classes.size(); ++i)
        {
            transforms.push_back(LooseTransform(c.classes[i], Vector3f(float(i + 1), 0, 0)));
            ids.push_back(transforms.back()->GetInstanceID());
            go->AppendComponentEntry(transforms.back());
        }
        // A child hangs under the last transform; it must end under the survivor.
        Transform* child = LooseTransform(4);
        GameObject* childGO = Loaded("child", false);
        childGO->AppendComponentEntry(child);
        TransformTestAccess::Link(*child, *transforms.back());

        const std::vector<Object*> before = Components(*go);
        LogCapture capture;
        go->CheckConsistency();
        Transform* survivor = transforms[c.survivor];
        if (c.transformsLeft == 1)
        {
            EXPECT_EQ(go->GetComponentPtrAtIndex(0), survivor);
            EXPECT_EQ(go->GetComponentIndex(recorder), 1);
        }
        else
        {
            EXPECT_EQ(Components(*go), before) << "nothing merged or moved";
        }
        EXPECT_TRUE(Near(c.survivorPosition, survivor->GetLocalPosition(), 0));
        EXPECT_EQ(CountDerivedComponents(*go, TypeOf<Transform>()), int(c.transformsLeft));
        if (c.transformsLeft == 1)
        {
            EXPECT_EQ(child->GetParent(), survivor);
            for (std::size_t i = 0; i < ids.size(); ++i)
            {
                if (i != c.survivor)
                {
                    EXPECT_EQ(InstanceIDToObject(ids[i], false), nullptr) << "merged away and freed";
                }
            }
        }
        const Names expected = c.message != nullptr ? Names{At(c.message, *go)} : Names{};
        EXPECT_EQ(Errors(capture), expected);
        // Unlinked again, so deleting the objects meets no links between them.
        TransformTestAccess::SetFatherOnly(*child, nullptr);
        for (InstanceID id : ids)
        {
            if (auto* t = static_cast<Transform*>(InstanceIDToObject(id, false)))
                TransformTestAccess::Children(*t).clear();
        }
    }
}

TEST_F(GameObjectConsistencyTest, AMergeUnderAnActiveRootDeactivatesItAndActivatesItAgain)
{
    for (bool active : {true, false})
    {
        SCOPED_TRACE(active ? "active root" : "inactive root");
        Heard().clear();
        Transform* root = MakeNode(active ? "RootOn" : "RootOff");
        GameObject& rootGO = root->GetGameObject();
        rootGO.AddComponentInternal(Produce<Recorder>());
        GameObject* go = Loaded("Twice", true);
        Transform* first = LooseTransform(4);
        Transform* second = LooseTransform(4);
        go->AppendComponentEntry(first);
        go->AppendComponentEntry(second);
        TransformTestAccess::Link(*first, *root);
        TransformTestAccess::Link(*second, *root);
        rootGO.SetActive(active);
        root->EnsureTransformHierarchy();
        Heard().clear();

        LogCapture capture;
        go->CheckConsistency();
        EXPECT_EQ(Errors(capture), Names{At(kMerged, *go)});
        const std::string name = rootGO.GetName();
        const Names expected = active ? Names{name + " deactivate 0", name + " awake 8"} : Names{};
        EXPECT_EQ(Heard(), expected);
        EXPECT_EQ(go->GetComponentCount(), 1);
        EXPECT_EQ(root->GetChildrenCount(), 1u);
        EXPECT_EQ(root->GetChild(0), first);
        EXPECT_TRUE(rootGO.IsActiveInHierarchy() == active);
        TransformTestAccess::Children(*root).clear();
        TransformTestAccess::SetFatherOnly(*first, nullptr);
    }
}

TEST_F(GameObjectConsistencyTest, AComponentItsOwnerDoesNotListIsAppendedAndWokenByTheOwnersState)
{
    for (bool active : {true, false})
    {
        SCOPED_TRACE(active ? "active owner" : "inactive owner");
        Heard().clear();
        GameObject* go = Loaded(active ? "On" : "Off", false);
        Transform* t = LooseTransform(4);
        go->AppendComponentEntry(t);
        go->SetActive(active);
        auto* lost = Loose<Recorder>();
        auto* stray = Loose<Recorder>();
        // Only the owner link: the list does not hold it.
        go->AppendComponentEntry(lost);
        go->GetComponentContainer().erase(go->GetComponentContainer().begin() + 1);

        LogCapture capture;
        stray->CheckConsistency(); // detached: nothing to repair
        t->CheckConsistency();     // listed: nothing to repair
        lost->CheckConsistency();
        EXPECT_EQ(Components(*go), (std::vector<Object*>{t, lost}));
        EXPECT_EQ(Heard(), Names{go->GetName() + std::string(active ? " awake 8" : " awake 0")});
        EXPECT_EQ(
            Errors(capture),
            Names{At("CheckConsistency: GameObject does not reference component Recorder. Fixing.", *go)});
        lost->CheckConsistency();
        EXPECT_EQ(go->GetComponentCount(), 2) << "a second run finds nothing";
    }
}
} // namespace

namespace
{
// Loaded objects go through the awake queue with its consistency mode, the way a caller that asks
// for repair wakes them: every broken link is mended and reported, and the woken tree is sound.
TEST_F(GameObjectConsistencyTest, TheAwakeQueueRepairsABrokenLoadedTreeBeforeWakingIt)
{
    auto loadedNode = [&](const char* name)
    {
        GameObject* go = Produce<GameObject>();
        go->Reset();
        go->SetName(name);
        go->SetIsActiveInSubtree(true);
        Transform* t = Produce<Transform>();
        t->Reset();
        go->AppendComponentEntry(t);
        return t;
    };
    Transform* root = loadedNode("Root");
    Transform* child = loadedNode("Child");
    Transform* otherRoot = loadedNode("OtherRoot");
    Transform* stray = loadedNode("Stray");
    m_Roots.push_back(root);
    m_Roots.push_back(otherRoot);
    TransformTestAccess::Link(*stray, *otherRoot);
    TransformTestAccess::SetFatherOnly(*child, root);
    // The root lists a missing child, the child twice and a child of another father.
    TransformTestAccess::Children(*root).push_back(nullptr);
    TransformTestAccess::Children(*root).push_back(child);
    TransformTestAccess::Children(*root).push_back(child);
    TransformTestAccess::Children(*root).push_back(stray);
    GameObject& childGO = child->GetGameObject();
    ListOnly(childGO, nullptr);
    auto* unlisted = Produce<Recorder>();
    childGO.AppendComponentEntry(unlisted);
    childGO.GetComponentContainer().pop_back();

    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    for (Transform* t : {root, child, otherRoot, stray})
    {
        queue.Add(&t->GetGameObject());
        queue.Add(t);
    }
    queue.Add(unlisted);
    LogCapture capture;
    queue.AwakeFromLoad(kDidLoadFromDisk, true);

    EXPECT_EQ(Components(childGO), (std::vector<Object*>{child, unlisted}));
    ASSERT_EQ(root->GetChildrenCount(), 1u);
    EXPECT_EQ(root->GetChild(0), child);
    EXPECT_EQ(stray->GetParent(), otherRoot);
    EXPECT_EQ(childGO.GetParentGameObject(), &root->GetGameObject());
    EXPECT_TRUE(childGO.IsActiveInHierarchy());
    // Attaching wakes it by its owner's state; the queue then wakes it as loaded.
    EXPECT_EQ(Heard(), (Names{"Child awake 8", "Child awake 3"}));
    Names errors = Errors(capture);
    std::sort(errors.begin(), errors.end());
    Names expected = {
        At("Component could not be loaded when loading game object. Cleaning up!", childGO),
        At("CheckConsistency: Transform child can't be loaded", *root),
        At("CheckConsistency: Transform child has another parent", *stray),
        At("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
           "links from parent",
           *child),
        At("CheckConsistency: GameObject does not reference component Recorder. Fixing.", childGO)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(errors, expected);
}
} // namespace
