#pragma once
// Registration of the cloth module with the engine's module initialisation, which calls it once, in the
// engine's fixed module order; each call puts one callback into each list of the callback registry.

// Registers its script internal calls (Cloth), an initialise callback that creates and publishes
// ClothModuleInterface and a clean-up callback that releases ClothModuleInterface.
void RegisterClothModule();
