#include "Runtime/Mono/ScriptingBridges.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedLiveness.h"
#include "Runtime/Mono/MonoComponentScriptingBridge.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectScriptingBridge.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"

namespace
{
MonoManager* s_Manager = nullptr;
MonoObjectScriptingBridge* s_ObjectBridge = nullptr;
MonoComponentScriptingBridge* s_ComponentBridge = nullptr;
} // namespace

bool StartScriptingBridges(MonoImage* engineImage)
{
    if (s_Manager != nullptr)
        return true;
    if (engineImage == nullptr)
    {
        ErrorString("The scripting bridges need the engine assembly.");
        return false;
    }
    MonoManager* manager = MOXEL_NEW(MonoManager, kMemScriptManager, engineImage);
    MonoObjectScriptingBridge* objectBridge =
        manager != nullptr
            ? MOXEL_NEW(MonoObjectScriptingBridge, kMemScriptManager, manager->GetObjectClass())
            : nullptr;
    MonoComponentScriptingBridge* componentBridge =
        manager != nullptr ? MOXEL_NEW(MonoComponentScriptingBridge, kMemScriptManager, *manager) : nullptr;
    const bool made = manager != nullptr && objectBridge != nullptr && componentBridge != nullptr &&
                      manager->AddScriptAssembly("MoxelEngine.dll", engineImage);
    if (!made)
        ErrorString("The scripting bridges could not be made: out of memory.");
    if (!made || !VerifyScriptingObjectLayout(manager->GetObjectClass()))
    {
        MOXEL_DELETE(componentBridge, kMemScriptManager);
        MOXEL_DELETE(objectBridge, kMemScriptManager);
        MOXEL_DELETE(manager, kMemScriptManager);
        return false;
    }
    s_Manager = manager;
    s_ObjectBridge = objectBridge;
    s_ComponentBridge = componentBridge;
    SetMonoManager(manager);
    SetObjectScriptingBridge(objectBridge);
    SetComponentScriptingBridge(componentBridge);
    OnScriptingDomainLoaded(manager->GetCorlibScriptingClasses(), engineImage);
    InstallManagedReferenceQueries();
    return true;
}

void StopScriptingBridges()
{
    if (s_Manager == nullptr)
        return;
    OnScriptingDomainUnloading(s_Manager->GetCorlibScriptingClasses());
    UninstallManagedReferenceQueries();
    SetComponentScriptingBridge(nullptr);
    SetObjectScriptingBridge(nullptr);
    SetMonoManager(nullptr);
    MOXEL_DELETE(s_ComponentBridge, kMemScriptManager);
    MOXEL_DELETE(s_ObjectBridge, kMemScriptManager);
    MOXEL_DELETE(s_Manager, kMemScriptManager);
    s_ComponentBridge = nullptr;
    s_ObjectBridge = nullptr;
    s_Manager = nullptr;
}

MonoObjectScriptingBridge* GetMonoObjectScriptingBridge()
{
    return s_ObjectBridge;
}
