#pragma once
// The internal calls behind the script struct MoxelEngine.Mathf: PerlinNoise(x, y) is the
// graphics device's two-dimensional noise moved into about 0..1, (noise + 0.69) / 1.483.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterMathfBindings();
