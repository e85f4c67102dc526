#pragma once
// Colour conversions for lights, textures and image processing: colour temperature to RGB, RGBM
// encoding of HDR colours into bytes, and two byte-colour scalings. Pure functions in single
// precision; they never log or allocate, and any thread may call them.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

// The RGB colour of a black body at the given temperature in kelvin, clamped to 1000..40000 K;
// alpha is 1 and every channel lies in [0, 1].
ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin);

// Encodes a linear HDR colour as RGBM: rgb in the colour channels, a multiplier in alpha, so that
// rgb = decoded rgb * alpha * range. The multiplier is at least 0.02. range must be positive;
// other ranges give meaningless but defined bytes.
ColorRGBA32 EncodeRGBM(const Vector3f& rgb, int range);

// (r * s, g * s, b * s, 1) with s = scale * a / 65025, using the byte values unscaled.
ColorRGBAf PremultipliedColorFromBytes(const ColorRGBA32& color, int scale);

// The channel selected by channelMask and channelShift of a packed pixel, multiplied by
// factor / 510 (truncated, at most 255) and put back at its place; the other channels are dropped.
// With factor = 2 * alpha this multiplies a channel by alpha / 255.
std::uint32_t ScaleColorChannel(std::uint32_t pixel, int factor, std::uint32_t channelMask, int channelShift);
