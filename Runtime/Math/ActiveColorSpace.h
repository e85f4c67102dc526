#pragma once
// The colour space the game renders in, as the player settings ask for it. Rendering, materials,
// lighting and textures ask here; main thread, after the settings are loaded.

// 0 gamma, 1 linear (callers then convert sRGB colours to linear), -1 while no player settings
// exist.
int GetActiveColorSpace();
