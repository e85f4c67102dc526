#include "Runtime/Vehicles/VehiclesModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

// The object the vehicles module publishes; its operations come with the module's own code.
class VehiclesModuleInterface
{
public:
    virtual ~VehiclesModuleInterface() = default;
};

namespace
{
void RegisterVehiclesInternalCalls()
{
    // Binding the natives of WheelCollider needs the scripting host, which is not part of the runtime
    // yet.
}

void InitializeVehiclesModule()
{
    CreateModuleInterface(&GetVehiclesModuleInterface, &SetVehiclesModuleInterface, kMemPhysics);
}

void CleanupVehiclesModule()
{
    ReleaseModuleInterface(&GetVehiclesModuleInterface, &SetVehiclesModuleInterface, kMemPhysics);
}

} // namespace

void RegisterVehiclesModule()
{
    RegisterModuleCallbacks(&RegisterVehiclesInternalCalls, &InitializeVehiclesModule,
                            &CleanupVehiclesModule);
}
