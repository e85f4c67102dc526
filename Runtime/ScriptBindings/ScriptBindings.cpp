#include "Runtime/ScriptBindings/ScriptBindings.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/ScriptBindings/MathfBindings.h"

namespace
{
// The areas' registrars, in registration order.
void (*const kRegistrars[])() = {
    &RegisterMathfBindings,
};
} // namespace

void InstallScriptBindings()
{
    // The runtime starts once per process, so one entry is all it ever needs.
    static bool installed = false;
    if (!installed)
        installed = GetCallbackRegistry().registerInternalCalls.Register(&RegisterScriptBindings);
}

void RegisterScriptBindings()
{
    for (void (*registrar)() : kRegistrars)
        registrar();
}
