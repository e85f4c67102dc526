#include "Runtime/Terrain/TerrainModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

// The object the terrain module publishes; its operations come with the module's own code.
class TerrainModuleInterface
{
public:
    virtual ~TerrainModuleInterface() = default;
};

namespace
{
void RegisterTerrainInternalCalls()
{
    // Binding the natives of TerrainData, Terrain and Tree needs the scripting host, which is not part
    // of the runtime yet.
}

void InitializeTerrainModule()
{
    CreateModuleInterface(&GetTerrainModuleInterface, &SetTerrainModuleInterface, kMemTerrain);
}

void CleanupTerrainModule()
{
    ReleaseModuleInterface(&GetTerrainModuleInterface, &SetTerrainModuleInterface, kMemTerrain);
}

} // namespace

void RegisterTerrainModule()
{
    RegisterModuleCallbacks(&RegisterTerrainInternalCalls, &InitializeTerrainModule, &CleanupTerrainModule);
}
