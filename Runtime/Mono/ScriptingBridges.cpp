#include "Runtime/Mono/ScriptingBridges.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedLiveness.h"
#include "Runtime/Mono/MonoComponentScriptingBridge.h"
#include "Runtime/Mono/MonoObjectScriptingBridge.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/ScriptingRectTransform.h"
#include "Runtime/Mono/ScriptingSceneCallbacks.h"

namespace
{
MonoObjectScriptingBridge* s_ObjectBridge = nullptr;
MonoComponentScriptingBridge* s_ComponentBridge = nullptr;
} // namespace

bool StartScriptingBridges()
{
    if (s_ObjectBridge != nullptr)
        return true;
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (!VerifyScriptingObjectLayout(common != nullptr ? common->object : nullptr))
        return false;
    MonoObjectScriptingBridge* objectBridge = MOXEL_NEW(MonoObjectScriptingBridge, kMemScriptManager);
    MonoComponentScriptingBridge* componentBridge = MOXEL_NEW(MonoComponentScriptingBridge, kMemScriptManager);
    if (objectBridge == nullptr || componentBridge == nullptr)
    {
        ErrorString("The scripting bridges could not be made: out of memory.");
        MOXEL_DELETE(componentBridge, kMemScriptManager);
        MOXEL_DELETE(objectBridge, kMemScriptManager);
        return false;
    }
    s_ObjectBridge = objectBridge;
    s_ComponentBridge = componentBridge;
    SetObjectScriptingBridge(objectBridge);
    SetComponentScriptingBridge(componentBridge);
    InstallManagedReferenceQueries();
    InstallRectTransformScripting();
    InstallSceneScriptCallbacks();
    return true;
}

void StopScriptingBridges()
{
    if (s_ObjectBridge == nullptr)
        return;
    UninstallSceneScriptCallbacks();
    UninstallRectTransformScripting();
    UninstallManagedReferenceQueries();
    SetComponentScriptingBridge(nullptr);
    SetObjectScriptingBridge(nullptr);
    MOXEL_DELETE(s_ComponentBridge, kMemScriptManager);
    MOXEL_DELETE(s_ObjectBridge, kMemScriptManager);
    s_ComponentBridge = nullptr;
    s_ObjectBridge = nullptr;
}

MonoObjectScriptingBridge* GetMonoObjectScriptingBridge()
{
    return s_ObjectBridge;
}
