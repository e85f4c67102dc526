#pragma once
// LoadedObjectAwakeQueue: a batch of objects that came into being together (read from files,
// cloned, activated), woken so that nothing wakes before what it depends on. Each object is filed
// into one of 16 buckets by its class and the buckets wake in number order: game managers, game
// objects, transforms, textures, shaders, materials, terrain data, other assets, canvases,
// rigidbodies, composite colliders, 2-D colliders, other components, animators, sorting groups and
// script behaviours last. The queue is a short-lived value of its owner on the main thread; it
// owns its bucket arrays, never the objects, and finds each object again by instance ID when it
// wakes it, so an object destroyed by an earlier awake of the batch is skipped.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class Object;
struct TypeInfo;

class LoadedObjectAwakeQueue
{
public:
    static constexpr int kBucketCount = 16;
    enum Bucket : int
    {
        kGameManagerBucket = 0,
        kGameObjectBucket = 1,
        kTransformBucket = 2,
        kTextureBucket = 3,
        kShaderBucket = 4,
        kMaterialBucket = 5,
        kTerrainDataBucket = 6,
        kOtherBucket = 7,
        kCanvasBucket = 8,
        kRigidbodyBucket = 9,
        kCompositeCollider2DBucket = 10,
        kCollider2DBucket = 11,
        kComponentBucket = 12,
        kAnimatorBucket = 13,
        kSortingGroupBucket = 14,
        kMonoBehaviourBucket = 15,
    };

    struct Item
    {
        Object* object;
        InstanceID instanceID;
        const TypeInfo* type;
    };

    explicit LoadedObjectAwakeQueue(MemLabelIdentifier label);
    LoadedObjectAwakeQueue(const LoadedObjectAwakeQueue&) = delete;
    LoadedObjectAwakeQueue& operator=(const LoadedObjectAwakeQueue&) = delete;

    // Room for n items in each of buckets 1 to 15.
    void Reserve(std::uint32_t n);
    // object must not be null; an object added twice is queued twice.
    void Add(Object* object);
    bool Contains(Object* object) const;
    // The bucket the object's class files into.
    int GetBucketOf(const TypeInfo* type) const;

    // Enters every item into the instance-ID map under the instance-ID lock; the twin expects the
    // caller to hold it.
    void RegisterInstanceIDs();
    static void RegisterInstanceIDs(const Item* items, std::size_t count);
    // Appends every item's instance ID, bucket 0 first.
    void ExtractAllInstanceIDs(dynamic_array<std::int32_t>& out) const;
    void ClearBucket(int bucket);
    // Puts the bucket in ascending instance-ID order (loads add their objects in that order
    // already, so a sorted bucket is only checked).
    void SortBucketByInstanceID(int bucket);
    const dynamic_array<Item>& GetBucket(int bucket) const { return m_Buckets[bucket]; }

    // The general pass: buckets in order, bucket 15 by script execution order (equal orders from
    // the highest instance ID down); with checkConsistency, game objects and transforms are
    // checked first and every other bucket right before its awake.
    void AwakeFromLoad(int awakeMode, bool checkConsistency);
    // The pass after reading from disk: every bucket by ascending instance ID, mode 3.
    void PersistentManagerAwakeFromLoad();
    void AwakeBucketSortedByInstanceID(int bucket, int awakeMode);

private:
    struct ClassTests
    {
        const TypeInfo* gameManager;
        const TypeInfo* gameObject;
        const TypeInfo* transform;
        const TypeInfo* texture;
        const TypeInfo* shader;
        const TypeInfo* material;
        const TypeInfo* terrainData;
        const TypeInfo* canvas;
        const TypeInfo* rigidbody;
        const TypeInfo* rigidbody2D;
        const TypeInfo* compositeCollider2D;
        const TypeInfo* collider2D;
        const TypeInfo* component;
        const TypeInfo* animator;
        const TypeInfo* sortingGroup;
        const TypeInfo* monoBehaviour;
    };

    void ResolveClassTests();
    void CheckBucketConsistency(int bucket);
    void AwakeBucket(int bucket, int awakeMode);

    dynamic_array<Item> m_Buckets[kBucketCount];
    MemLabelIdentifier m_Label;
    // Resolved by name when the queue is made; a class not in this build matches nothing.
    ClassTests m_Classes;
    const TypeInfo* m_LastAddedType = nullptr;
    int m_LastAddedBucket = 0;
};

// Object::AwakeFromLoad with the mode on one object.
void CallAwakeFromLoad(Object* object, int awakeMode);
