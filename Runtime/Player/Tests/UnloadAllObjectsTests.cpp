// The engine-wide destruction at shutdown: trees through the destroy rules, then every object in
// the order that keeps survivors and managers longest, with the callback lists between the steps
// and no manager slot left pointing at a deleted object.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Player/UnloadAllObjects.h"
#include "Runtime/Serialize/TypeSortOrderTable.h"

namespace
{
struct Snapshot
{
    std::uint64_t liveObjects;
    bool survivorAlive;
    bool managerAlive;
};

std::vector<Snapshot> s_Snapshots;
InstanceID s_Survivor = 0;
InstanceID s_Manager = 0;

void TakeSnapshot()
{
    s_Snapshots.push_back({GetInstanceIdMap()->GetLiveCount(),
                           InstanceIDToObject(s_Survivor, false) != nullptr,
                           InstanceIDToObject(s_Manager, false) != nullptr});
}

class UnloadAllObjectsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Snapshots.clear();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(Transform::RegisterFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeManagerContextTypes();
        GlobalCallbackLists& lists = GetGlobalCallbackLists();
        lists.beforeDestroyGameObjects.Register(&TakeSnapshot);
        lists.afterDestroyGameObjects.Register(&TakeSnapshot);
        lists.afterDestroyAllObjects.Register(&TakeSnapshot);
    }
    void TearDown() override
    {
        GlobalCallbackLists& lists = GetGlobalCallbackLists();
        lists.beforeDestroyGameObjects.Unregister(&TakeSnapshot);
        lists.afterDestroyGameObjects.Unregister(&TakeSnapshot);
        lists.afterDestroyAllObjects.Unregister(&TakeSnapshot);
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(4, nullptr, 0);
    }

    static Object* Produce(const TypeInfo* type)
    {
        return ProduceObject(type, 0, kMemBaseObject, kCreateObjectDefault);
    }
};
} // namespace

namespace
{
// A script object as the object model sees one: an object of the script class (which the scripting
// host gives its body), with the execution order its script would have.
class FakeScriptObject : public Object
{
public:
    explicit FakeScriptObject(MemLabelIdentifier label) : Object(label) {}
    const TypeInfo* GetTypeInfo() const override { return FindTypeByName("MonoBehaviour"); }
};

std::map<InstanceID, std::int32_t> s_ScriptOrders;
std::vector<InstanceID> s_Disabled;
InstanceID s_DestroyedByDisable = 0;
InstanceID s_Root = 0;
bool s_RootGoneAtEveryDisable = true;
bool s_AllScriptsAliveAtEveryDisable = true;

std::int32_t FakeExecutionOrder(Object& script)
{
    return s_ScriptOrders[script.GetInstanceID()];
}

// The first script object's disable step destroys another one, which then gets none.
void RecordDisable(Object& script)
{
    if (s_Disabled.empty() && s_DestroyedByDisable != 0)
        DeleteObject(InstanceIDToObject(s_DestroyedByDisable, false));
    s_Disabled.push_back(script.GetInstanceID());
    s_RootGoneAtEveryDisable = s_RootGoneAtEveryDisable && InstanceIDToObject(s_Root, false) == nullptr;
    for (const auto& [id, order] : s_ScriptOrders)
        if (id != s_DestroyedByDisable && InstanceIDToObject(id, false) == nullptr)
            s_AllScriptsAliveAtEveryDisable = false;
}
} // namespace

TEST_F(UnloadAllObjectsTest, ScriptObjectsLeftByTheSceneGetTheirDisableStepInExecutionOrderBeforeAnyDeletion)
{
    constexpr ClassID kScriptClassID = 114;
    ASSERT_TRUE(AttachCoreClassFactory(kScriptClassID, &ProduceClassObject<FakeScriptObject>, sizeof(FakeScriptObject)));
    const TypeInfo* scriptType = FindTypeByName("MonoBehaviour");
    ASSERT_NE(scriptType, nullptr);
    SetScriptExecutionOrderFunction(&FakeExecutionOrder);
    ManagedReferenceQueries queries = {};
    queries.runDisableCallbacks = &RecordDisable;
    const ManagedReferenceQueries* previous = SetManagedReferenceQueries(&queries);

    GameObject* root = CreateGameObject(core::string("Root"), "Transform", nullptr);
    ASSERT_NE(root, nullptr);
    s_Root = root->GetInstanceID();
    // Made in this order; orders 5, -3, 0, 0 and one that an earlier disable step destroys.
    std::vector<InstanceID> made;
    for (const std::int32_t order : {5, -3, 0, 0, 1})
    {
        Object* script = Produce(scriptType);
        ASSERT_NE(script, nullptr);
        made.push_back(script->GetInstanceID());
        s_ScriptOrders[script->GetInstanceID()] = order;
    }
    s_DestroyedByDisable = made[4];

    UnloadAllObjects();

    // The two of order 0 come in the order the object registry lists them, which is not their
    // creation order.
    ASSERT_EQ(s_Disabled.size(), 4u);
    EXPECT_EQ(s_Disabled[0], made[1]);
    EXPECT_EQ(std::minmax(s_Disabled[1], s_Disabled[2]), std::minmax(made[2], made[3]));
    EXPECT_EQ(s_Disabled[3], made[0]);
    EXPECT_TRUE(s_RootGoneAtEveryDisable) << "the scene's game objects go first";
    EXPECT_TRUE(s_AllScriptsAliveAtEveryDisable) << "nothing is deleted before the disable steps ran";
    for (InstanceID id : made)
        EXPECT_EQ(InstanceIDToObject(id, false), nullptr);
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u);

    SetManagedReferenceQueries(previous);
    SetScriptExecutionOrderFunction(nullptr);
    AttachCoreClassFactory(kScriptClassID, nullptr, 0);
}

TEST_F(UnloadAllObjectsTest, EverythingGoesSurvivorsAndManagersLastAndNoSlotIsLeftBehind)
{
    GameObject* root = CreateGameObject(core::string("Root"), "Transform", nullptr);
    GameObject* child = CreateGameObject(core::string("Child"), "Transform", nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>(),
                                                              Transform::kLocalPositionStays));
    GameObject* kept = CreateGameObject(core::string("Kept"), "Transform", nullptr);
    kept->SetHideFlags(4);
    // Objects outside game objects: one ordinary, one marked to survive unloading.
    Produce(TypeOf<Transform>());
    Object* survivor = Produce(TypeOf<Transform>());
    survivor->SetHideFlags(4);
    s_Survivor = survivor->GetInstanceID();
    Object* tags = Produce(TypeOf<TagManager>());
    ASSERT_TRUE(SetManagerPtrInContext(kTagManagerIndex, tags));
    s_Manager = tags->GetInstanceID();
    const std::uint64_t before = GetInstanceIdMap()->GetLiveCount();

    UnloadAllObjects();

    ASSERT_EQ(s_Snapshots.size(), 3u);
    EXPECT_EQ(s_Snapshots[0].liveObjects, before);
    // After the ordinary objects went: the survivor and the manager are left, nothing else.
    EXPECT_TRUE(s_Snapshots[1].survivorAlive);
    EXPECT_TRUE(s_Snapshots[1].managerAlive);
    EXPECT_EQ(s_Snapshots[1].liveObjects, 2u);
    EXPECT_EQ(s_Snapshots[2].liveObjects, 0u);
    for (std::int32_t slot = 0; slot < kManagerCount; ++slot)
        EXPECT_EQ(GetManagerPtrFromContext(slot), nullptr) << slot;
}
