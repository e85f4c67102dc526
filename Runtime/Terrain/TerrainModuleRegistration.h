#pragma once
// Registration of the terrain module with the engine's module initialisation, which calls it once, in the
// engine's fixed module order; each call puts one callback into each list of the callback registry.

// Registers its script internal calls (TerrainData, Terrain and Tree), an initialise callback that creates
// and publishes TerrainModuleInterface and a clean-up callback that releases TerrainModuleInterface.
void RegisterTerrainModule();
