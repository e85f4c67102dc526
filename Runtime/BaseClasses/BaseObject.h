#pragma once
// Object: the root of every engine class. Each object carries its instance ID (at byte 8, where
// managed code reads it), a packed header word (memory label, hide flags, persistent bit, cached
// type index), the head of its event-listener list and the holder of its managed wrapper. Objects
// are made by their class factory through ProduceObject (ObjectLookup.h) and freed only through the
// DeleteObject family, which tells listeners, leaves the instance-ID map, cleans up, unbinds the
// wrapper, destroys and frees with the object's own label, in that order.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/ObjectScriptingBridge.h"
#include "Runtime/BaseClasses/ObjectTransferMacros.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Containers/DynamicArray.h"

// Values passed to Object::AwakeFromLoad.
enum AwakeFromLoadMode : int
{
    kDefaultAwakeFromLoad = 0,
    kDidLoadFromDisk = 3,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8,
    kAnimationAwakeFromLoad = 16,
};

// Process-wide operation restrictions (GetDisallowFlags).
enum DisallowFlag : std::uint32_t
{
    kDisallowImmediateDestruction = 1,
    kDisallowSendMessage = 4,
};

// The class record of a class: TypeOf<GameObject>() and the like.
template <class T>
const TypeInfo* TypeOf()
{
    return T::GetClassTypeInfo();
}

class Object
{
public:
    static constexpr std::uint32_t kMemLabelMask = 0x7FF;
    static constexpr std::uint32_t kHideFlagsShift = 13;
    static constexpr std::uint32_t kHideFlagsMask = 0x7F;
    static constexpr std::uint32_t kPersistentBit = 1u << 20;
    static constexpr std::uint32_t kCachedTypeIndexShift = 21;
    static constexpr std::uint32_t kNoCachedTypeIndex = 0x7FF;

    explicit Object(MemLabelIdentifier label);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual ~Object();
    // Runs once listeners heard of the destruction and the ID left the map, before the destructor.
    virtual void CleanupBeforeDelete() {}
    virtual void AwakeFromLoad(int awakeMode) { (void)awakeMode; }
    virtual void AwakeFromLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ResetFromOwner() {}
    virtual bool HasOwnManagedInstance() const { return false; }
    virtual const TypeInfo* GetTypeInfo() const { return GetClassTypeInfo(); }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) { (void)name; }
    virtual bool IgnoresReferenceTracking() const { return false; }
    // Stores the low 7 bits; every other header bit stays.
    virtual void SetHideFlags(int flags);
    virtual std::uint64_t GetRuntimeMemorySize() const { return 0; }
    // With a managed object: holds it by a strong handle. With null: unbinds the held managed
    // object from this engine object and releases the handle.
    virtual void SetScriptingWrapper(ScriptingObjectPtr wrapper);
    virtual bool HasInstanceDependentLayout() const { return false; }
    virtual void VirtualTransferStreamWrite(StreamWriteTransfer& transfer) { (void)transfer; }
    virtual void VirtualTransferStreamRead(StreamReadTransfer& transfer) { (void)transfer; }
    virtual void VirtualTransferRemap(PPtrRemapTransfer& transfer) { (void)transfer; }
    virtual void VirtualTransferTypeTree(TypeTreeBuilder& transfer) { (void)transfer; }
    virtual void VirtualTransferSwappedRead(SwappedStreamReadTransfer& transfer) { (void)transfer; }
    virtual void VirtualTransferSafeRead(SafeReadTransfer& transfer) { (void)transfer; }
    virtual void ReservedHook() {}

    // Object's own field routines serialize nothing; every class's routine starts with its base's.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        (void)transfer;
    }

    static const TypeInfo* GetClassTypeInfo() { return &s_TypeInfo; }
    // Registers class 0 ("Object", abstract, no base, no factory).
    static void RegisterClass();

    InstanceID GetInstanceID() const { return m_InstanceID; }
    MemLabelIdentifier GetMemoryLabel() const
    {
        return static_cast<MemLabelIdentifier>(m_Header & kMemLabelMask);
    }
    int GetHideFlags() const { return static_cast<int>((m_Header >> kHideFlagsShift) & kHideFlagsMask); }
    bool IsPersistent() const { return (m_Header & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    std::uint32_t GetCachedTypeIndex() const { return m_Header >> kCachedTypeIndexShift; }
    // Whether the object's class is type or derives from it, by the cached type index.
    bool IsDerivedFrom(const TypeInfo* type) const
    {
        return TypeInfo::IsTypeIndexDerivedFrom(GetCachedTypeIndex(), type);
    }
    template <class T>
    bool IsDerivedFrom() const
    {
        return IsDerivedFrom(TypeOf<T>());
    }

    // Copies the class's type index into the header; classes without an index that fits (not
    // numbered) cache the all-ones "not cached" value, which matches no class.
    static void SetCachedTypeIndex(Object* object);
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }

    // Registration in the instance-ID map (ObjectLookup.h has the lock and the map).
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDUnlocked(Object* object);
    static Object* AllocateAndRegisterInstanceID(Object* object);
    static Object* AllocateAndRegisterInstanceIDUnlocked(Object* object);

    // Searches over every live object, in map order, by cached type index; no lock. With the flag
    // the whole output (earlier contents included) is sorted ascending by instance ID. A null type
    // appends nothing.
    static void FindObjectsOfType(const TypeInfo* type, dynamic_array<Object*>& out, bool sortByInstanceID);
    static void FindInstanceIDsOfType(const TypeInfo* type, dynamic_array<std::int32_t>& out, bool sorted);
    // The same over a null-terminated list of classes; each object once, no sorting.
    static void FindObjectsOfTypes(dynamic_array<Object*>& out, const TypeInfo* first, ...);
    static void FindInstanceIDsOfTypes(dynamic_array<std::int32_t>& out, const TypeInfo* first, ...);

    // Event listeners; a listener is the pair {callback, userData}.
    void AddEvent(EventCallback* callback, void* userData);
    void RemoveEvent(EventCallback* callback, void* userData);
    bool HasEvent(EventCallback* callback, void* userData) const;
    void InvokeEvent(std::int32_t eventType);
    const EventNode* GetEventList() const { return m_EventList; }

    const ScriptingGCHandle& GetScriptingHandle() const { return m_ScriptingHandle; }
    void MakeScriptingReferenceWeak();
    bool MakeScriptingReferenceStrong();

    // Tells listeners, leaves the map, runs the object-destroyed hook and CleanupBeforeDelete,
    // clears the ID and unbinds the managed wrapper; does not free.
    static void Unregister(Object* object);
    // Destructor and free with the object's label, without unregistering.
    static void DestructAndFree(Object* object);

    // Creates the instance-ID map and registers class 0; StaticDestroy frees the map.
    static bool StaticInitialize();
    static void StaticDestroy();

protected:
    static TypeInfo s_TypeInfo;

private:
    InstanceID m_InstanceID;
    std::uint32_t m_Header;
    EventNode* m_EventList;
    ScriptingGCHandle m_ScriptingHandle;
};

// Managed code reads an engine object's ID at this byte offset.
int GetOffsetOfInstanceIDInCPlusPlusObject();

// Destruction; null is ignored by every form. DeleteObject first makes a persistent object
// unpersistent (before the lock), DeleteObjectLocked skips that, DeleteObjectUnlocked expects the
// caller to hold the instance-ID lock. DeleteObjectByInstanceID forgets the ID's file location and
// deletes the live object, if any.
void DeleteObject(Object* object);
void DeleteObjectLocked(Object* object);
void DeleteObjectUnlocked(Object* object);
void DeleteObjectByInstanceID(InstanceID id);

// Main-thread globals without locking.
std::uint32_t GetDisallowFlags();
std::uint32_t SetDisallowFlags(std::uint32_t flags); // returns the previous value
bool IsWorldPlaying();
void SetWorldPlaying(bool playing);

typedef void ObjectDestroyedHook(InstanceID id);
void SetObjectDestroyedHook(ObjectDestroyedHook* hook);

// The object model's run-time initialisation and clean-up (order 0): the type registry, the
// instance-ID map with class 0, and the event-node pool. Safe to call again while set up.
bool ObjectModuleInitialize();
void ObjectModuleCleanup();
