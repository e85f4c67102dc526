#pragma once
// The object bridge over the running Mono runtime: GC handles are Mono GC handles (weak ones track
// resurrection, strong ones pin), and binding writes the engine object's address into the
// m_CachedPtr field of the engine's managed Object class. Made and installed by
// StartScriptingBridges once the engine assembly is loaded; main thread only.

#include "Runtime/Mono/ObjectScriptingBridge.h"

class MonoObjectScriptingBridge final : public ObjectScriptingBridge
{
public:
    // objectClass is the engine's managed Object class; without it (or its field) binding does
    // nothing while the handles still work.
    explicit MonoObjectScriptingBridge(MonoClass* objectClass);

    std::uint64_t CreateGCHandle(ScriptingObjectPtr object, ScriptingGCHandleKind kind) override;
    void FreeGCHandle(std::uint64_t handle) override;
    ScriptingObjectPtr GetGCHandleTarget(std::uint64_t handle) override;
    bool IsGCHandleInCurrentDomain(std::uint64_t handle) override;
    // Managed objects that are not engine objects have no such field and are left untouched.
    void BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object) override;

    // The engine object a wrapper is bound to, null when unbound or not an engine object.
    Object* GetBoundObject(ScriptingObjectPtr wrapper) const;

private:
    MonoClass* m_ObjectClass;
    MonoClassField* m_CachedPtrField;
};
