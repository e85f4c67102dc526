#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/LoadedObjectAwakeQueue.h"
#include "Runtime/Serialize/TypeSortOrderTable.h"

namespace
{
// What the objects of a test saw, in order: "awake <id> <mode>", "check <id>".
std::vector<std::string> s_Events;

class AwakeRecorder : public Object
{
public:
    explicit AwakeRecorder(MemLabelIdentifier label) : Object(label) {}

    void AwakeFromLoad(int awakeMode) override
    {
        s_Events.push_back("awake " + std::to_string(GetInstanceID()) + " " + std::to_string(awakeMode));
        if (disallowFlagsSeen != nullptr)
            *disallowFlagsSeen = GetDisallowFlags();
        if (destroyOnAwake != nullptr)
        {
            Object* victim = destroyOnAwake;
            destroyOnAwake = nullptr;
            DeleteObject(victim);
        }
    }
    void CheckConsistency() override { s_Events.push_back("check " + std::to_string(GetInstanceID())); }

    std::int32_t executionOrder = 0;
    std::uint32_t* disallowFlagsSeen = nullptr;
    Object* destroyOnAwake = nullptr;
};

// One test class per engine class name the queue tests for; the registry gives them their bases.
struct TestClass
{
    const char* name;
    ClassID classID;
    const char* baseName; // null: Object
    bool isAbstract;
};

const TestClass kClasses[] = {
    {"Component", 2, nullptr, true},
    {"Transform", 4, "Component", false},
    {"RectTransform", 224, "Transform", false},
    {"Behaviour", 8, "Component", true},
    {"MonoBehaviour", 114, "Behaviour", false},
    {"NavMeshAgent", 195, "Behaviour", false},
    {"Light", 108, "Behaviour", false},
    {"Animator", 95, "Behaviour", false},
    {"Canvas", 223, "Behaviour", false},
    {"SortingGroup", 210, "Behaviour", false},
    {"Rigidbody", 54, "Component", false},
    {"Rigidbody2D", 50, "Component", false},
    {"Collider2D", 53, "Behaviour", true},
    {"BoxCollider2D", 61, "Collider2D", false},
    {"CompositeCollider2D", 66, "Collider2D", false},
    {"GameObject", 1, nullptr, false},
    {"GameManager", 9, nullptr, true},
    {"GlobalGameManager", 6, "GameManager", true},
    {"TimeManager", 5, "GlobalGameManager", false},
    {"Texture", 27, nullptr, true},
    {"Texture2D", 28, "Texture", false},
    {"Cubemap", 89, "Texture2D", false},
    {"Shader", 48, nullptr, false},
    {"Material", 21, nullptr, false},
    {"TerrainData", 156, nullptr, false},
    {"Mesh", 43, nullptr, false},
};
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

TypeInfo s_Types[kClassCount];

// Every recorder reports the record of the class it was made for.
class TypedRecorder : public AwakeRecorder
{
public:
    TypedRecorder(MemLabelIdentifier label, const TypeInfo* type) : AwakeRecorder(label), m_Type(type) {}
    const TypeInfo* GetTypeInfo() const override { return m_Type; }

private:
    const TypeInfo* m_Type;
};

template <size_t kIndex>
Object* RecorderFactory(MemLabelIdentifier label, ObjectCreationMode)
{
    return MOXEL_NEW(TypedRecorder, label, label, &s_Types[kIndex]);
}

template <size_t... kIndices>
constexpr std::array<ObjectFactoryFunction, sizeof...(kIndices)>
MakeFactories(std::index_sequence<kIndices...>)
{
    return {&RecorderFactory<kIndices>...};
}
const auto kFactories = MakeFactories(std::make_index_sequence<kClassCount>());

std::int32_t ExecutionOrderOf(Object& behaviour)
{
    return static_cast<AwakeRecorder&>(behaviour).executionOrder;
}
} // namespace

class LoadedObjectAwakeQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Events.clear();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        for (size_t i = 0; i < kClassCount; ++i)
        {
            s_Types[i] = TypeInfo();
            TypeRegistrationRecord record;
            record.base = kClasses[i].baseName == nullptr ? TypeOf<Object>() : Type(kClasses[i].baseName);
            record.factory = kFactories[i];
            record.name = kClasses[i].name;
            record.classID = kClasses[i].classID;
            record.size = sizeof(TypedRecorder);
            record.isAbstract = kClasses[i].isAbstract;
            record.storage = &s_Types[i];
            GetTypeRegistry()->RegisterClass(&record);
        }
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        SetScriptExecutionOrderFunction(&ExecutionOrderOf);
    }

    void TearDown() override
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        SetScriptExecutionOrderFunction(nullptr);
        GetTypeSortOrderTable().Reset();
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    static const TypeInfo* Type(const char* name)
    {
        for (size_t i = 0; i < kClassCount; ++i)
            if (std::string(kClasses[i].name) == name)
                return &s_Types[i];
        ADD_FAILURE() << name;
        return nullptr;
    }

    AwakeRecorder* Make(const char* className, InstanceID id, ObjectCreationMode mode = kCreateObjectDefault)
    {
        Object* object = ProduceObject(Type(className), id, kMemBaseObject, mode);
        EXPECT_NE(object, nullptr);
        m_Made.push_back(object);
        return static_cast<AwakeRecorder*>(object);
    }

    std::vector<Object*> m_Made;
};

TEST_F(LoadedObjectAwakeQueueTest, ClassesFileIntoTheirBuckets)
{
    struct Case
    {
        const char* className;
        int bucket;
    };
    const Case cases[] = {
        {"RectTransform", 2}, {"Transform", 2},   {"BoxCollider2D", 11}, {"CompositeCollider2D", 10},
        {"Cubemap", 3},       {"Texture2D", 3},   {"Mesh", 7},           {"Light", 12},
        {"GameObject", 1},    {"TimeManager", 0}, {"MonoBehaviour", 15}, {"Shader", 4},
        {"Material", 5},      {"TerrainData", 6}, {"Animator", 13},      {"Canvas", 8},
        {"Rigidbody", 9},     {"Rigidbody2D", 9}, {"SortingGroup", 14},  {"NavMeshAgent", 12},
    };
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    InstanceID id = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(queue.GetBucketOf(Type(c.className)), c.bucket);
        AwakeRecorder* object = Make(c.className, id += 2);
        queue.Add(object);
        EXPECT_TRUE(queue.Contains(object));
        ASSERT_FALSE(queue.GetBucket(c.bucket).empty());
        EXPECT_EQ(queue.GetBucket(c.bucket).back().instanceID, id);
        EXPECT_EQ(queue.GetBucket(c.bucket).back().object, object);
        EXPECT_EQ(queue.GetBucket(c.bucket).back().type, Type(c.className));
    }
    EXPECT_FALSE(queue.Contains(Make("Mesh", 900)));
}

TEST_F(LoadedObjectAwakeQueueTest, AnOverriddenClassWakesWithTheBehavioursByItsOrder)
{
    GetTypeSortOrderTable().SetOrder(Type("NavMeshAgent"), 15, -100);
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    EXPECT_EQ(queue.GetBucketOf(Type("NavMeshAgent")), 15);
    AwakeRecorder* early = Make("MonoBehaviour", 30);
    early->executionOrder = -200;
    AwakeRecorder* normal = Make("MonoBehaviour", 32);
    queue.Add(normal);
    queue.Add(Make("NavMeshAgent", 34));
    queue.Add(early);
    queue.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad, false);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"awake 30 4", "awake 34 4", "awake 32 4"}));
}

TEST_F(LoadedObjectAwakeQueueTest,
       EqualOrderBehavioursWakeByDescendingIDInTheGeneralPassAndAscendingAfterLoading)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        s_Events.clear();
        LoadedObjectAwakeQueue queue(kMemTempAlloc);
        Object* low = pass == 0 ? Make("MonoBehaviour", 10) : InstanceIDToObject(10, false);
        Object* high = pass == 0 ? Make("MonoBehaviour", 20) : InstanceIDToObject(20, false);
        queue.Add(low);
        queue.Add(high);
        if (pass == 0)
        {
            queue.AwakeFromLoad(kActivateAwakeFromLoad, false);
            EXPECT_EQ(s_Events, (std::vector<std::string>{"awake 20 8", "awake 10 8"}));
        }
        else
        {
            queue.PersistentManagerAwakeFromLoad();
            EXPECT_EQ(s_Events, (std::vector<std::string>{"awake 10 3", "awake 20 3"}));
        }
    }
}

TEST_F(LoadedObjectAwakeQueueTest, BucketsWakeInOrderKeepingAddOrderOrSortedByID)
{
    LoadedObjectAwakeQueue general(kMemTempAlloc);
    LoadedObjectAwakeQueue loaded(kMemTempAlloc);
    // Added last bucket first; within bucket 7 the higher ID first.
    const std::pair<const char*, InstanceID> objects[] = {
        {"Light", 50},         {"Mesh", 48},       {"Mesh", 46},        {"Texture2D", 44},
        {"RectTransform", 42}, {"GameObject", 40}, {"TimeManager", 38},
    };
    for (const auto& [className, id] : objects)
    {
        AwakeRecorder* object = Make(className, id);
        general.Add(object);
        loaded.Add(object);
    }
    general.AwakeFromLoad(kDefaultAwakeFromLoad, false);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"awake 38 0", "awake 40 0", "awake 42 0", "awake 44 0",
                                                  "awake 48 0", "awake 46 0", "awake 50 0"}));
    s_Events.clear();
    loaded.PersistentManagerAwakeFromLoad();
    EXPECT_EQ(s_Events, (std::vector<std::string>{"awake 38 3", "awake 40 3", "awake 42 3", "awake 44 3",
                                                  "awake 46 3", "awake 48 3", "awake 50 3"}));

    dynamic_array<std::int32_t> ids(kMemTempAlloc);
    ids.push_back(7);
    loaded.ExtractAllInstanceIDs(ids);
    EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.end()),
              (std::vector<std::int32_t>{7, 38, 40, 42, 44, 46, 48, 50}));
}

TEST_F(LoadedObjectAwakeQueueTest, ConsistencyChecksOfGameObjectsAndTransformsComeFirst)
{
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    queue.Add(Make("Mesh", 16));
    queue.Add(Make("Transform", 14));
    queue.Add(Make("TimeManager", 12));
    queue.Add(Make("GameObject", 10));
    queue.AwakeFromLoad(kDefaultAwakeFromLoad, true);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"check 10", "check 14", "check 12", "awake 12 0",
                                                  "awake 10 0", "awake 14 0", "check 16", "awake 16 0"}));
}

TEST_F(LoadedObjectAwakeQueueTest, AnObjectDestroyedByAnEarlierAwakeIsSkipped)
{
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    AwakeRecorder* gameObject = Make("GameObject", 10);
    AwakeRecorder* victim = Make("Mesh", 12);
    m_Made.pop_back(); // the awake deletes it
    gameObject->destroyOnAwake = victim;
    queue.Add(victim);
    queue.Add(gameObject);
    queue.Add(Make("Mesh", 14));
    queue.AwakeFromLoad(kDefaultAwakeFromLoad, false);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"awake 10 0", "awake 14 0"}));
}

TEST_F(LoadedObjectAwakeQueueTest, GameObjectsWakeAfterLoadingWithSendMessageRestricted)
{
    SetDisallowFlags(0);
    std::uint32_t seenByGameObject = 99;
    std::uint32_t seenByMesh = 99;
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    AwakeRecorder* gameObject = Make("GameObject", 10);
    AwakeRecorder* mesh = Make("Mesh", 12);
    gameObject->disallowFlagsSeen = &seenByGameObject;
    mesh->disallowFlagsSeen = &seenByMesh;
    queue.Add(gameObject);
    queue.Add(mesh);
    queue.PersistentManagerAwakeFromLoad();
    EXPECT_EQ(seenByGameObject, static_cast<std::uint32_t>(kDisallowSendMessage));
    EXPECT_EQ(seenByMesh, 0u);
    EXPECT_EQ(GetDisallowFlags(), 0u);
}

TEST_F(LoadedObjectAwakeQueueTest, RegisteringEntersUnregisteredObjectsIntoTheMap)
{
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    AwakeRecorder* a = Make("Mesh", 40, kCreateObjectUnregistered);
    AwakeRecorder* b = Make("GameObject", 42, kCreateObjectUnregistered);
    queue.Add(a);
    queue.Add(b);
    EXPECT_EQ(InstanceIDToObject(40, false), nullptr);
    // Unregistered objects are skipped by a pass: it finds objects by ID.
    queue.PersistentManagerAwakeFromLoad();
    EXPECT_TRUE(s_Events.empty());
    queue.RegisterInstanceIDs();
    EXPECT_EQ(InstanceIDToObject(40, false), a);
    EXPECT_EQ(InstanceIDToObject(42, false), b);
    EXPECT_TRUE(a->IsDerivedFrom(Type("Mesh")));
    queue.PersistentManagerAwakeFromLoad();
    EXPECT_EQ(s_Events, (std::vector<std::string>{"awake 42 3", "awake 40 3"}));
}

TEST_F(LoadedObjectAwakeQueueTest, ReserveClearAndEmptyQueues)
{
    LoadedObjectAwakeQueue queue(kMemTempAlloc);
    queue.AwakeFromLoad(kDefaultAwakeFromLoad, true);
    queue.PersistentManagerAwakeFromLoad();
    EXPECT_TRUE(s_Events.empty());

    queue.Reserve(20);
    EXPECT_EQ(queue.GetBucket(0).capacity(), 0u);
    for (int i = 1; i < LoadedObjectAwakeQueue::kBucketCount; ++i)
        EXPECT_GE(queue.GetBucket(i).capacity(), 20u) << i;

    queue.Add(Make("Mesh", 10));
    queue.Add(Make("Mesh", 12));
    queue.ClearBucket(7);
    EXPECT_TRUE(queue.GetBucket(7).empty());
    EXPECT_EQ(queue.GetBucket(7).capacity(), 0u);
    queue.AwakeFromLoad(kDefaultAwakeFromLoad, false);
    EXPECT_TRUE(s_Events.empty());
}
