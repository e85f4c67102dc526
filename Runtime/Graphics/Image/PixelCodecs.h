#pragma once
// Single-pixel codecs: one pixel of a texture format read into, or written from, an 8-bit or a
// float colour. The caller computes the pixel's address. A format outside a codec's table logs
// the codec family's error each time; encoders then write nothing and the value-returning readers
// give opaque white. Pure functions on caller-owned memory, any thread.

#include <cstdint>

#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Math/Color.h"

// The two errors of unsupported formats, shared with the pixel readers and writers.
extern const char* const kPixelDecoderUnsupportedMessage;
extern const char* const kPixelEncoderUnsupportedMessage;

// Each returns false (after logging) for an unsupported format, leaving out or the pixel as it was.
bool DecodePixelRGBA32(const std::uint8_t* pixel, TextureFormat format, ColorRGBA32& out);
bool DecodePixelRGBAf(const std::uint8_t* pixel, TextureFormat format, ColorRGBAf& out);
bool EncodePixelRGBA32(std::uint8_t* pixel, const ColorRGBA32& color, TextureFormat format);
bool EncodePixelRGBAf(std::uint8_t* pixel, const ColorRGBAf& color, TextureFormat format);

ColorRGBA32 ReadPixelRGBA32(const std::uint8_t* pixel, TextureFormat format);
ColorRGBAf ReadPixelRGBAf(const std::uint8_t* pixel, TextureFormat format);

// q(x, n): x clamped to [0, 1], times n, plus 0.5, integer part.
int QuantizeUnit(float x, int levels);
// The shared-exponent RGB word (9-bit mantissas in bits 0-8, 9-17, 18-26, exponent in 27-31, bias
// 15), channels clamped to [0, 65408]; NaN counts as 0.
std::uint32_t PackRGB9E5(float r, float g, float b);
