#pragma once
// Registration of the legacy particles module with the engine's module initialisation, which calls it once,
// in the engine's fixed module order; each call puts one callback into each list of the callback registry.

// Registers its script internal calls (ParticleEmitter, ParticleAnimator and ParticleRenderer), an
// initialise callback that hooks levelLoadFinishing and an empty clean-up callback.
void RegisterParticlesLegacyModule();
