#pragma once
// The internal calls behind the script struct MoxelEngine.Mathf: the power-of-two helpers on the
// argument's 32 bits, half-precision conversion, the gamma and linear colour-space curves, the
// colour of a black body at a temperature, and PerlinNoise(x, y), the graphics device's
// two-dimensional noise moved into about 0..1, (noise + 0.69) / 1.483.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterMathfBindings();
