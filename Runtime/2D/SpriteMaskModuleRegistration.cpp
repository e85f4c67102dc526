#include "Runtime/2D/SpriteMaskModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void RegisterSpriteMaskInternalCalls()
{
    // Binding the natives of SpriteMask needs the scripting host, which is not part of the runtime yet.
}

} // namespace

void RegisterSpriteMaskModuleExtra()
{
    RegisterModuleCallbacks(&NoModuleCallback, &NoModuleCallback, &NoModuleCallback);
}

void RegisterSpriteMaskModule()
{
    RegisterModuleCallbacks(&RegisterSpriteMaskInternalCalls, &NoModuleCallback, &NoModuleCallback);
}
