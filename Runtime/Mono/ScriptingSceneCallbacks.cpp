#include "Runtime/Mono/ScriptingSceneCallbacks.h"

#include <cstdint>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/SceneManager/SceneScriptCallbacks.h"

namespace
{
// The managed Scene is a struct of one 32-bit handle, passed by its address.
struct ManagedScene
{
    std::int32_t handle;
};

// Calls one notification of the table; a managed exception is logged by the call and goes no
// further, so a script's handler cannot break the scene change it hears about.
void Notify(ScriptingMethodHandle method, ManagedScene* first, ManagedScene* second,
            const std::int32_t* mode)
{
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    invocation.SetLogExceptions(true);
    invocation.Arguments().AddStruct(first);
    if (second != nullptr)
        invocation.Arguments().AddStruct(second);
    if (mode != nullptr)
        invocation.Arguments().AddEnum(*mode);
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void SceneLoaded(std::int32_t sceneHandle, std::int32_t loadMode)
{
    if (const CommonScriptingClasses* common = GetCommonScriptingClasses())
    {
        ManagedScene scene{sceneHandle};
        Notify(common->sceneManagerSceneLoaded, &scene, nullptr, &loadMode);
    }
}

void SceneUnloaded(std::int32_t sceneHandle)
{
    if (const CommonScriptingClasses* common = GetCommonScriptingClasses())
    {
        ManagedScene scene{sceneHandle};
        Notify(common->sceneManagerSceneUnloaded, &scene, nullptr, nullptr);
    }
}

void ActiveSceneChanged(std::int32_t previousSceneHandle, std::int32_t nextSceneHandle)
{
    if (const CommonScriptingClasses* common = GetCommonScriptingClasses())
    {
        ManagedScene previous{previousSceneHandle};
        ManagedScene next{nextSceneHandle};
        Notify(common->sceneManagerActiveSceneChanged, &previous, &next, nullptr);
    }
}

const SceneScriptCallbacks kManagedSceneCallbacks = {&SceneLoaded, &SceneUnloaded, &ActiveSceneChanged};
} // namespace

void InstallSceneScriptCallbacks()
{
    SetSceneScriptCallbacks(&kManagedSceneCallbacks);
}

void UninstallSceneScriptCallbacks()
{
    if (GetSceneScriptCallbacks() == &kManagedSceneCallbacks)
        SetSceneScriptCallbacks(nullptr);
}
