#include "Runtime/Mono/MonoObjectScriptingBridge.h"

#include <cstring>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"

namespace
{
// Whether the managed object is an instance of the engine's managed Object class.
bool IsEngineObjectWrapper(ScriptingObjectPtr wrapper)
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    return wrapper != nullptr && common != nullptr && common->object != nullptr &&
           mono_object_isinst(wrapper, common->object) != nullptr;
}
} // namespace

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
    if (!IsEngineObjectWrapper(wrapper))
        return;
    // A native address, which the collector does not trace: a plain store.
    std::memcpy(reinterpret_cast<char*>(wrapper) + kScriptingWrapperNativePointerOffset, &object, sizeof(object));
}

Object* MonoObjectScriptingBridge::GetBoundObject(ScriptingObjectPtr wrapper) const
{
    if (!IsEngineObjectWrapper(wrapper))
        return nullptr;
    return static_cast<Object*>(GetScriptingWrapperNativePointer(wrapper));
}
