#pragma once
// CPU generation of a mip chain stored level after level with no gaps: each level a bilinear
// halving of the one before, volumes halving their depth by averaging pairs of slices. Only image
// formats are generated. The one temporary slice buffer of a volume comes from the calling
// thread's temporary allocator; any thread, each call on its own data.

#include <cstdint>

#include "Runtime/Graphics/Textures/TextureFormat.h"

// Fills levels 1 and up of the chain whose level 0 (width x height x depth) is at data; the block
// must hold the whole chain of CalculateMipMapCount3D levels. A width or height of 0 or below logs
// a warning and writes nothing.
void CreateMipMap(std::uint8_t* data, int width, int height, int depth, TextureFormat format);
// The same for a chain of levelCount levels (at most the full count): levels 1 to levelCount - 1.
void CreateMipMapLevels(std::uint8_t* data, int width, int height, int depth, TextureFormat format, int levelCount);
