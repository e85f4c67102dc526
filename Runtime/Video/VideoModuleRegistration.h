#pragma once
// Registration of the modules of video player with the engine's module initialisation, which calls each
// function once, in the engine's fixed module order; each call puts one callback into each list of the
// callback registry.

// Registers its script internal calls (VideoPlayer and VideoClip), an initialise callback that creates and
// publishes the video manager (its VideoModuleInterface) and a clean-up callback that releases it.
void RegisterVideoModule();

// Registers an empty internal-call callback and empty initialise and clean-up callbacks.
void RegisterVideoModuleExtra();
