#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/PersistentObjectBridge.h"
#include "Runtime/BaseClasses/Tests/ComponentLifecycleTestFixture.h"

using namespace lifecycletest;

namespace
{
typedef std::vector<std::string> Names;

class DestroyObjectTest : public ComponentLifecycleTest
{
protected:
    void TearDown() override
    {
        SetObjectDestroyedHook(nullptr);
        for (InstanceID id : m_Roots)
        {
            if (Object* object = InstanceIDToObject(id, false))
                DeleteGameObjectHierarchyUnlocked(*static_cast<GameObject*>(object));
        }
        ComponentLifecycleTest::TearDown();
    }

    GameObject* Root(GameObject* go)
    {
        m_Roots.push_back(go->GetInstanceID());
        return go;
    }

    static bool Alive(InstanceID id) { return InstanceIDToObject(id, false) != nullptr; }

    std::vector<InstanceID> m_Roots;
};

TEST_F(DestroyObjectTest, RefusedDestructionsLogTheirRuleAndChangeNothing)
{
    struct RefusalCase
    {
        const char* label;
        // Builds the situation; returns the object to destroy and the object the message names.
        std::function<std::pair<Object*, Object*>(GameObject&)> prepare;
        bool skipDependencyCheck;
        const char* expected;
    };
    const RefusalCase cases[] = {
        {"component under DisallowFlags",
         [](GameObject& go)
         {
             SetDisallowFlags(kDisallowImmediateDestruction);
             Component* body = AddComponent(go, "Rigidbody", nullptr);
             return std::make_pair<Object*, Object*>(body, body);
         },
         false,
         "Destroying components immediately is not permitted during physics trigger/contact, animation event "
         "callbacks or OnValidate. You must use Destroy instead."},
        {"game object under DisallowFlags",
         [](GameObject& go)
         {
             SetDisallowFlags(kDisallowImmediateDestruction);
             return std::make_pair<Object*, Object*>(&go, &go);
         },
         false,
         "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation "
         "event "
         "callbacks or OnValidate. You must use Destroy instead."},
        {"transform, checked",
         [](GameObject& go) {
             return std::make_pair<Object*, Object*>(go.GetComponentPtrAtIndex(0),
                                                     go.GetComponentPtrAtIndex(0));
         },
         false,
         "Can't destroy Transform component of 'go'. If you want to destroy the game object, please call "
         "'Destroy' "
         "on the game object instead. Destroying the transform component is not allowed."},
        {"transform, unchecked",
         [](GameObject& go) {
             return std::make_pair<Object*, Object*>(go.GetComponentPtrAtIndex(0),
                                                     go.GetComponentPtrAtIndex(0));
         },
         true,
         "Can't destroy Transform component of 'go'. If you want to destroy the game object, please call "
         "'Destroy' "
         "on the game object instead. Destroying the Transform component is not allowed."},
        {"required by a sibling",
         [](GameObject& go)
         {
             AddComponent(go, "HingeJoint", nullptr);
             AddComponent(go, "FlareLayer", nullptr);
             Component* body = go.GetComponentPtrAtIndex(1);
             return std::make_pair<Object*, Object*>(body, body);
         },
         false, "Can't remove Rigidbody because HingeJoint depends on it"},
        {"game object being destroyed",
         [](GameObject& go)
         {
             go.WillDestroyGameObject();
             return std::make_pair<Object*, Object*>(&go, nullptr);
         },
         false,
         "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
         "OnDestroy."},
        {"component of a game object being destroyed",
         [](GameObject& go)
         {
             Component* body = AddComponent(go, "Rigidbody", nullptr);
             go.WillDestroyGameObject();
             return std::make_pair<Object*, Object*>(body, nullptr);
         },
         false,
         "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
         "OnDestroy."},
    };
    for (const RefusalCase& c : cases)
    {
        GameObject* go = Root(MakeNode("go"));
        const std::pair<Object*, Object*> target = c.prepare(*go);
        const Names before = ComponentNames(*go);
        const std::size_t live = GetInstanceIdMap()->GetLiveCount();
        Events().clear();
        LogCapture capture;
        DestroyObjectChecked(target.first, c.skipDependencyCheck);
        SetDisallowFlags(0);
        EXPECT_EQ(Errors(capture), Names({At(c.expected, target.second)})) << c.label;
        EXPECT_EQ(ComponentNames(*go), before) << c.label;
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), live) << c.label;
        EXPECT_TRUE(Events().empty()) << c.label << ": " << Events().front();
    }
}

TEST_F(DestroyObjectTest, AssetBundlesAndProtectedObjectsAreRefusedOthersDeletedAtOnce)
{
    Object* bundle = ProduceObject(GetCoreClassType(142), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(bundle, nullptr);
    {
        LogCapture capture;
        DestroyObjectChecked(bundle, false);
        EXPECT_EQ(Errors(capture), Names({At("Destroying AssetBundle directly is not permitted.\nUse "
                                             "AssetBundle.UnloadBundle to destroy an AssetBundle.",
                                             bundle)}));
        EXPECT_TRUE(Alive(bundle->GetInstanceID()));
        bundle->SetHideFlags(64);
        EXPECT_FALSE(CheckDestroyAllowed(bundle));
        EXPECT_EQ(Errors(capture).back(),
                  At("Destroying object \"bundle\" is not allowed at this time.", bundle));
        bundle->SetHideFlags(0);
        EXPECT_TRUE(CheckDestroyAllowed(bundle));
        EXPECT_TRUE(CheckDestroyAllowed(nullptr));
        EXPECT_EQ(Errors(capture).size(), 2u);
    }
    DeleteObject(bundle);

    // A component without a game object is destroyed even under DisallowFlags.
    Object* loose = ProduceObject(Type("Rigidbody"), 0, kMemBaseObject, kCreateObjectDefault);
    const InstanceID looseID = loose->GetInstanceID();
    SetDisallowFlags(kDisallowImmediateDestruction);
    DestroyObjectChecked(loose, false);
    SetDisallowFlags(0);
    EXPECT_FALSE(Alive(looseID));
    EXPECT_EQ(Events().back(), "Rigidbody deleted");
    DestroyObjectChecked(nullptr, false);
}

TEST_F(DestroyObjectTest, AComponentIsDeactivatedNotifiedRemovedAndDeleted)
{
    GameObject* go = Root(MakeNode("go"));
    Component* body = AddComponent(*go, "Rigidbody", nullptr);
    AddComponent(*go, "Camera", nullptr);
    Events().clear();
    DestroyObjectChecked(body, false);
    EXPECT_EQ(Events(), Names({"go.Rigidbody deactivate 1", "go.Rigidbody will-destroy",
                               "go.Transform heard remove Rigidbody", "go.Camera heard remove Rigidbody",
                               "Rigidbody deleted"}));
    EXPECT_EQ(ComponentNames(*go), Names({"Transform", "Camera"}));

    // On an inactive game object there is no deactivation.
    go->SetActive(false);
    Component* second = AddComponent(*go, "Rigidbody", nullptr);
    Events().clear();
    DestroyObjectChecked(second, false);
    EXPECT_EQ(Events().front(), "go.Rigidbody will-destroy");
}

TEST_F(DestroyObjectTest, RemovalIsAllowedWhenAnotherComponentOfTheSameClassStays)
{
    GameObject* go = Root(MakeNode("go"));
    AddComponent(*go, "FlareLayer", nullptr);
    Component* camera = go->GetComponentPtrAtIndex(1);
    core::string error("stale");
    EXPECT_FALSE(CanRemoveComponent(*camera, &error));
    EXPECT_STREQ(error.c_str(), "Can't remove Camera because FlareLayer depends on it");
    Component* spare = AddComponentUnchecked(*go, Type("Camera"));
    ASSERT_NE(spare, nullptr);
    EXPECT_TRUE(CanRemoveComponent(*camera, &error));
    EXPECT_TRUE(error.empty());
    DestroyObjectChecked(camera, false);
    EXPECT_EQ(ComponentNames(*go), Names({"Transform", "FlareLayer", "Camera"}));
    // Not in the list, or detached: no.
    Object* loose = ProduceObject(Type("Camera"), 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_FALSE(CanRemoveComponent(*static_cast<Component*>(loose), nullptr));
    DeleteObject(loose);
}

TEST_F(DestroyObjectTest, ScriptDependentsAreNamedAsScripts)
{
    FakeClass* rigidbody = MakeClass("Rigidbody", "MoxelEngine");
    rigidbody->engineType = Type("Rigidbody");
    m_Scripting.engineClasses.push_back(rigidbody);
    FakeClass* helper = MakeClass("Helper", "Game");
    MakeScript(helper);
    FakeClass* aimer = MakeClass("Aimer", "Game");
    aimer->declaresRequirements = true;
    aimer->required = {rigidbody, helper};
    MakeScript(aimer);

    GameObject* go = Root(MakeNode("go"));
    ASSERT_NE(AddComponent(*go, "Aimer", nullptr), nullptr);
    ASSERT_EQ(ComponentNames(*go), Names({"Transform", "Rigidbody", "MonoBehaviour", "MonoBehaviour"}));
    core::string error;
    EXPECT_FALSE(CanRemoveComponent(*go->GetComponentPtrAtIndex(1), &error));
    EXPECT_STREQ(error.c_str(), "Can't remove Rigidbody because Aimer (Script) depends on it");
    Component* helperBehaviour = go->GetComponentPtrAtIndex(2);
    {
        LogCapture capture;
        DestroyObjectChecked(helperBehaviour, false);
        EXPECT_EQ(Errors(capture),
                  Names({At("Can't remove Helper (Script) because Aimer (Script) depends on it",
                            helperBehaviour)}));
    }
    // A second helper satisfies the requirement: either may go.
    ASSERT_NE(AddComponent(*go, "Helper", nullptr), nullptr);
    EXPECT_TRUE(CanRemoveComponent(*helperBehaviour, &error));
    DestroyObjectChecked(helperBehaviour, false);
    EXPECT_EQ(go->GetComponentCount(), 4);
}

TEST_F(DestroyObjectTest, DestroyingTwiceFromADestroyCallbackIsRefusedWithoutHarm)
{
    GameObject* go = Root(MakeNode("go"));
    FakeClass* klass = MakeClass("Selfish", "Game");
    MakeScript(klass);
    Component* behaviour = AddComponent(*go, "Selfish", nullptr);
    AddComponent(*go, "Rigidbody", nullptr);
    const InstanceID goID = go->GetInstanceID();
    int reentered = 0;
    bool alsoTheGameObject = false;
    Action() = [&](LifeComponent& component, const std::string& event, int)
    {
        if (event != "will-destroy")
            return;
        ++reentered;
        DestroyObjectChecked(&component, false);
        if (alsoTheGameObject)
            DestroyObjectChecked(component.GetGameObjectPtr(), false);
    };
    LogCapture capture;
    const std::string twice =
        At("Destroying object multiple times. Don't use DestroyImmediate on the same object "
           "in OnDisable or OnDestroy.",
           nullptr);
    // The behaviour destroys itself again from its destroy callback: refused, and it still goes.
    DestroyObjectChecked(behaviour, false);
    EXPECT_EQ(Errors(capture), Names({twice}));
    EXPECT_EQ(ComponentNames(*go), Names({"Transform", "Rigidbody"}));

    // The game object's components try to destroy themselves and it again.
    alsoTheGameObject = true;
    DestroyObjectChecked(go, false);
    Action() = nullptr;
    EXPECT_FALSE(Alive(goID));
    EXPECT_EQ(reentered, 3);
    EXPECT_EQ(Errors(capture), Names(5, twice));
}

TEST_F(DestroyObjectTest, NothingIsDestroyedWhileTheGameObjectIsBeingActivated)
{
    GameObject* parent = Root(MakeNode("parent"));
    GameObject* a = MakeNode("a", parent);
    GameObject* b = MakeNode("b", parent);
    AddComponent(*a, "Rigidbody", nullptr);
    Component* aCamera = AddComponent(*a, "Camera", nullptr);
    Action() = [&](LifeComponent& component, const std::string& event, int operation)
    {
        if (event != "deactivate" || operation != 0 || std::string(component.Name()) != "a.Rigidbody")
            return;
        DestroyObjectChecked(aCamera, false);
        DestroyObjectChecked(component.GetGameObjectPtr(), false);
        DestroyObjectChecked(b, false);
        DestroyObjectChecked(parent, false);
    };
    LogCapture capture;
    parent->SetActive(false);
    Action() = nullptr;
    EXPECT_EQ(Errors(capture),
              Names({At("Cannot destroy Component while GameObject is being activated or deactivated.", a),
                     At("Cannot destroy GameObject while it is being activated or deactivated.", a),
                     At("Cannot destroy GameObject while it's parent is being activated or deactivated.", b),
                     At("Cannot destroy GameObject while it is being activated or deactivated.", parent)}));
    EXPECT_EQ(ComponentNames(*a), Names({"Transform", "Rigidbody", "Camera"}));
    EXPECT_EQ(AsTree(*parent->GetComponentPtrAtIndex(0))->m_Children.size(), 2u);
}

TEST_F(DestroyObjectTest, AnAncestorIsNotDestroyedWhileADescendantIsBeingActivated)
{
    GameObject* root = Root(MakeNode("root"));
    GameObject* middle = MakeNode("middle", root);
    GameObject* leaf = MakeNode("leaf", middle);
    AddComponent(*leaf, "Rigidbody", nullptr);
    const std::size_t live = GetInstanceIdMap()->GetLiveCount();
    Action() = [&](LifeComponent& component, const std::string& event, int operation)
    {
        if (event == "deactivate" && operation == 0 && std::string(component.Name()) == "leaf.Rigidbody")
        {
            Action() = nullptr;
            DestroyObjectChecked(middle, false);
        }
    };
    LogCapture capture;
    leaf->SetActive(false);
    // The middle game object was deactivated, then kept whole: freeing it would leave the leaf
    // with a freed father.
    const Names errors = Errors(capture);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(),
              At("Cannot destroy GameObject while it is being activated or deactivated.", leaf));
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), live);
    EXPECT_FALSE(middle->IsActive());
    EXPECT_FALSE(middle->IsDestroying());
    EXPECT_EQ(leaf->GetParentGameObject(), middle);
}

TEST_F(DestroyObjectTest, AHierarchyIsNotifiedFirstThenDeletedChildrenFirst)
{
    GameObject* root = Root(MakeNode("root"));
    GameObject* left = MakeNode("left", root);
    MakeNode("leftleaf", left);
    GameObject* right = MakeNode("right", root);
    AddComponent(*right, "Rigidbody", nullptr);
    Root(MakeNode("outside"));

    const InstanceID rootID = root->GetInstanceID();
    Events().clear();
    DestroyObjectChecked(root, false);
    EXPECT_FALSE(Alive(rootID));
    std::vector<std::string> expected = {
        // Deactivation, deepest components first.
        "leftleaf.Transform deactivate 2", "left.Transform deactivate 2", "right.Transform deactivate 2",
        "right.Rigidbody deactivate 2", "root.Transform deactivate 2",
        // The subtree is told, parents first.
        "root.Transform will-destroy", "left.Transform will-destroy", "leftleaf.Transform will-destroy",
        "right.Transform will-destroy", "right.Rigidbody will-destroy",
        // Then taken out of its parent (a root: nothing changes) and deleted, children first.
        "root.Transform detached", "leftleaf.Transform deleted", "left.Transform deleted",
        "right.Transform deleted", "right.Rigidbody deleted", "root.Transform deleted"};
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 2u);
}

TEST_F(DestroyObjectTest, AChildLeavesItsParentAndIsRefusedWhenItCannot)
{
    GameObject* root = Root(MakeNode("root"));
    GameObject* child = MakeNode("child", root);
    MakeNode("grandchild", child);
    const InstanceID childID = child->GetInstanceID();

    SetTransformSlotOperations(nullptr);
    {
        LogCapture capture;
        DestroyObjectChecked(child, false);
        DeleteGameObjectHierarchyUnlocked(*child);
        const std::string refusal =
            At("Cannot destroy a GameObject that has a parent: no transform operation to "
               "detach it is installed.",
               child);
        EXPECT_EQ(Errors(capture), Names({refusal, refusal}));
        EXPECT_TRUE(Alive(childID));
        EXPECT_TRUE(child->IsActive());
    }
    SetTransformSlotOperations(&kSlotOperations);

    DestroyObjectChecked(child, false);
    EXPECT_FALSE(Alive(childID));
    EXPECT_TRUE(AsTree(*root->GetComponentPtrAtIndex(0))->m_Children.empty());
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 2u);

    // The unlocked form detaches too, and notifies nothing.
    GameObject* other = MakeNode("other", root);
    MakeNode("otherchild", other);
    Events().clear();
    DeleteGameObjectHierarchyUnlocked(*other);
    EXPECT_EQ(Events(),
              Names({"other.Transform detached", "otherchild.Transform deleted", "other.Transform deleted"}));
    EXPECT_TRUE(AsTree(*root->GetComponentPtrAtIndex(0))->m_Children.empty());
}

BatchDelete* s_WatchedBatch = nullptr;
std::vector<std::uint64_t>* s_BatchSizes = nullptr;
std::vector<InstanceID>* s_DeletionOrder = nullptr;
void RecordDeletion(InstanceID id)
{
    s_BatchSizes->push_back(s_WatchedBatch->count);
    s_DeletionOrder->push_back(id);
}

TEST_F(DestroyObjectTest, SixHundredObjectsAreDeletedInBatchesOf256And256And88)
{
    // A root and 299 children, each a game object with its transform.
    GameObject* root = Root(MakeNode("root"));
    std::vector<GameObject*> children;
    for (int i = 0; i < 299; ++i)
        children.push_back(MakeNode("child", root));
    ASSERT_EQ(GetInstanceIdMap()->GetLiveCount(), 600u);

    std::uint64_t count = 0;
    PrepareHierarchyForDestroy(*root, count);
    EXPECT_EQ(count, 600u);
    EXPECT_TRUE(children.back()->IsDestroying());

    BatchDelete batch(count);
    EXPECT_EQ(batch.capacity, 256u);
    std::vector<std::uint64_t> sizes;
    std::vector<InstanceID> order;
    s_WatchedBatch = &batch;
    s_BatchSizes = &sizes;
    s_DeletionOrder = &order;
    std::vector<InstanceID> expectedOrder;
    for (GameObject* child : children)
    {
        expectedOrder.push_back(child->GetComponentPtrAtIndex(0)->GetInstanceID());
        expectedOrder.push_back(child->GetInstanceID());
    }
    expectedOrder.push_back(root->GetComponentPtrAtIndex(0)->GetInstanceID());
    expectedOrder.push_back(root->GetInstanceID());
    SetObjectDestroyedHook(&RecordDeletion);

    DeleteHierarchyObjects(*root, batch);
    // Two full batches went while queueing; the last 88 wait for the commit.
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 88u);
    EXPECT_EQ(batch.count, 88u);
    batch.Commit();
    SetObjectDestroyedHook(nullptr);

    std::vector<std::uint64_t> expectedSizes(512, 256);
    expectedSizes.insert(expectedSizes.end(), 88, 88);
    EXPECT_EQ(sizes, expectedSizes);
    EXPECT_EQ(order, expectedOrder);
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);
    EXPECT_EQ(batch.count, 0u);
}

TEST_F(DestroyObjectTest, ASmallHierarchyUsesABatchOfItsOwnSize)
{
    BatchDelete batch(5);
    EXPECT_EQ(batch.capacity, 5u);
    batch.Reset(100000);
    EXPECT_EQ(batch.capacity, 256u);
    batch.Reset(2);
    std::vector<InstanceID> ids;
    for (int i = 0; i < 3; ++i)
    {
        Object* object = ProduceObject(Type("Rigidbody"), 0, kMemBaseObject, kCreateObjectDefault);
        ids.push_back(object->GetInstanceID());
        batch.Add(object);
    }
    // The third object found the batch full: the first two went, and the batch grew.
    EXPECT_FALSE(Alive(ids[0]));
    EXPECT_FALSE(Alive(ids[1]));
    EXPECT_TRUE(Alive(ids[2]));
    EXPECT_EQ(batch.capacity, 256u);
    batch.Commit();
    EXPECT_FALSE(Alive(ids[2]));
}
} // namespace

namespace
{
class RecordingPersistence : public PersistentObjectBridge
{
public:
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* FindObjectForLoadingThread(InstanceID) override { return nullptr; }
    Object* FindObjectBeingLoaded(InstanceID) override { return nullptr; }
    bool IsObjectAvailableOnDisk(InstanceID) override { return false; }
    void MakeObjectUnpersistent(InstanceID id, int mode) override
    {
        calls.push_back({id, mode});
        if (Object* object = InstanceIDToObjectThreadSafe(id, false))
            object->SetIsPersistent(false);
    }
    std::vector<std::pair<InstanceID, int>> calls;
};

TEST_F(DestroyObjectTest, PersistentObjectsForgetTheirFileBeforeTheyAreQueued)
{
    GameObject* root = Root(MakeNode("root"));
    GameObject* child = MakeNode("child", root);
    Component* body = AddComponent(*child, "Rigidbody", nullptr);
    child->SetIsPersistent(true);
    body->SetIsPersistent(true);
    const std::vector<std::pair<InstanceID, int>> expected = {{body->GetInstanceID(), 1},
                                                              {child->GetInstanceID(), 1}};
    RecordingPersistence persistence;
    SetPersistentObjectBridge(&persistence);
    DestroyObjectChecked(root, false);
    SetPersistentObjectBridge(nullptr);
    EXPECT_EQ(persistence.calls, expected);
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);
}
} // namespace

namespace
{
std::vector<InstanceID>* s_DestroyedByID = nullptr;
// Deleted by the hook while the first run is being freed, once.
InstanceID s_DeleteDuringFirstRun = 0;

void RecordDestroyedByID(InstanceID id)
{
    s_DestroyedByID->push_back(id);
    const InstanceID extra = s_DeleteDuringFirstRun;
    s_DeleteDuringFirstRun = 0;
    // The hook runs under the instance-ID lock, as the object model's own unlocked deletion wants.
    if (extra != 0)
        DeleteObjectUnlocked(InstanceIDToObject(extra, false));
}

TEST_F(DestroyObjectTest, DeletionByIDWorksInRunsOf256AndSkipsWhatIsNotInMemory)
{
    std::vector<InstanceID> ids;
    for (int i = 0; i < 300; ++i)
        ids.push_back(ProduceObject(Type("Rigidbody"), 0, kMemBaseObject, kCreateObjectDefault)->GetInstanceID());
    // An ID nothing has, in the middle of the first run.
    std::vector<InstanceID> asked = ids;
    asked.insert(asked.begin() + 100, 987654);
    ASSERT_EQ(asked.size(), 301u);

    std::vector<InstanceID> destroyed;
    s_DestroyedByID = &destroyed;
    // The first object of the second run goes while the first run is freed: the second run looks
    // its IDs up only after the first run is done, so it finds nothing to free twice.
    s_DeleteDuringFirstRun = asked[256];
    SetObjectDestroyedHook(&RecordDestroyedByID);
    DestroyObjectsByInstanceID(asked.data(), static_cast<int>(asked.size()));
    SetObjectDestroyedHook(nullptr);

    std::vector<InstanceID> expected = {ids[0], asked[256]};
    expected.insert(expected.end(), ids.begin() + 1, ids.begin() + 255);
    expected.insert(expected.end(), ids.begin() + 256, ids.end());
    EXPECT_EQ(destroyed, expected) << "in the IDs' order, each once";
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);

    // Nothing to delete is no work.
    DestroyObjectsByInstanceID(asked.data(), 0);
    DestroyObjectsByInstanceID(asked.data(), static_cast<int>(asked.size()));
}
} // namespace
