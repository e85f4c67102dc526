#include "Runtime/BaseClasses/ObjectLookup.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <limits>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentObjectBridge.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<std::int64_t> s_RuntimeInstanceIDCounter{-10};
InstanceIdMap* s_InstanceIdMap = nullptr;
PersistentObjectBridge* s_PersistentBridge = nullptr;

void InsertIntoMap(Object* object)
{
    if (s_InstanceIdMap == nullptr)
    {
        ErrorString("An object was registered before the instance-ID map exists.");
        return;
    }
    s_InstanceIdMap->Insert(object->GetInstanceID(), object);
}

Object* FindInMap(InstanceID id)
{
    if (s_InstanceIdMap == nullptr)
        return nullptr;
    InstanceIdMap::iterator found = s_InstanceIdMap->Find(id);
    return found == s_InstanceIdMap->end() ? nullptr : found->value;
}

Object* MainThreadLookup(InstanceID id)
{
    if (id == 0)
        return nullptr;
    if (Object* object = FindInMap(id))
        return object;
    return id > 0 ? LoadPersistentObject(id) : nullptr;
}

// Whether the object matches any class of a null-terminated list.
bool MatchesAny(const Object* object, const TypeInfo* first, va_list args)
{
    va_list walk;
    va_copy(walk, args);
    bool matches = false;
    for (const TypeInfo* type = first; type != nullptr; type = va_arg(walk, const TypeInfo*))
    {
        if (object->IsDerivedFrom(type))
        {
            matches = true;
            break;
        }
    }
    va_end(walk);
    return matches;
}
} // namespace

void SetPersistentObjectBridge(PersistentObjectBridge* bridge)
{
    s_PersistentBridge = bridge;
}

PersistentObjectBridge* GetPersistentObjectBridge()
{
    return s_PersistentBridge;
}

InstanceID NextRuntimeInstanceID()
{
    const std::int64_t value = s_RuntimeInstanceIDCounter.fetch_sub(2, std::memory_order_relaxed) - 2;
    if (value < std::numeric_limits<InstanceID>::min())
    {
        // Past this point the IDs would wrap to positive numbers and reach 0, -1 and -2, naming
        // file objects, null and the map's reserved keys: stop before any two objects share one.
        ReportLogMessage("The run-time instance IDs are exhausted; the process cannot create more objects", 0,
                         __FILE__, __LINE__, kLogModeError, 0, 0, 0);
        abort();
    }
    return static_cast<InstanceID>(value);
}

void SetNextRuntimeInstanceIDCounter(std::int64_t lastHandedOut)
{
    s_RuntimeInstanceIDCounter.store(lastHandedOut, std::memory_order_relaxed);
}

InstanceIdMap* GetInstanceIdMap()
{
    return s_InstanceIdMap;
}

void SetInstanceIdMap(InstanceIdMap* map)
{
    s_InstanceIdMap = map;
}

void Object::SetCachedTypeIndex(Object* object)
{
    const std::uint32_t index = object->GetTypeInfo()->typeIndex;
    const std::uint32_t cached = index < kNoCachedTypeIndex ? index : kNoCachedTypeIndex;
    object->m_Header = (object->m_Header & ~(kNoCachedTypeIndex << kCachedTypeIndexShift)) |
                       (cached << kCachedTypeIndexShift);
}

void Object::RegisterInstanceID(Object* object)
{
    InstanceIdMap::AutoLock lock;
    InsertIntoMap(object);
}

void Object::RegisterInstanceIDUnlocked(Object* object)
{
    SetCachedTypeIndex(object);
    InsertIntoMap(object);
}

Object* Object::AllocateAndRegisterInstanceID(Object* object)
{
    InstanceIdMap::AutoLock lock;
    return AllocateAndRegisterInstanceIDUnlocked(object);
}

Object* Object::AllocateAndRegisterInstanceIDUnlocked(Object* object)
{
    object->m_InstanceID = NextRuntimeInstanceID();
    SetCachedTypeIndex(object);
    InsertIntoMap(object);
    return object;
}

Object* ProduceObject(const TypeInfo* type, InstanceID id, MemLabelIdentifier label, ObjectCreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    if (id != 0)
    {
        object->SetInstanceID(id);
        Object::SetCachedTypeIndex(object);
        if (mode == kCreateObjectDefault)
            Object::RegisterInstanceID(object);
        else if (mode == kCreateObjectDefaultNoLock)
            InsertIntoMap(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        Object::AllocateAndRegisterInstanceIDUnlocked(object);
    else
        Object::AllocateAndRegisterInstanceID(object);
    return object;
}

Object* InstanceIDToObject(InstanceID id, bool onLoadingThread)
{
    if (onLoadingThread)
    {
        if (s_PersistentBridge != nullptr)
            return s_PersistentBridge->FindObjectForLoadingThread(id);
        InstanceIdMap::AutoLock lock;
        return id == 0 ? nullptr : FindInMap(id);
    }
    return MainThreadLookup(id);
}

Object* InstanceIDToObjectThreadSafe(InstanceID id, bool takeLock)
{
    if (!takeLock)
        return MainThreadLookup(id);
    Object* object = nullptr;
    {
        InstanceIdMap::AutoLock lock;
        object = FindInMap(id);
    }
    if (object != nullptr)
        return object;
    return s_PersistentBridge == nullptr ? nullptr : s_PersistentBridge->FindObjectBeingLoaded(id);
}

Object* LoadPersistentObject(InstanceID id)
{
    if (id <= 0 || s_PersistentBridge == nullptr)
        return nullptr;
    return s_PersistentBridge->LoadObject(id);
}

bool IsObjectAvailable(InstanceID id)
{
    if (s_InstanceIdMap != nullptr && s_InstanceIdMap->GetLiveCount() != 0 && FindInMap(id) != nullptr)
        return true;
    return s_PersistentBridge != nullptr && s_PersistentBridge->IsObjectAvailableOnDisk(id);
}

void FilterUnloadedInstanceIDs(std::int32_t* ids, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (FindInMap(ids[i]) != nullptr)
            ids[i] = 0;
    }
}

Object* InstanceIDToObjectOfType(InstanceID id, const TypeInfo* type)
{
    Object* object = MainThreadLookup(id);
    return object != nullptr && type != nullptr && object->IsDerivedFrom(type) ? object : nullptr;
}

void Object::FindObjectsOfType(const TypeInfo* type, dynamic_array<Object*>& out, bool sortByInstanceID)
{
    if (type != nullptr && s_InstanceIdMap != nullptr)
    {
        for (InstanceIdMap::iterator it = s_InstanceIdMap->begin(); it != s_InstanceIdMap->end(); ++it)
        {
            if (it->value->IsDerivedFrom(type))
                out.push_back(it->value);
        }
    }
    if (sortByInstanceID)
        std::sort(out.begin(), out.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindInstanceIDsOfType(const TypeInfo* type, dynamic_array<std::int32_t>& out, bool sorted)
{
    if (type != nullptr && s_InstanceIdMap != nullptr)
    {
        for (InstanceIdMap::iterator it = s_InstanceIdMap->begin(); it != s_InstanceIdMap->end(); ++it)
        {
            if (it->value->IsDerivedFrom(type))
                out.push_back(it->key);
        }
    }
    if (sorted)
        std::sort(out.begin(), out.end());
}

void Object::FindObjectsOfTypes(dynamic_array<Object*>& out, const TypeInfo* first, ...)
{
    if (first == nullptr || s_InstanceIdMap == nullptr)
        return;
    va_list args;
    va_start(args, first);
    for (InstanceIdMap::iterator it = s_InstanceIdMap->begin(); it != s_InstanceIdMap->end(); ++it)
    {
        if (MatchesAny(it->value, first, args))
            out.push_back(it->value);
    }
    va_end(args);
}

void Object::FindInstanceIDsOfTypes(dynamic_array<std::int32_t>& out, const TypeInfo* first, ...)
{
    if (first == nullptr || s_InstanceIdMap == nullptr)
        return;
    va_list args;
    va_start(args, first);
    for (InstanceIdMap::iterator it = s_InstanceIdMap->begin(); it != s_InstanceIdMap->end(); ++it)
    {
        if (MatchesAny(it->value, first, args))
            out.push_back(it->key);
    }
    va_end(args);
}
