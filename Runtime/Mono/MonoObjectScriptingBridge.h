#pragma once
// The object bridge over the running Mono runtime: GC handles are Mono GC handles (weak ones track
// resurrection, strong ones pin), and binding writes the engine object's address into the native
// pointer field of the engine assembly's managed Object class (ScriptingObjectLayout.h), which the
// bridges check before they start. Made and installed by StartScriptingBridges.

#include "Runtime/BaseClasses/ObjectScriptingBridge.h"
#include "Runtime/Mono/MonoTypes.h"

class MonoObjectScriptingBridge final : public ObjectScriptingBridge
{
public:
    std::uint64_t CreateGCHandle(ScriptingObjectPtr object, ScriptingGCHandleKind kind) override;
    void FreeGCHandle(std::uint64_t handle) override;
    ScriptingObjectPtr GetGCHandleTarget(std::uint64_t handle) override;
    bool IsGCHandleInCurrentDomain(std::uint64_t handle) override;
    // Managed objects that are not engine objects have no such field and are left untouched.
    void BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object) override;

    // The engine object a wrapper is bound to, null when unbound or not an engine object.
    Object* GetBoundObject(ScriptingObjectPtr wrapper) const;
};
