#include "Runtime/JSON/JSONSerializeModuleRegistration.h"

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void OnScriptDomainReloaded()
{
    // The serializer's cached script types are dropped here once the script serializer exists.
}

void RegisterJSONSerializeInternalCalls()
{
    // Binding the natives of JsonUtility needs the scripting host, which is not part of the runtime
    // yet.
}

void InitializeJSONSerializeModule()
{
    GetGlobalCallbackLists().scriptDomainReloaded.Register(&OnScriptDomainReloaded);
}

void CleanupJSONSerializeModule()
{
    GetGlobalCallbackLists().scriptDomainReloaded.Unregister(&OnScriptDomainReloaded);
}

} // namespace

void RegisterJSONSerializeModule()
{
    RegisterModuleCallbacks(&RegisterJSONSerializeInternalCalls, &InitializeJSONSerializeModule,
                            &CleanupJSONSerializeModule);
}
