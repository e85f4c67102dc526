#pragma once
// Registration of the modules of 2d sprites with the engine's module initialisation, which calls each
// function once, in the engine's fixed module order; each call puts one callback into each list of the
// callback registry.

// Registers an empty internal-call callback and empty initialise and clean-up callbacks.
void RegisterSpriteMaskModuleExtra();

// Registers its script internal calls (SpriteMask), empty initialise and clean-up callbacks and,
// once, the SpriteMask class.
void RegisterSpriteMaskModule();
