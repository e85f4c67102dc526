#include "Runtime/AI/AIModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void RegisterAIInternalCalls()
{
    // Binding the natives of NavMeshAgent, NavMesh, NavMeshObstacle, OffMeshLink, NavMeshData and
    // NavMeshPath needs the scripting host, which is not part of the runtime yet.
}

} // namespace

void RegisterAIModule()
{
    RegisterModuleCallbacks(&RegisterAIInternalCalls, &NoModuleCallback, &NoModuleCallback);
}
