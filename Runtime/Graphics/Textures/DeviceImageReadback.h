#pragma once
// The writer through which the OpenGL device puts the pixels it read back into an image: width x
// height pixels, bottom row first, as 8-bit RGBA or 32-bit float RGBA, converted into the image's
// format with their first pixel at (destX, destY), clipped at every side of the image.

class ImageReference;

// False for an invalid image or pixels, and when the rectangle misses the image entirely.
bool WriteDeviceReadbackPixels(ImageReference& image, int destX, int destY, const void* pixels,
                               bool floatPixels, int width, int height);
