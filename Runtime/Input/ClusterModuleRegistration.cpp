#include "Runtime/Input/ClusterModuleRegistration.h"

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void StartClusterRendering()
{
    // The cluster network is created here when the player's cluster setting is on; that setting
    // comes with the player settings, and while it is off there is nothing to start.
}

void RegisterClusterRendererInternalCalls()
{
    // Binding the natives of ClusterNetwork needs the scripting host, which is not part of the runtime
    // yet.
}

void InitializeClusterRendererModule()
{
    GetGlobalCallbackLists().engineGraphicsInitialized.Register(&StartClusterRendering);
}

void CleanupClusterRendererModule()
{
    GetGlobalCallbackLists().engineGraphicsInitialized.Unregister(&StartClusterRendering);
}

void StartClusterInput()
{
    // Cluster input connects to its VRPN servers here once the input manager's cluster entries exist.
}

void RegisterClusterInputInternalCalls()
{
    // Binding the natives of ClusterInput needs the scripting host, which is not part of the runtime
    // yet.
}

void InitializeClusterInputModule()
{
    GetGlobalCallbackLists().engineGraphicsInitialized.Register(&StartClusterInput);
}

void CleanupClusterInputModule()
{
    GetGlobalCallbackLists().engineGraphicsInitialized.Unregister(&StartClusterInput);
}

} // namespace

void RegisterClusterRendererModule()
{
    RegisterModuleCallbacks(&RegisterClusterRendererInternalCalls, &InitializeClusterRendererModule,
                            &CleanupClusterRendererModule);
}

void RegisterClusterInputModule()
{
    RegisterModuleCallbacks(&RegisterClusterInputInternalCalls, &InitializeClusterInputModule,
                            &CleanupClusterInputModule);
}
