#pragma once
// Registration of the modules of kest transport with the engine's module initialisation, which calls each
// function once, in the engine's fixed module order; each call puts one callback into each list of the
// callback registry.

// Registers its script internal calls (NetworkTransport and its configuration classes) and empty initialise
// and clean-up callbacks.
void RegisterKestModule();

// Registers an empty internal-call callback and empty initialise and clean-up callbacks.
void RegisterKestModuleExtra();
