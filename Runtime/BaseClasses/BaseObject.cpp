#include "Runtime/BaseClasses/BaseObject.h"

#include <cstddef>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/PersistentObjectBridge.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"

TypeInfo Object::s_TypeInfo;

namespace
{
std::uint32_t s_DisallowFlags = 0;
bool s_WorldPlaying = true;
ObjectDestroyedHook* s_ObjectDestroyedHook = nullptr;

void ObjectModuleInitializeCallback(void*)
{
    ObjectModuleInitialize();
}

void ObjectModuleCleanupCallback(void*)
{
    ObjectModuleCleanup();
}

void EventManagerInitializeCallback(void*)
{
    CreateEventManager();
}

void EventManagerCleanupCallback(void*)
{
    DestroyEventManager();
}

RegisterRuntimeInitializeAndCleanup s_ObjectModuleRegistration(&ObjectModuleInitializeCallback,
                                                               &ObjectModuleCleanupCallback, 0);
RegisterRuntimeInitializeAndCleanup s_EventManagerRegistration(&EventManagerInitializeCallback,
                                                               &EventManagerCleanupCallback, 0);
} // namespace

Object::Object(MemLabelIdentifier label)
    : m_InstanceID(0), m_Header((static_cast<std::uint32_t>(label) & kMemLabelMask) |
                                (kNoCachedTypeIndex << kCachedTypeIndexShift)),
      m_EventList(nullptr)
{
}

Object::~Object() = default;

void Object::RegisterClass()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    TypeRegistrationRecord record;
    record.name = "Object";
    record.namespaceName = "";
    record.classID = 0;
    record.size = sizeof(Object);
    record.isAbstract = true;
    record.storage = &s_TypeInfo;
    registry->RegisterClass(&record);
}

int GetOffsetOfInstanceIDInCPlusPlusObject()
{
    // The ID is the first field after the virtual-table pointer in every class.
    return static_cast<int>(sizeof(void*));
}

void Object::SetHideFlags(int flags)
{
    m_Header = (m_Header & ~(kHideFlagsMask << kHideFlagsShift)) |
               ((static_cast<std::uint32_t>(flags) & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Header |= kPersistentBit;
    else
        m_Header &= ~kPersistentBit;
}

void Object::SetScriptingWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper != nullptr)
    {
        m_ScriptingHandle.AcquireStrong(wrapper);
        return;
    }
    if (!m_ScriptingHandle.HasTarget())
        return;
    BindScriptingWrapper(m_ScriptingHandle.Resolve(), nullptr);
    m_ScriptingHandle.Release();
}

void Object::MakeScriptingReferenceWeak()
{
    if (!m_ScriptingHandle.HasTarget())
        return;
    ScriptingGCHandle weak;
    weak.Acquire(m_ScriptingHandle.Resolve(), kScriptingGCHandleWeak);
    SetScriptingWrapper(nullptr);
    m_ScriptingHandle = weak;
}

bool Object::MakeScriptingReferenceStrong()
{
    if (!m_ScriptingHandle.HasTarget())
        return false;
    ScriptingObjectPtr managed = m_ScriptingHandle.Resolve();
    m_ScriptingHandle.Release();
    if (managed == nullptr)
        return false;
    SetScriptingWrapper(managed);
    return true;
}

void Object::AddEvent(EventCallback* callback, void* userData)
{
    AddEventToList(m_EventList, callback, userData);
}

void Object::RemoveEvent(EventCallback* callback, void* userData)
{
    RemoveEventFromList(m_EventList, callback, userData);
}

bool Object::HasEvent(EventCallback* callback, void* userData) const
{
    return ListHasEvent(m_EventList, callback, userData);
}

void Object::InvokeEvent(std::int32_t eventType)
{
    InvokeEventList(m_EventList, this, eventType);
}

void Object::Unregister(Object* object)
{
    if (object == nullptr)
        return;
    if (object->m_EventList != nullptr)
    {
        InvokeEventList(object->m_EventList, object, kWillDestroyEvent);
        // Listeners may have removed or added nodes meanwhile: release the list as it is now.
        if (EventManager* events = GetEventManager())
            events->ReleaseList(object->m_EventList);
        object->m_EventList = nullptr;
    }

    // Only the object's own entry goes: an unregistered object that shares an ID with a registered
    // one must not take that one's entry with it.
    if (InstanceIdMap* map = GetInstanceIdMap())
    {
        InstanceIdMap::iterator found = map->Find(object->m_InstanceID);
        if (found != map->end() && found->value == object)
            map->Erase(object->m_InstanceID);
    }
    if (s_ObjectDestroyedHook != nullptr)
        s_ObjectDestroyedHook(object->m_InstanceID);
    object->CleanupBeforeDelete();
    object->m_InstanceID = 0;
    if (object->m_ScriptingHandle.HasTarget())
        object->SetScriptingWrapper(nullptr);
}

void Object::DestructAndFree(Object* object)
{
    if (object == nullptr)
        return;
    const MemLabelIdentifier label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

bool Object::StaticInitialize()
{
    if (GetInstanceIdMap() != nullptr)
        return true;
    InstanceIdMap* map = InstanceIdMap::Create();
    if (map == nullptr)
    {
        ErrorString("The instance-ID map could not be created.");
        return false;
    }
    SetInstanceIdMap(map);
    RegisterClass();
    return true;
}

void Object::StaticDestroy()
{
    InstanceIdMap* map = GetInstanceIdMap();
    SetInstanceIdMap(nullptr);
    InstanceIdMap::Destroy(map);
}

namespace
{
void MakeUnpersistent(Object* object, int mode)
{
    if (PersistentObjectBridge* bridge = GetPersistentObjectBridge())
        bridge->MakeObjectUnpersistent(object->GetInstanceID(), mode);
    else
        object->SetIsPersistent(false);
}
} // namespace

void DeleteObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
        MakeUnpersistent(object, 1);
    DeleteObjectLocked(object);
}

void DeleteObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    InstanceIdMap::AutoLock lock;
    DeleteObjectUnlocked(object);
}

void DeleteObjectUnlocked(Object* object)
{
    if (object == nullptr)
        return;
    Object::Unregister(object);
    Object::DestructAndFree(object);
}

void DeleteObjectByInstanceID(InstanceID id)
{
    PersistentObjectBridge* bridge = GetPersistentObjectBridge();
    if (bridge != nullptr)
        bridge->MakeObjectUnpersistent(id, 0);
    if (id == 0)
        return;
    InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return;
    InstanceIdMap::iterator found = map->Find(id);
    if (found == map->end())
        return;
    Object* object = found->value;
    if (bridge == nullptr)
        object->SetIsPersistent(false);
    DeleteObjectLocked(object);
}

std::uint32_t GetDisallowFlags()
{
    return s_DisallowFlags;
}

std::uint32_t SetDisallowFlags(std::uint32_t flags)
{
    const std::uint32_t previous = s_DisallowFlags;
    s_DisallowFlags = flags;
    return previous;
}

bool IsWorldPlaying()
{
    return s_WorldPlaying;
}

void SetWorldPlaying(bool playing)
{
    s_WorldPlaying = playing;
}

void SetObjectDestroyedHook(ObjectDestroyedHook* hook)
{
    s_ObjectDestroyedHook = hook;
}

bool ObjectModuleInitialize()
{
    if (!CreateTypeRegistry())
        return false;
    return Object::StaticInitialize();
}

void ObjectModuleCleanup()
{
    Object::StaticDestroy();
    DestroyTypeRegistry();
}
