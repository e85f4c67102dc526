#include "Runtime/Networking/Transport/KestModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void RegisterKestInternalCalls()
{
    // Binding the natives of NetworkTransport and its configuration classes needs the scripting host,
    // which is not part of the runtime yet.
}

} // namespace

void RegisterKestModule()
{
    RegisterModuleCallbacks(&RegisterKestInternalCalls, &NoModuleCallback, &NoModuleCallback);
}

void RegisterKestModuleExtra()
{
    RegisterModuleCallbacks(&NoModuleCallback, &NoModuleCallback, &NoModuleCallback);
}
