#include "Runtime/Core/Modules/CallbackRegistry.h"

#include "Runtime/Core/LazyGlobal.h"

namespace
{
LazyGlobal<CallbackRegistry, kLazyGlobalCreateOnFirstAccess> s_CallbackRegistry(kMemManager, 0);
} // namespace

CallbackRegistry& GetCallbackRegistry()
{
    return *s_CallbackRegistry;
}

bool RegisterRunOnceCallback(void (*callback)(CallbackRegistry& registry))
{
    return GetCallbackRegistry().runOnce.Register(callback);
}

void RegisterModuleCallbacks(void (*registerInternalCalls)(), void (*initialize)(), void (*cleanup)())
{
    CallbackRegistry& registry = GetCallbackRegistry();
    registry.registerInternalCalls.Register(registerInternalCalls);
    registry.initialize.Register(initialize);
    registry.cleanup.Register(cleanup);
}

void NoModuleCallback() {}
