#include "Runtime/ParticleSystem/ParticleSystemModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

// The object the particle system module publishes; its operations come with the module's own code.
class ParticleSystemModuleInterface
{
public:
    virtual ~ParticleSystemModuleInterface() = default;
};

namespace
{
void RegisterParticleSystemInternalCalls()
{
    // Binding the natives of ParticleSystem and its modules needs the scripting host, which is not part
    // of the runtime yet.
}

void InitializeParticleSystemModule()
{
    CreateModuleInterface(&GetParticleSystemModuleInterface, &SetParticleSystemModuleInterface,
                          kMemParticles);
}

void CleanupParticleSystemModule()
{
    ReleaseModuleInterface(&GetParticleSystemModuleInterface, &SetParticleSystemModuleInterface,
                           kMemParticles);
}

} // namespace

void RegisterParticleSystemModule()
{
    RegisterModuleCallbacks(&RegisterParticleSystemInternalCalls, &InitializeParticleSystemModule,
                            &CleanupParticleSystemModule);
}
