#pragma once
// Unpacks crunched DXT data (formats 28 and 29) into plain DXT blocks through the Crunch layer:
// one buffer of imageCount images, each spaced by the byte size of the full chain of width x
// height whatever the mip count, with the first mipCount levels of each written. The file's own
// texture info must agree with what the texture says (sizes, enough levels and images), so the
// decoder never writes by sizes the caller did not allocate for. Any thread.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"

// The new buffer (16-byte aligned, label `label`, the caller owns it) or null with an error. On
// success size becomes the buffer's byte size and format the DXT format of the file (10, 11 or
// 12; another format field leaves format as it was).
std::uint8_t* DecrunchTexture(const std::uint8_t* data, std::uint64_t& size, TextureFormat& format, int mipCount,
                              int width, int height, int imageCount, MemLabelIdentifier label);
