#include "Runtime/Mono/ScriptingWrappers.h"

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/PersistentObjectBridge.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The object's wrapper if it has one; no lock.
ScriptingObjectPtr CurrentWrapper(const Object& object)
{
    return object.GetScriptingHandle().Resolve();
}

ScriptingClassPtr WrapperClassFor(const Object& object)
{
    const MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    if (ScriptingClassPtr klass = manager->GetClassForTypeIndex(object.GetCachedTypeIndex()))
        return klass;
    const TypeInfo* base = object.GetTypeInfo()->base;
    if (base == nullptr || base == TypeOf<Object>())
        return nullptr;
    return GetScriptingClassForTypeOrBase(base);
}
} // namespace

ScriptingObjectPtr ScriptingWrapperForObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr wrapper = CurrentWrapper(*object))
        return wrapper;
    if (object->HasOwnManagedInstance())
        return nullptr;
    return NewScriptingObjectForEngineObject(WrapperClassFor(*object), object);
}

ScriptingObjectPtr CreateScriptingWrapperForObject(ScriptingObjectPtr wrapper, Object* object)
{
    if (wrapper == nullptr || object == nullptr)
        return nullptr;
    InstanceIdMap::AutoLock lock;
    if (ScriptingObjectPtr existing = CurrentWrapper(*object))
        return existing;
    BindScriptingWrapper(wrapper, object);
    object->SetScriptingWrapper(wrapper);
    return wrapper;
}

ScriptingObjectPtr NewScriptingObjectForEngineObject(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr created = NewScriptingObject(klass);
    return created != nullptr ? CreateScriptingWrapperForObject(created, object) : nullptr;
}

ScriptingObjectPtr NewScriptingObjectForEngineObjectConstructed(ScriptingClassPtr klass, Object* object,
                                                                ScriptingObjectPtr* exception)
{
    ScriptingObjectPtr created = NewScriptingObject(klass);
    if (created == nullptr)
        return nullptr;
    ScriptingObjectPtr inUse = CreateScriptingWrapperForObject(created, object);
    // An object that had its wrapper already keeps it as it is; the new one is never used.
    if (inUse == created)
        CallDefaultConstructor(created, exception);
    return inUse;
}

ScriptingObjectPtr InstanceIDToScriptingObject(InstanceID id)
{
    if (id == 0)
        return nullptr;
    return ScriptingWrapperForObject(InstanceIDToObject(id, false));
}

ScriptingObjectPtr GetScriptingObjectForInstanceID(InstanceID id, int transferFlags)
{
    if ((transferFlags & kTransferLoadingThread) == 0)
        return InstanceIDToScriptingObject(id);
    if (id == 0)
        return nullptr;
    {
        InstanceIdMap::AutoLock lock;
        InstanceIdMap* map = GetInstanceIdMap();
        if (map != nullptr)
        {
            const InstanceIdMap::iterator found = map->Find(id);
            if (found != map->end() && found->value != nullptr)
                return ScriptingWrapperForObject(found->value);
        }
    }
    PersistentObjectBridge* persistent = GetPersistentObjectBridge();
    Object* object = persistent != nullptr ? persistent->FindObjectForLoadingThread(id) : nullptr;
    return object != nullptr ? ScriptingWrapperForObject(object) : nullptr;
}

ScriptingObjectPtr ResolveInstanceIDForScriptTransfer(InstanceID id, void*, void*, int transferFlags)
{
    return GetScriptingObjectForInstanceID(id, transferFlags);
}

ScriptingClassPtr GetScriptingClassForTypeEntry(const TypeInfo* type)
{
    const MonoManager* manager = GetMonoManager();
    return type != nullptr && manager != nullptr ? manager->GetClassForTypeIndex(type->typeIndex) : nullptr;
}

ScriptingClassPtr GetScriptingClassForTypeOrBase(const TypeInfo* type)
{
    for (const TypeInfo* current = type; current != nullptr;)
    {
        if (ScriptingClassPtr klass = GetScriptingClassForTypeEntry(current))
            return klass;
        current = current->base;
        // Object's own entry counts only for Object itself.
        if (current == TypeOf<Object>())
            break;
    }
    return nullptr;
}

ScriptingObjectPtr ScriptingWrapperForTrackedReference(ScriptingGCHandle* holder, ScriptingClassPtr klass)
{
    if (holder == nullptr)
        return nullptr;
    // Two threads asking at once would each pin an object and one handle would leak.
    InstanceIdMap::AutoLock lock;
    if (holder->HasTarget())
    {
        if (ScriptingObjectPtr current = holder->Resolve())
            return current;
        holder->Release();
    }
    if (klass == nullptr)
        return nullptr;
    if (ScriptingClassInstanceSize(klass) < static_cast<int>(kScriptingWrapperNativePointerOffset + sizeof(void*)))
    {
        ErrorString(FormatString("The managed class %s has no room for the native pointer of a tracked reference.",
                                 ScriptingClassGetName(klass))
                        .c_str());
        return nullptr;
    }
    ScriptingObjectPtr wrapper = NewScriptingObject(klass);
    if (wrapper == nullptr)
        return nullptr;
    holder->AcquireStrong(wrapper);
    // The holder is the native instance's first member, so its address is the instance's. The
    // field holds a native address, which the collector does not trace: a plain store.
    void* native = holder;
    std::memcpy(reinterpret_cast<char*>(wrapper) + kScriptingWrapperNativePointerOffset, &native, sizeof(native));
    return wrapper;
}

ScriptingArrayPtr CreateScriptingObjectArray(const ScriptingObjectPtr* objects, int count,
                                             ScriptingClassPtr elementClass)
{
    if (count < 0 || elementClass == nullptr || (count > 0 && objects == nullptr))
        return nullptr;
    ScriptingArrayPtr array = NewScriptingArray(elementClass, sizeof(ScriptingObjectPtr),
                                                static_cast<std::uint32_t>(count));
    if (array == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i)
        SetScriptingArrayObjectElement(array, i, objects[i]);
    return array;
}
