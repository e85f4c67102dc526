#pragma once
// Built into the script bindings' library (Tools/Layers.txt): the atlas layout reads the sizes
// from a managed array and writes its rectangles into a managed list.
// Atlas layouts for scripts (Texture2D.GenerateAtlas): a list of rectangle sizes packed, in the
// given order, into one square atlas. Main thread, inside managed calls.

#include "Runtime/Mono/ScriptingArrays.h"

// Packs the Vector2 sizes (width, height in pixels) into one atlasSize x atlasSize atlas with
// padding pixels around each. True when every size landed in that one atlas: results (a List of
// Rect) then holds, per size in input order, its place and its size as packed. A size larger than
// the atlas is scaled down to fit, and the scaled size is written back into the sizes array. False,
// with results as they were, for a null or empty sizes array, a negative padding or atlas size, a
// negative or NaN size, or sizes that need a second atlas. Never raises.
bool GenerateAtlasToRects(ScriptingArrayPtr sizes, int padding, int atlasSize, ScriptingObjectPtr results);
