#pragma once
// Encoding of CPU images as PNG (libpng), JPEG (libjpeg-turbo) and OpenEXR (tinyexr). Images keep
// their bottom row first; every file written here holds the top row first. The encoders keep no
// state and take no lock, so any thread may call them (the screenshot writer does).

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Image/ImageReference.h"

// Receives the encoded bytes in file order, chunk by chunk.
using ImageWriteFunction = void (*)(void* context, const void* bytes, std::size_t count);

// Bits of the EXR flags.
enum : int
{
    kEXRFlagOutputAsFloat = 1,
    kEXRFlagCompressZIP = 2,
    kEXRFlagCompressRLE = 4,
    kEXRFlagCompressPIZ = 8,
};

// The write function over a dynamic_array<std::uint8_t> context: grows it by half its capacity at
// a time (or to the needed size when more).
void AppendToByteArray(void* byteArray, const void* bytes, std::size_t count);

// format is 3 (RGB 24 bit) or 4 (RGBA 32 bit). False when libpng reported an error.
bool WritePNGImage(const std::uint8_t* pixels, int width, int height, int rowBytes, TextureFormat format,
                   void* context, ImageWriteFunction write);
// RGB 24 bit pixels. False when libjpeg-turbo reported an error (its message is logged).
bool WriteJPGImage(const std::uint8_t* pixels, int width, int height, int rowBytes, int quality, void* context,
                   ImageWriteFunction write);

// Each appends the file to output; true when output is non-empty afterwards. A source format that
// cannot be converted to what the library takes gives false and writes nothing.
bool EncodeImageToPNG(const ImageReference& source, dynamic_array<std::uint8_t>& output);
bool EncodeImageToJPG(const ImageReference& source, dynamic_array<std::uint8_t>& output, int quality);
bool EncodeImageToEXR(const ImageReference& source, dynamic_array<std::uint8_t>& output, int flags);

// PNG-encodes into a private buffer and writes it to path; true only when both succeeded.
bool StoreImageAsPNGFile(const ImageReference& source, const core::string& path);

