#pragma once
// Small operations on image buffers that texture code, atlas packing and glyph placement need:
// copying rows of compressed blocks into a larger image, widening DXT1 blocks to DXT5, converting
// pixel arrays and images to "RGBA 32 bit", and per-pixel alpha operations on 32-bit images laid
// out by their pixel-layout rows. Plain functions on caller-owned memory; the sizes given must
// describe the buffers passed.

#include <cstdint>

#include "Runtime/Graphics/Textures/TextureFormat.h"

// Rows of blocks of a srcWidth x srcHeight image copied to the start of the rows of blocks of a
// dstWidth x dstHeight one; with zeroFill the rest of the destination is zeroed. False (nothing
// written) for a format without blocks or a destination smaller than the source.
bool CopyCompressedImageBlocks(TextureFormat format, const std::uint8_t* src, int srcWidth, int srcHeight,
                               std::uint8_t* dst, int dstWidth, int dstHeight, bool zeroFill);
// Each DXT1 block of a width x height image becomes an opaque DXT5 block (8 bytes of 0xFF, then the
// colour block) in rows of dstWidth / 4 blocks; false (nothing written) when dstWidth < width.
bool ConvertDXT1ToDXT5Blocks(const std::uint8_t* src, int width, int height, std::uint8_t* dst, int dstWidth);
// count pixels of srcFormat converted to dstFormat (a copy for equal formats).
void ConvertPixelArray(const void* src, TextureFormat srcFormat, void* dst, TextureFormat dstFormat, int count);
// A width x height image (rows packed) into "RGBA 32 bit" rows outRowBytes apart; "Alpha 16 bit"
// becomes grey from each value's high byte.
void ConvertImageToRGBA32(const std::uint8_t* data, TextureFormat format, std::uint32_t* out, int width, int height,
                          int outRowBytes);

// Logs "Unsupported" unless the format is "RGBA 32 bit" or "ARGB 32 bit"; false then.
bool ValidatePremultiplyFormat(TextureFormat format);
// Each pixel's colour times factor x alpha / 510 (at most 255), made opaque; bits outside the
// channels cleared. Factor 2 premultiplies by alpha. Formats other than 32-bit integer ones are
// left alone.
void MultiplyColorByAlpha(int width, int height, std::uint32_t* pixels, int rowBytes, TextureFormat format,
                          int factor);
void SetAlphaChannel(int width, int height, std::uint32_t* pixels, int rowBytes, TextureFormat format,
                     std::uint8_t alpha);
void CopyRedToAlpha(int width, int height, std::uint32_t* pixels, int rowBytes, TextureFormat format);
