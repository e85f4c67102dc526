#include "Runtime/Serialize/LoadedObjectAwakeQueue.h"

#include <algorithm>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/TypeSortOrderTable.h"

namespace
{
// Stands in for a class this build does not have: no record equals it and nothing derives from it.
const TypeInfo s_AbsentClass;

const TypeInfo* ClassNamed(const char* name)
{
    const TypeInfo* type = FindTypeByName(name);
    return type != nullptr ? type : &s_AbsentClass;
}

const TypeInfo* TypeOfObject(const Object& object)
{
    const std::uint32_t cached = object.GetCachedTypeIndex();
    const RuntimeTypeArray& types = GetRuntimeTypes();
    if (cached < types.count && types.types[cached] != nullptr)
        return types.types[cached];
    return object.GetTypeInfo();
}

// The item's object as it is now: live, or loaded again from its file; null when gone.
Object* FindItemObject(const LoadedObjectAwakeQueue::Item& item)
{
    if (item.instanceID == 0)
        return nullptr;
    return InstanceIDToObject(item.instanceID, false);
}

bool DerivesFrom(const TypeInfo* type, const TypeInfo* base)
{
    return base != &s_AbsentClass && type->IsDerivedFrom(base);
}
} // namespace

LoadedObjectAwakeQueue::LoadedObjectAwakeQueue(MemLabelIdentifier label) : m_Label(label)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.set_memory_label(label);
    m_Classes.gameManager = ClassNamed("GameManager");
    m_Classes.gameObject = ClassNamed("GameObject");
    m_Classes.transform = ClassNamed("Transform");
    m_Classes.texture = ClassNamed("Texture");
    m_Classes.shader = ClassNamed("Shader");
    m_Classes.material = ClassNamed("Material");
    m_Classes.terrainData = ClassNamed("TerrainData");
    m_Classes.canvas = ClassNamed("Canvas");
    m_Classes.rigidbody = ClassNamed("Rigidbody");
    m_Classes.rigidbody2D = ClassNamed("Rigidbody2D");
    m_Classes.compositeCollider2D = ClassNamed("CompositeCollider2D");
    m_Classes.collider2D = ClassNamed("Collider2D");
    m_Classes.component = ClassNamed("Component");
    m_Classes.animator = ClassNamed("Animator");
    m_Classes.sortingGroup = ClassNamed("SortingGroup");
    m_Classes.monoBehaviour = ClassNamed("MonoBehaviour");
}

int LoadedObjectAwakeQueue::GetBucketOf(const TypeInfo* type) const
{
    const int overridden = GetTypeSortOrderTable().GetBucket(type);
    if (overridden != TypeSortOrderTable::kNoBucketOverride)
        return overridden;
    const ClassTests& c = m_Classes;
    if (DerivesFrom(type, c.transform))
        return kTransformBucket;
    if (type == c.monoBehaviour)
        return kMonoBehaviourBucket;
    if (type == c.gameObject)
        return kGameObjectBucket;
    if (type == c.terrainData)
        return kTerrainDataBucket;
    if (type == c.animator)
        return kAnimatorBucket;
    if (type == c.rigidbody || type == c.rigidbody2D)
        return kRigidbodyBucket;
    if (type == c.compositeCollider2D)
        return kCompositeCollider2DBucket;
    if (DerivesFrom(type, c.collider2D))
        return kCollider2DBucket;
    if (type == c.canvas)
        return kCanvasBucket;
    if (type == c.sortingGroup)
        return kSortingGroupBucket;
    if (DerivesFrom(type, c.component))
        return kComponentBucket;
    if (DerivesFrom(type, c.gameManager))
        return kGameManagerBucket;
    if (type == c.material)
        return kMaterialBucket;
    if (type == c.shader)
        return kShaderBucket;
    if (DerivesFrom(type, c.texture))
        return kTextureBucket;
    return kOtherBucket;
}

void LoadedObjectAwakeQueue::Reserve(std::uint32_t n)
{
    for (int i = 1; i < kBucketCount; ++i)
        m_Buckets[i].reserve(n);
}

void LoadedObjectAwakeQueue::Add(Object* object)
{
    const TypeInfo* type = TypeOfObject(*object);
    // Batches come in runs of one class: the last class's bucket is kept.
    if (type != m_LastAddedType)
    {
        m_LastAddedType = type;
        m_LastAddedBucket = GetBucketOf(type);
    }
    m_Buckets[m_LastAddedBucket].push_back(Item{object, object->GetInstanceID(), type});
}

bool LoadedObjectAwakeQueue::Contains(Object* object) const
{
    const InstanceID id = object->GetInstanceID();
    const dynamic_array<Item>& bucket = m_Buckets[GetBucketOf(TypeOfObject(*object))];
    return std::any_of(bucket.begin(), bucket.end(),
                       [id](const Item& item) { return item.instanceID == id; });
}

namespace
{
// How far ahead of the item in hand the map's bucket of a later item is fetched.
constexpr std::size_t kPrefetchDistance = 8;
} // namespace

void LoadedObjectAwakeQueue::RegisterInstanceIDs()
{
    InstanceIdMap::AutoLock lock;
    std::size_t total = 0;
    for (const dynamic_array<Item>& bucket : m_Buckets)
        total += bucket.size();
    if (InstanceIdMap* map = GetInstanceIdMap())
        map->Reserve(total);
    for (const dynamic_array<Item>& bucket : m_Buckets)
        RegisterInstanceIDs(bucket.data(), bucket.size());
}

void LoadedObjectAwakeQueue::RegisterInstanceIDs(const Item* items, std::size_t count)
{
    const InstanceIdMap* map = GetInstanceIdMap();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i + kPrefetchDistance < count)
        {
            __builtin_prefetch(items[i + kPrefetchDistance].object);
            if (map != nullptr)
                map->Prefetch(items[i + kPrefetchDistance].instanceID);
        }
        Object::RegisterInstanceIDUnlocked(items[i].object);
    }
}

void LoadedObjectAwakeQueue::ExtractAllInstanceIDs(dynamic_array<std::int32_t>& out) const
{
    std::size_t total = out.size();
    for (const dynamic_array<Item>& bucket : m_Buckets)
        total += bucket.size();
    out.reserve(total);
    for (const dynamic_array<Item>& bucket : m_Buckets)
        for (const Item& item : bucket)
            out.push_back(item.instanceID);
}

void LoadedObjectAwakeQueue::ClearBucket(int bucket)
{
    m_Buckets[bucket] = dynamic_array<Item>(m_Label);
}

void LoadedObjectAwakeQueue::CheckBucketConsistency(int bucket)
{
    // Indexed afresh each time and bounded by the size at the start: checks may add to the queue.
    const std::size_t count = m_Buckets[bucket].size();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (Object* object = FindItemObject(m_Buckets[bucket][i]))
            object->CheckConsistency();
    }
}

void LoadedObjectAwakeQueue::AwakeBucket(int bucket, int awakeMode)
{
    const std::size_t count = m_Buckets[bucket].size();
    const InstanceIdMap* map = GetInstanceIdMap();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i + kPrefetchDistance < count)
        {
            const Item& later = m_Buckets[bucket][i + kPrefetchDistance];
            __builtin_prefetch(later.object);
            if (map != nullptr)
                map->Prefetch(later.instanceID);
        }
        if (Object* object = FindItemObject(m_Buckets[bucket][i]))
            object->AwakeFromLoad(awakeMode);
    }
}

void LoadedObjectAwakeQueue::AwakeFromLoad(int awakeMode, bool checkConsistency)
{
    if (checkConsistency)
    {
        CheckBucketConsistency(kGameObjectBucket);
        CheckBucketConsistency(kTransformBucket);
    }
    for (int i = 0; i < kBucketCount; ++i)
    {
        dynamic_array<Item>& bucket = m_Buckets[i];
        if (i == kMonoBehaviourBucket && !bucket.empty())
        {
            // Keys first, so each object's script is looked up once.
            struct Keyed
            {
                std::int32_t key;
                Item item;
            };
            dynamic_array<Keyed> keyed(kMemTempAlloc);
            keyed.reserve(bucket.size());
            const TypeSortOrderTable& table = GetTypeSortOrderTable();
            for (const Item& item : bucket)
                keyed.push_back(Keyed{table.GetSecondaryOrder(item.instanceID, item.type), item});
            std::sort(keyed.begin(), keyed.end(),
                      [](const Keyed& x, const Keyed& y)
                      {
                          if (x.key != y.key)
                              return x.key < y.key;
                          return x.item.instanceID > y.item.instanceID;
                      });
            for (std::size_t j = 0; j < keyed.size(); ++j)
                bucket[j] = keyed[j].item;
        }
        if (checkConsistency && i != kGameObjectBucket && i != kTransformBucket)
            CheckBucketConsistency(i);
        AwakeBucket(i, awakeMode);
    }
}

void LoadedObjectAwakeQueue::SortBucketByInstanceID(int bucket)
{
    dynamic_array<Item>& items = m_Buckets[bucket];
    const auto ascending = [](const Item& x, const Item& y) { return x.instanceID < y.instanceID; };
    if (!std::is_sorted(items.begin(), items.end(), ascending))
        std::sort(items.begin(), items.end(), ascending);
}

void LoadedObjectAwakeQueue::AwakeBucketSortedByInstanceID(int bucket, int awakeMode)
{
    SortBucketByInstanceID(bucket);
    if (bucket != kGameObjectBucket)
    {
        AwakeBucket(bucket, awakeMode);
        return;
    }
    // A SendMessage while a game object wakes is then reported as a warning.
    const std::uint32_t previous = SetDisallowFlags(kDisallowSendMessage);
    AwakeBucket(bucket, awakeMode);
    SetDisallowFlags(previous);
}

void LoadedObjectAwakeQueue::PersistentManagerAwakeFromLoad()
{
    for (int i = 0; i < kBucketCount; ++i)
        AwakeBucketSortedByInstanceID(i, kDidLoadFromDisk);
}

void CallAwakeFromLoad(Object* object, int awakeMode)
{
    object->AwakeFromLoad(awakeMode);
}
