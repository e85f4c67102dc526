#include "Platform/Linux/Services/RemoteScreenModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"

void RegisterRemoteScreenModule()
{
    // Opening the shared-memory screen bridge when its command-line option is given, and closing it
    // at clean-up, come with the bridge itself; until then both callbacks are empty.
    RegisterModuleCallbacks(&NoModuleCallback, &NoModuleCallback, &NoModuleCallback);
}
