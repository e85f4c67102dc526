#pragma once
// The CPU pixel block of the texture classes that keep their own (arrays and volumes) rather than
// shared texture data: allocation under the texture label with the alignment the device copies
// expect, the size of a mip level, and the moves of one level between the block and a caller's
// colour array. Any thread; each call on its own data.

#include <cstdint>

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"

// bytes under the texture label, 32-byte aligned; null when the allocation fails.
std::uint8_t* AllocateTexturePixels(std::uint64_t bytes);
// Frees a block of AllocateTexturePixels (null is fine) and clears the pointer.
void FreeTexturePixels(std::uint8_t*& pixels);

// One side of level mip of a level-0 side of size: halved per level, at least 1.
int MipLevelSize(int size, int mip);

// A caller's array of width x height colours of format (RGBA32 or RGBAFloat) seen as an image.
ImageReference ColorArrayView(const void* colors, int width, int height, TextureFormat format);

// Copies one level by format conversion. Formats without whole pixels (the block-compressed ones)
// are refused with the unsupported-format error under instanceID.
bool BlitPixelLevel(const ImageReference& from, const ImageReference& to, int instanceID);
