#include "Runtime/Mono/ObjectScriptingBridge.h"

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

void ScriptingGCHandle::Acquire(ScriptingObjectPtr object, ScriptingGCHandleKind kind)
{
    Release();
    if (object == nullptr || s_Bridge == nullptr)
        return;
    const ScriptingGCHandleKind made =
        kind == kScriptingGCHandleWeak ? kScriptingGCHandleWeak : kScriptingGCHandleStrong;
    const std::uint64_t handle = s_Bridge->CreateGCHandle(object, made);
    if (handle == kScriptingGCHandleInvalid)
        return;
    m_Handle = handle;
    m_Kind = made;
    m_Object = made == kScriptingGCHandleStrong ? object : nullptr;
}

void ScriptingGCHandle::Release()
{
    if (m_Handle != kScriptingGCHandleInvalid && s_Bridge != nullptr)
        s_Bridge->FreeGCHandle(m_Handle);
    m_Handle = kScriptingGCHandleInvalid;
    m_Kind = kScriptingGCHandleNone;
    m_Object = nullptr;
}

ScriptingObjectPtr ScriptingGCHandle::Resolve() const
{
    if (m_Handle == kScriptingGCHandleInvalid)
        return nullptr;
    if (m_Kind == kScriptingGCHandleStrong)
        return m_Object;
    return s_Bridge == nullptr ? nullptr : s_Bridge->GetGCHandleTarget(m_Handle);
}

void BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    if (wrapper != nullptr && s_Bridge != nullptr)
        s_Bridge->BindScriptingWrapper(wrapper, object);
}
