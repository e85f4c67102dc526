#pragma once
// The colour space the game renders in, as the player settings ask for it. Rendering, materials,
// lighting and textures ask here; main thread, after the settings are loaded. The player settings
// install the query at start-up, so that the math library does not reach up to them.

// Answers 0 gamma, 1 linear, or -1 while no player settings exist.
using ActiveColorSpaceQuery = int (*)();
// Null uninstalls.
void SetActiveColorSpaceQuery(ActiveColorSpaceQuery query);

// 0 gamma, 1 linear (callers then convert sRGB colours to linear), -1 while no player settings
// exist or no query is installed.
int GetActiveColorSpace();
