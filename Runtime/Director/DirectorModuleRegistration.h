#pragma once
// Registration of the modules of playables and director with the engine's module initialisation, which
// calls each function once, in the engine's fixed module order; each call puts one callback into each list
// of the callback registry.

// Registers an empty internal-call callback and empty initialise and clean-up callbacks.
void RegisterDirectorModuleExtra();

// Registers its script internal calls (PlayableDirector) and, as initialise and clean-up, the making and
// the destruction of the director manager.
void RegisterDirectorModule();
