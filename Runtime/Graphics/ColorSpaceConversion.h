#pragma once
// The sRGB transfer curves and the decode vectors of HDR-encoded textures. Values above 1 follow a
// plain 2.2 power instead of being clamped, so HDR colours survive a round trip. Any thread.

#include "Runtime/Math/Vector4.h"

float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

// The vector shaders decode a texture with, by its usage mode (the texture's m_LightmapFormat);
// linear: the player works in linear colour space and the texture holds sRGB data.
Vector4f GetTextureHDRDecodeValues(int usageMode, bool linear);
// The reflection-probe form, scaled by the probe's intensity.
Vector4f GetTextureHDRDecodeValuesWithIntensity(int usageMode, bool linear, bool intensityInGamma,
                                                float intensity);
