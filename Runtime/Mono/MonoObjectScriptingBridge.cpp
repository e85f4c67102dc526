#include "Runtime/Mono/MonoObjectScriptingBridge.h"

#include "Runtime/Mono/MonoFunctions.h"

MonoObjectScriptingBridge::MonoObjectScriptingBridge(MonoClass* objectClass)
    : m_ObjectClass(objectClass),
      m_CachedPtrField(objectClass != nullptr ? mono_class_get_field_from_name(objectClass, "m_CachedPtr")
                                              : nullptr)
{
}

std::uint64_t MonoObjectScriptingBridge::CreateGCHandle(ScriptingObjectPtr object, ScriptingGCHandleKind kind)
{
    if (object == nullptr)
        return kScriptingGCHandleInvalid;
    const std::uint32_t handle =
        kind == kScriptingGCHandleWeak ? mono_gchandle_new_weakref(object, 1) : mono_gchandle_new(object, 1);
    return handle;
}

void MonoObjectScriptingBridge::FreeGCHandle(std::uint64_t handle)
{
    if (handle != kScriptingGCHandleInvalid)
        mono_gchandle_free(static_cast<std::uint32_t>(handle));
}

ScriptingObjectPtr MonoObjectScriptingBridge::GetGCHandleTarget(std::uint64_t handle)
{
    if (handle == kScriptingGCHandleInvalid)
        return nullptr;
    return mono_gchandle_get_target(static_cast<std::uint32_t>(handle));
}

bool MonoObjectScriptingBridge::IsGCHandleInCurrentDomain(std::uint64_t handle)
{
    return handle != kScriptingGCHandleInvalid &&
           mono_gchandle_is_in_domain(static_cast<std::uint32_t>(handle), mono_domain_get()) != 0;
}

void MonoObjectScriptingBridge::BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    if (wrapper == nullptr || m_CachedPtrField == nullptr ||
        mono_object_isinst(wrapper, m_ObjectClass) == nullptr)
        return;
    mono_field_set_value(wrapper, m_CachedPtrField, &object);
}

Object* MonoObjectScriptingBridge::GetBoundObject(ScriptingObjectPtr wrapper) const
{
    Object* object = nullptr;
    if (wrapper != nullptr && m_CachedPtrField != nullptr &&
        mono_object_isinst(wrapper, m_ObjectClass) != nullptr)
        mono_field_get_value(wrapper, m_CachedPtrField, &object);
    return object;
}
