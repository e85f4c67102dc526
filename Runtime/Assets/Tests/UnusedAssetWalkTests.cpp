// The reachability walk of the unused-asset collection: the skip set from class attributes, the
// row map, and walks over graphs of test assets, the resource manager and game objects with their
// transforms and components, checked to reach exactly what hangs off their roots.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/Tests/UnusedAssetTestSupport.h"
#include "Runtime/Assets/UnusedAssetWalk.h"
#include "Runtime/BaseClasses/ClassAttributes.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"

namespace
{
using namespace unusedassettest;

// Classes registered with the no-reference-traversal attribute, and one derived from such a class
// without it.
class OpaqueAsset : public WalkAsset
{
public:
    using WalkAsset::WalkAsset;
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;
};

class OpaqueDerivedAsset : public OpaqueAsset
{
public:
    using OpaqueAsset::OpaqueAsset;
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;
};

const bool s_Present = true;
const TypeAttribute s_OpaqueAttributes[] = {{GetNoReferenceTraversalAttributeType(), &s_Present}};

template <class T>
void Register(const char* name, ClassID classID, const TypeInfo* base, bool opaque = false)
{
    RegisterTestClass<T>(name, classID, base, opaque ? s_OpaqueAttributes : nullptr, opaque ? 1 : 0);
}

template <class T>
T* Produce()
{
    return static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Children first, so no transform outlives its father.
void DeleteTree(Transform* root)
{
    dynamic_array<Transform*> children = TransformTestAccess::Children(*root);
    for (Transform* child : children)
        DeleteTree(child);
    DeleteGameObjectUnlocked(root->GetGameObject());
}

class UnusedAssetWalkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        CreateTransformChangeDispatch();
        CreateTransformHierarchyChangeDispatch();
        ASSERT_TRUE(Transform::RegisterFactory());
        ASSERT_TRUE(RegisterResourceManagerFactory());
        RegisterAllClasses();
        Register<WalkAsset>("WalkAsset", 9401, TypeOf<Object>());
        Register<OpaqueAsset>("OpaqueAsset", 9402, TypeOf<WalkAsset>(), true);
        Register<OpaqueDerivedAsset>("OpaqueDerivedAsset", 9403, TypeOf<OpaqueAsset>());
        Register<WalkComponent>("WalkComponent", 9404, TypeOf<Component>());
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        GetMessageHandler().ResolveCallbacks();
        Transform::InitializeClass();
        BuildUnusedAssetSkipBitset();
    }

    void TearDown() override
    {
        for (Transform* root : m_Roots)
            DeleteTree(root);
        for (Object* object : m_Objects)
            DeleteObject(object);
        Transform::CleanupClass();
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        GetMessageHandler().Cleanup();
        AttachCoreClassFactory(4, nullptr, 0);
        AttachCoreClassFactory(147, nullptr, 0);
        DestroyTransformHierarchyChangeDispatch();
        DestroyTransformChangeDispatch();
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    template <class T>
    T* Make()
    {
        T* object = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (object != nullptr)
            m_Objects.push_back(object);
        return object;
    }

    // A game object with its transform at entry 0 and a walk component, under father.
    GameObject* MakeNode(Transform* father, bool persistent)
    {
        GameObject* go = Produce<GameObject>();
        go->Reset();
        Transform* transform = Produce<Transform>();
        transform->Reset();
        if (father != nullptr)
            TransformTestAccess::Link(*transform, *father);
        else
            m_Roots.push_back(transform);
        go->InsertComponentAtFront(transform);
        go->AddComponentInternal(Produce<WalkComponent>());
        for (int i = 0; i < go->GetComponentCount(); ++i)
            go->GetComponentPtrAtIndex(i)->SetIsPersistent(persistent);
        go->SetIsPersistent(persistent);
        return go;
    }

    // Rows of the given objects, the row map, the roots reached, then the whole walk. Returns the
    // objects whose rows ended reached.
    std::set<Object*> Walk(const std::vector<Object*>& objects, const std::vector<Object*>& roots)
    {
        m_Collector.rows.clear();
        for (Object* object : objects)
            m_Collector.rows.push_back(CollectedObject::Make(object));
        CreateCollectedObjectIndexMap(m_Collector);
        ReferenceWalker walker(m_Collector);
        for (Object* root : roots)
        {
            const std::int32_t row = FindCollectedObjectIndex(root->GetInstanceID(), m_Collector);
            EXPECT_GE(row, 0);
            if (row >= 0 && !m_Collector.rows[static_cast<size_t>(row)].IsReached())
                SetObjectReached(row, m_Collector, walker.GetWorkList());
        }
        WalkReachedObjects(walker);
        std::set<Object*> reached;
        for (const CollectedObject& row : m_Collector.rows)
        {
            if (row.IsReached())
                reached.insert(row.object);
        }
        return reached;
    }

    UnusedAssetCollector m_Collector;
    std::vector<Object*> m_Objects;
    std::vector<Transform*> m_Roots;
};

TEST_F(UnusedAssetWalkTest, SkipSetHoldsExactlyTheClassesRegisteredWithTheAttribute)
{
    const UnusedAssetSkipBitset& skip = GetUnusedAssetSkipBitset();
    EXPECT_TRUE(skip.Test(TypeOf<OpaqueAsset>()->typeIndex));
    EXPECT_TRUE(skip.Test(TypeOf<TagManager>()->typeIndex));
    // Attached to its core record by its factory registration.
    EXPECT_TRUE(skip.Test(TypeOf<ResourceManager>()->typeIndex));
    EXPECT_FALSE(skip.Test(TypeOf<OpaqueDerivedAsset>()->typeIndex)) << "not inherited";
    EXPECT_FALSE(skip.Test(TypeOf<WalkAsset>()->typeIndex));
    EXPECT_FALSE(skip.Test(TypeOf<GlobalGameManager>()->typeIndex));
    EXPECT_FALSE(skip.Test(Object::kNoCachedTypeIndex + 0x1000)) << "beyond the table";

    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < UnusedAssetSkipBitset::kBitCount; ++i)
        count += skip.Test(i) ? 1 : 0;
    std::uint32_t expected = 0;
    const RuntimeTypeArray& types = GetRuntimeTypes();
    for (std::uint32_t i = 0; i < types.count; ++i)
        expected += HasClassAttribute(types.types[i], GetNoReferenceTraversalAttributeType()) ? 1 : 0;
    EXPECT_EQ(count, expected);

    // The resource manager's registration asks for the attribute.
    std::uint64_t attributeCount = 0;
    const TypeAttribute* attributes = ResourceManager::GetClassAttributes(&attributeCount);
    ASSERT_EQ(attributeCount, 1u);
    EXPECT_EQ(attributes[0].attributeType, GetNoReferenceTraversalAttributeType());
    EXPECT_NE(attributes[0].value, nullptr);
}

TEST_F(UnusedAssetWalkTest, RowMapFindsEveryRowAndRefusesReservedKeys)
{
    CollectedObjectIndexMap map;
    ASSERT_TRUE(map.Reset(0));
    EXPECT_EQ(map.GetBucketCount(), 32u);
    EXPECT_EQ(map.Find(5), -1);
    ASSERT_TRUE(map.Reset(100));
    EXPECT_EQ(map.GetBucketCount(), 256u);

    // Far more entries than sized for: the map grows, power of two and at most half full.
    for (std::int32_t i = 0; i < 3000; ++i)
        ASSERT_TRUE(map.Insert(i % 2 == 0 ? 2 * i + 2 : -2 * i - 12, i));
    EXPECT_EQ(map.GetSize(), 3000u);
    EXPECT_EQ(map.GetBucketCount() & (map.GetBucketCount() - 1), 0u);
    EXPECT_LE(map.GetSize() * 2, map.GetBucketCount());
    for (std::int32_t i = 0; i < 3000; ++i)
        ASSERT_EQ(map.Find(i % 2 == 0 ? 2 * i + 2 : -2 * i - 12), i);
    EXPECT_EQ(map.Find(3), -1);
    EXPECT_FALSE(map.Insert(2, 7)) << "already present";
    EXPECT_EQ(map.Find(2), 0);
    EXPECT_FALSE(map.Insert(-1, 1));
    EXPECT_FALSE(map.Insert(-2, 1));
    EXPECT_EQ(map.Find(-1), -1);

    // Rows already reached are not entered; 0 finds nothing.
    WalkAsset* first = Make<WalkAsset>();
    WalkAsset* second = Make<WalkAsset>();
    m_Collector.rows.push_back(CollectedObject::Make(first));
    m_Collector.rows.push_back(CollectedObject::Make(second));
    m_Collector.rows[0].bits |= CollectedObject::kReachedBit;
    CreateCollectedObjectIndexMap(m_Collector);
    EXPECT_EQ(FindCollectedObjectIndex(first->GetInstanceID(), m_Collector), -1);
    EXPECT_EQ(FindCollectedObjectIndex(second->GetInstanceID(), m_Collector), 1);
    EXPECT_EQ(FindCollectedObjectIndex(0, m_Collector), -1);
    EXPECT_GE(m_Collector.rowMap.GetBucketCount(), 4 * m_Collector.rows.size());
}

TEST_F(UnusedAssetWalkTest, WalkReachesExactlyWhatHangsOffTheRootsOnceEach)
{
    std::map<std::string, WalkAsset*> a;
    for (const char* name : {"root", "A", "B", "C", "D", "E", "F", "G"})
        a[name] = Make<WalkAsset>();
    OpaqueAsset* opaque = Make<OpaqueAsset>();
    ResourceManager* resources = Make<ResourceManager>();
    ASSERT_NE(resources, nullptr);
    const auto link = [](WalkAsset* from, std::vector<InstanceID> to)
    {
        for (InstanceID id : to)
            from->m_References.push_back(PPtr<Object>(id));
    };
    const InstanceID notLoaded = 424242;
    link(a["root"], {a["A"]->GetInstanceID(), a["B"]->GetInstanceID(), 0});
    link(a["A"], {a["C"]->GetInstanceID()});
    link(a["B"], {a["A"]->GetInstanceID(), notLoaded, a["root"]->GetInstanceID()});
    link(a["C"], {opaque->GetInstanceID()});
    link(opaque, {a["D"]->GetInstanceID()}); // a texture-like asset: its references are not visited
    link(a["F"], {a["root"]->GetInstanceID()});
    // The resource manager names G only.
    ASSERT_TRUE(ReadContainer(*resources, {{"path", a["G"]->GetInstanceID()}}));
    ASSERT_EQ(resources->GetContainer().size(), 1u);

    std::vector<Object*> all(m_Objects.begin(), m_Objects.end());
    const std::set<Object*> reached = Walk(all, {a["root"], resources});
    EXPECT_EQ(reached, (std::set<Object*>{a["root"], a["A"], a["B"], a["C"], opaque, resources}));
    for (const char* name : {"root", "A", "B", "C"})
        EXPECT_EQ(a[name]->m_Walks, 1) << name;
    for (const char* name : {"D", "E", "F", "G"})
        EXPECT_EQ(a[name]->m_Walks, 0) << name;
    EXPECT_EQ(opaque->m_Walks, 0);
    // The walk changes no reference.
    EXPECT_EQ(a["B"]->m_References[1].GetInstanceID(), notLoaded);
}

TEST_F(UnusedAssetWalkTest, ScriptReportsAndTheFunctorReachUnreachedRowsOnly)
{
    WalkAsset* child = Make<WalkAsset>();
    WalkAsset* parent = Make<WalkAsset>();
    WalkAsset* other = Make<WalkAsset>();
    OpaqueAsset* opaque = Make<OpaqueAsset>();
    WalkAsset* rowless = Make<WalkAsset>();
    parent->m_References.push_back(PPtr<Object>(child->GetInstanceID()));
    m_Collector.rows.push_back(CollectedObject::Make(child));
    m_Collector.rows.push_back(CollectedObject::Make(parent));
    m_Collector.rows.push_back(CollectedObject::Make(other));
    m_Collector.rows.push_back(CollectedObject::Make(opaque));
    CreateCollectedObjectIndexMap(m_Collector);
    ReferenceWalker walker(m_Collector);

    Object* reported[] = {parent, nullptr, rowless, opaque, parent};
    ReachScriptReferencedObjects(reported, 5, walker);
    EXPECT_EQ(std::vector<std::int32_t>(walker.GetWorkList().begin(), walker.GetWorkList().end()),
              std::vector<std::int32_t>{1})
        << "the parent once; the opaque asset is reached without being queued";
    EXPECT_TRUE(m_Collector.rows[3].IsReached());

    EXPECT_EQ(walker.GetFunctor().Remap(other->GetInstanceID(), kNoMetaFlags), other->GetInstanceID());
    EXPECT_EQ(walker.GetFunctor().Remap(0, kNoMetaFlags), 0);
    EXPECT_EQ(walker.GetWorkList().size(), 2u);
    WalkReachedObjects(walker);
    for (const CollectedObject& row : m_Collector.rows)
        EXPECT_TRUE(row.IsReached());
    EXPECT_EQ(parent->m_Walks, 1);
    EXPECT_EQ(child->m_Walks, 1);
    EXPECT_EQ(rowless->m_Walks, 0);
}

TEST_F(UnusedAssetWalkTest, GameObjectsAndTransformsFollowTheirPersistence)
{
    // A persistent game object with a non-persistent child game object under its transform; each
    // has its transform at entry 0 and a walk component at entry 1.
    GameObject* top = MakeNode(nullptr, true);
    Transform* topTransform = static_cast<Transform*>(top->GetComponentPtrAtIndex(0));
    GameObject* child = MakeNode(topTransform, false);
    Transform* childTransform = static_cast<Transform*>(child->GetComponentPtrAtIndex(0));
    Component* topComponent = top->GetComponentPtrAtIndex(1);
    Component* childComponent = child->GetComponentPtrAtIndex(1);
    const std::vector<Object*> all = {top, topTransform, topComponent, child, childTransform, childComponent};

    struct Case
    {
        const char* what;
        Object* root;
        std::set<Object*> reached;
    };
    const Case cases[] = {
        // All of its components, the transform's children, nothing through the child's game object.
        {"persistent game object", top, {top, topTransform, topComponent, childTransform}},
        // A non-persistent game object reaches nothing; its component reached it by its own walk.
        {"non-persistent component", childComponent, {childComponent, child}},
        {"non-persistent game object", child, {child}},
        // The father, and through the father's persistence its game object and all its components.
        {"non-persistent transform", childTransform, {childTransform, topTransform, top, topComponent}},
        // A persistent component reaches its game object, which reaches all its components.
        {"persistent component", topComponent, {topComponent, top, topTransform, childTransform}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Walk(all, {c.root}), c.reached) << c.what;
}
} // namespace
