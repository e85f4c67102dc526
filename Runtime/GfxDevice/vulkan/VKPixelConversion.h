#pragma once
// The hook through which the Vulkan device converts texture pixels on the CPU when the GPU cannot
// sample their format. The texture layer above installs its converter; without one, only textures
// of formats the GPU samples upload.

// Converts one image of width x height pixels from one texture format to another (decoding block
// formats); for a block-compressed source, width and height are whole blocks. False when it cannot.
using VKPixelConversionFunction = bool (*)(int sourceFormat, const void* source, int destinationFormat,
                                           void* destination, int width, int height);
void SetVKPixelConversion(VKPixelConversionFunction function);
