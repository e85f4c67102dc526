#include "Runtime/Director/DirectorModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Director/DirectorManager.h"

namespace
{
void RegisterDirectorInternalCalls()
{
    // Binding the natives of PlayableDirector needs the scripting host, which is not part of the
    // runtime yet.
}

} // namespace

void RegisterDirectorModuleExtra()
{
    RegisterModuleCallbacks(&NoModuleCallback, &NoModuleCallback, &NoModuleCallback);
}

void RegisterDirectorModule()
{
    RegisterModuleCallbacks(&RegisterDirectorInternalCalls, &CreateDirectorManager, &DestroyDirectorManager);
}
