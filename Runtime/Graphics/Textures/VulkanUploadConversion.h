#pragma once
// The CPU conversion the Vulkan device uploads textures through when the GPU cannot sample their
// format: block-compressed images decoded by the texture decoders, plain pixels converted by the
// image row kernels. Installed into the device layer with the image conversions (SetVKPixelConversion).

// Converts width x height pixels of the source format into the destination format; for a block
// format, width and height are whole blocks. False, nothing written, for a pair no decoder or
// kernel serves: block formats decode only into "RGBA 32 bit" (BC6H into "RGBA Half" or
// "RGBA Float"), plain formats only between the integer formats of the row kernels.
bool ConvertPixelsForVulkanUpload(int sourceFormat, const void* source, int destinationFormat, void* destination,
                                  int width, int height);
