#include "Runtime/BaseClasses/ObjectScriptingBridge.h"

namespace
{
ObjectScriptingBridge* s_Bridge = nullptr;
}

void SetObjectScriptingBridge(ObjectScriptingBridge* bridge)
{
    s_Bridge = bridge;
}

ObjectScriptingBridge* GetObjectScriptingBridge()
{
    return s_Bridge;
}

ScriptingGCHandle ScriptingGCHandle::FromHandle(std::uint64_t handle)
{
    ScriptingGCHandle holder;
    holder.m_Handle = handle;
    return holder;
}

void ScriptingGCHandle::Acquire(ScriptingObjectPtr object, ScriptingGCHandleKind kind)
{
    Release();
    m_Kind = kind;
    if (object == nullptr || s_Bridge == nullptr)
        return;
    const std::uint64_t handle = s_Bridge->CreateGCHandle(object, kind);
    if (handle == kScriptingGCHandleInvalid)
        return;
    m_Handle = handle;
    m_Object = kind == kScriptingGCHandleWeak ? nullptr : object;
}

void ScriptingGCHandle::Release()
{
    Free();
    m_Kind = kScriptingGCHandleNone;
    m_Object = nullptr;
}

void ScriptingGCHandle::Free()
{
    if (m_Handle != kScriptingGCHandleInvalid && s_Bridge != nullptr)
        s_Bridge->FreeGCHandle(m_Handle);
    m_Handle = kScriptingGCHandleInvalid;
}

ScriptingObjectPtr ScriptingGCHandle::Resolve() const
{
    if (m_Handle == kScriptingGCHandleInvalid)
        return nullptr;
    if (m_Kind == kScriptingGCHandleStrong)
        return m_Object;
    return s_Bridge == nullptr ? nullptr : s_Bridge->GetGCHandleTarget(m_Handle);
}

bool ScriptingGCHandle::IsInCurrentDomain() const
{
    return m_Handle != kScriptingGCHandleInvalid && s_Bridge != nullptr &&
           s_Bridge->IsGCHandleInCurrentDomain(m_Handle);
}

void BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    if (wrapper != nullptr && s_Bridge != nullptr)
        s_Bridge->BindScriptingWrapper(wrapper, object);
}
