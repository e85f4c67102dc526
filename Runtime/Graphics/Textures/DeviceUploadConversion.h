#pragma once
// The CPU conversions the graphics devices upload textures through when the GPU cannot sample their
// format: block-compressed images decoded by the texture decoders, plain pixels converted by the
// image row kernels and the float blits. Installed into the device layer with the image conversions
// (SetVKPixelConversion, SetGLPixelConversion).

// Converts width x height pixels of the source format into the destination format (texture formats);
// for a block format, width and height are whole blocks. False, nothing written, for a pair no
// decoder or kernel serves: block formats decode only into "RGBA 32 bit" (BC6H into "RGBA Half" or
// "RGBA Float"), plain formats only between the integer formats of the row kernels.
bool ConvertPixelsForVulkanUpload(int sourceFormat, const void* source, int destinationFormat,
                                  void* destination, int width, int height);

// Converts width x height x depth pixels between two uncompressed graphics formats through their
// equivalent texture formats, rows packed on both sides (the OpenGL device's upload conversion).
// False, nothing written, for block formats, formats without an image form and integer pairs the
// row kernels do not serve.
bool ConvertPixelsForGLUpload(int sourceFormat, const void* source, int destinationFormat, void* destination,
                              int width, int height, int depth);
