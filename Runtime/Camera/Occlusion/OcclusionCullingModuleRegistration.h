#pragma once
// Registration of the occlusion culling module with the engine's module initialisation, which calls it
// once, in the engine's fixed module order; each call puts one callback into each list of the callback
// registry.

// Registers an empty internal-call callback, an initialise callback that creates and publishes
// OcclusionCullingModuleInterface and a clean-up callback that releases OcclusionCullingModuleInterface.
void RegisterOcclusionCullingModule();
