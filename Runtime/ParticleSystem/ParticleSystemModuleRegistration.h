#pragma once
// Registration of the particle system module with the engine's module initialisation, which calls it once,
// in the engine's fixed module order; each call puts one callback into each list of the callback registry.

// Registers its script internal calls (ParticleSystem and its modules), an initialise callback that creates
// and publishes ParticleSystemModuleInterface and a clean-up callback that releases
// ParticleSystemModuleInterface.
void RegisterParticleSystemModule();
