#pragma once
// Registration of the text rendering module with the engine's module initialisation, which calls it once,
// in the engine's fixed module order; each call puts one callback into each list of the callback registry.

// Registers its script internal calls (GUIText, TextMesh, Font and TextGenerator) and empty initialise and
// clean-up callbacks.
void RegisterTextRenderingModule();
