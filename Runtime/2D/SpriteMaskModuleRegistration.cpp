#include "Runtime/2D/SpriteMaskModuleRegistration.h"

#include "Runtime/2D/SpriteMask.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void RegisterSpriteMaskInternalCalls()
{
    // Binding the natives of SpriteMask needs the scripting host, which is not part of the runtime yet.
}

// Modules register while the engine's classes do, so the sprite mask class joins them there;
// module registration without a type registry (tools, tests) has no classes to add.
void RegisterSpriteMaskClassOnce(CallbackRegistry&)
{
    if (GetTypeRegistry() != nullptr)
        SpriteMask::RegisterClass();
}
} // namespace

void RegisterSpriteMaskModuleExtra()
{
    RegisterModuleCallbacks(&NoModuleCallback, &NoModuleCallback, &NoModuleCallback);
}

void RegisterSpriteMaskModule()
{
    RegisterModuleCallbacks(&RegisterSpriteMaskInternalCalls, &NoModuleCallback, &NoModuleCallback);
    RegisterRunOnceCallback(&RegisterSpriteMaskClassOnce);
}
