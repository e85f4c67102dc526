#pragma once
// How the OpenGL device writes pixels it read back into an image. Images and their pixel
// conversions sit above the device: the texture layer installs the writer at start-up. The writer
// gets width x height pixels, bottom row first, as four 8-bit channels (RGBA) or four 32-bit
// floats, and places them with their first pixel at (destX, destY) of the image, clipped to it.

class ImageReference;

using GLImageReadbackWriter = bool (*)(ImageReference& image, int destX, int destY, const void* pixels,
                                       bool floatPixels, int width, int height);

void SetGLImageReadbackWriter(GLImageReadbackWriter writer);
// Null until the texture layer installed it.
GLImageReadbackWriter GetGLImageReadbackWriter();
