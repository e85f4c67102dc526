#include "Runtime/LegacyParticles/ParticlesLegacyModuleRegistration.h"

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void OnLevelLoadFinishing()
{
    // The emitters of a loaded level are brought up to date here once the legacy emitters exist.
}

void RegisterParticlesLegacyInternalCalls()
{
    // Binding the natives of ParticleEmitter, ParticleAnimator and ParticleRenderer needs the scripting
    // host, which is not part of the runtime yet.
}

void InitializeParticlesLegacyModule()
{
    GetGlobalCallbackLists().levelLoadFinishing.Register(&OnLevelLoadFinishing);
}

} // namespace

void RegisterParticlesLegacyModule()
{
    RegisterModuleCallbacks(&RegisterParticlesLegacyInternalCalls, &InitializeParticlesLegacyModule,
                            &NoModuleCallback);
}
