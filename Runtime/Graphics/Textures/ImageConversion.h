#pragma once
// Textures to and from image files: a texture's readable pixels encoded as PNG, JPEG or EXR, and
// PNG or JPEG bytes decoded into a texture (an 8x8 placeholder when they cannot be). Main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

class Texture2D;

enum ImageEncodeFormat : int
{
    kImageEncodePNG = 0,
    kImageEncodeJPG = 1,
    kImageEncodeEXR = 2,
};

// Encodes level 0 of image 0. argument is the JPEG quality or the EXR flags (PNG ignores it). False
// after logging why (compressed or, for EXR, low-range format; no CPU pixels; encoder failure).
bool EncodeTexture2D(Texture2D& texture, dynamic_array<std::uint8_t>& output, ImageEncodeFormat format, int argument);
