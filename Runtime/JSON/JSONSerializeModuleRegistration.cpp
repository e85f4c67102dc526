#include "Runtime/JSON/JSONSerializeModuleRegistration.h"

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/JSON/JSONScriptFieldTables.h"

namespace
{
void RegisterJSONSerializeInternalCalls()
{
    // JsonUtility's natives are registered with the script bindings once they exist.
}

void InitializeJSONSerializeModule()
{
    GetGlobalCallbackLists().scriptDomainReloaded.Register(&CreateJSONTransferTables);
    RegisterJSONCommandListBuilder();
}

void CleanupJSONSerializeModule()
{
    GetGlobalCallbackLists().scriptDomainReloaded.Unregister(&CreateJSONTransferTables);
    UnregisterJSONCommandListBuilder();
}

} // namespace

void RegisterJSONSerializeModule()
{
    RegisterModuleCallbacks(&RegisterJSONSerializeInternalCalls, &InitializeJSONSerializeModule,
                            &CleanupJSONSerializeModule);
}
