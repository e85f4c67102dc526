#include "Runtime/Input/ClusterModuleRegistration.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Input/ClusterInputManager.h"
#include "Runtime/Input/ClusterInputModule.h"
#include "Runtime/Input/ClusterRendererModule.h"

namespace
{
void InitializeClusterRendererModule()
{
    GetGlobalCallbackLists().engineGraphicsInitialized.Register(&InitializeClusterRenderer);
    GetGlobalCallbackLists().beforeShutdown.Register(&ShutdownClusterRendererOnQuit);
}

void CleanupClusterRendererModule()
{
    GetGlobalCallbackLists().engineGraphicsInitialized.Unregister(&InitializeClusterRenderer);
    GetGlobalCallbackLists().beforeShutdown.Unregister(&ShutdownClusterRendererOnQuit);
    CleanupClusterRenderer();
}

// The natives of ClusterInput and ClusterNetwork sit with the script bindings, above this layer,
// which register them with the other bindings' natives.
void InitializeClusterInputModule()
{
    GetGlobalCallbackLists().engineGraphicsInitialized.Register(&InitializeClusterInput);
}

void CleanupClusterInputModule()
{
    GetGlobalCallbackLists().engineGraphicsInitialized.Unregister(&InitializeClusterInput);
    CleanupClusterInput();
}

// Modules register while the engine's classes do, so the manager's class joins them there; module
// registration without a type registry (tools, tests) has no classes to add.
void RegisterClusterInputClassOnce(CallbackRegistry&)
{
    if (GetTypeRegistry() != nullptr)
        ClusterInputManager::RegisterClass();
}

} // namespace

void RegisterClusterRendererModule()
{
    RegisterModuleCallbacks(&NoModuleCallback, &InitializeClusterRendererModule, &CleanupClusterRendererModule);
}

void RegisterClusterInputModule()
{
    RegisterModuleCallbacks(&NoModuleCallback, &InitializeClusterInputModule, &CleanupClusterInputModule);
    RegisterRunOnceCallback(&RegisterClusterInputClassOnce);
}
