#pragma once
// Registration of the immediate-mode GUI module with the engine's module initialisation, which calls it
// once, in the engine's fixed module order; each call puts one callback into each list of the callback
// registry.

// Registers its script internal-call step (GUIStyle and GUIStyleState are bound by the script bindings,
// above the module), an initialise callback that creates and publishes IMGUIModuleInterface
// (IMGUIModuleInterface.h) and a clean-up callback that releases IMGUIModuleInterface.
void RegisterIMGUIModule();
