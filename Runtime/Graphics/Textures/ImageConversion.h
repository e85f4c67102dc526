#pragma once
// Textures to and from image files: a texture's readable pixels encoded as PNG, JPEG or EXR, and
// PNG or JPEG bytes decoded into a texture (an 8x8 placeholder when they cannot be). Main thread.

#include <array>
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

// Fills texture from PNG (first byte 0x89) or JPEG (first byte 0xFF) bytes: PNG as ARGB32, JPEG as
// RGB24, the file's top row last, the texture resized and re-initialised when its size or format
// differ (further mip levels are resampled from level 0). Anything that cannot be decoded gives
// the 8x8 placeholder and false; false too when even the placeholder could not be made. With
// markNonReadable the texture gives up its CPU pixels after the next upload. Nothing is uploaded.
bool LoadImageIntoTexture(Texture2D& texture, const void* data, std::size_t size, bool markNonReadable);
// LoadImageIntoTexture, then the upload of what the texture now holds (the placeholder included).
bool LoadImageIntoTextureAndUpload(Texture2D& texture, const void* data, std::size_t size, bool markNonReadable);

// The download path: a texture not yet registered nor uploaded, holding the decoded image; null
// when the bytes are not a PNG or JPEG this can decode (logged).
Texture2D* CreateTexture2DFromImageData(const void* data, std::size_t size, bool markNonReadable);
// Registers, uploads and awakes a texture made by CreateTexture2DFromImageData.
void FinishTexture2DFromImageData(Texture2D& texture);

// The image a failed decode leaves: 8x8 RGB24, white with a red question mark (row 0 first).
extern const std::array<std::uint8_t, 8 * 8 * 3> kMissingImagePlaceholder;
