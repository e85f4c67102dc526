#include "Runtime/Physics/TerrainPhysicsModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

// The object the terrain physics module publishes; its operations come with the module's own code.
class TerrainPhysicsModuleInterface
{
public:
    virtual ~TerrainPhysicsModuleInterface() = default;
};

namespace
{
void RegisterTerrainPhysicsInternalCalls()
{
    // Binding the natives of TerrainCollider needs the scripting host, which is not part of the runtime
    // yet.
}

void InitializeTerrainPhysicsModule()
{
    CreateModuleInterface(&GetTerrainPhysicsModuleInterface, &SetTerrainPhysicsModuleInterface,
                          kMemTerrainPhysics);
}

void CleanupTerrainPhysicsModule()
{
    ReleaseModuleInterface(&GetTerrainPhysicsModuleInterface, &SetTerrainPhysicsModuleInterface,
                           kMemTerrainPhysics);
}

} // namespace

void RegisterTerrainPhysicsModule()
{
    RegisterModuleCallbacks(&RegisterTerrainPhysicsInternalCalls, &InitializeTerrainPhysicsModule,
                            &CleanupTerrainPhysicsModule);
}
