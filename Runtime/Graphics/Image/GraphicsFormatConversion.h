#pragma once
// Conversion of whole images between graphics formats: block-compressed sources decoded by the
// software decoders, every other pair converted pixel by pixel through the image blit, each format
// described by its equivalent texture format. Stateless; any thread, each call with its own
// destination.

#include <cstdint>

#include "Runtime/Graphics/Textures/GraphicsFormat.h"

// count width x height images of source (rows GetRowSize of the source format apart) into
// destination (rows destinationRowBytes apart). A block-compressed source is decoded once into the
// destination, whatever count is; otherwise each image is converted unscaled, source and
// destination then advancing by ComputeImageSize of their own format. Formats without a texture
// equivalent, or pairs the blit cannot convert, leave the destination alone (the blit reports the
// pair).
void ConvertImages(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat,
                   void* destination, std::uint64_t destinationRowBytes, int width, int height, int count);
// ConvertImages with the destination rows GetRowSize of the destination format apart.
void ConvertImagesPacked(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat,
                         void* destination, int width, int height, int count);
