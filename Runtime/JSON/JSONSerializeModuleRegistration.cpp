#include "Runtime/JSON/JSONSerializeModuleRegistration.h"

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/JSON/JSONScriptFieldTables.h"
#include "Runtime/JSON/JsonUtility.h"

namespace
{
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
    RegisterModuleCallbacks(&RegisterJsonUtilityBindings, &InitializeJSONSerializeModule,
                            &CleanupJSONSerializeModule);
}
