#pragma once
// How the OpenGL device converts texture pixels on the CPU. A texture whose format the context
// cannot sample (data stored alpha first, sRGB data with alpha first, which no swizzle can read
// since GL decodes the first three stored channels, or blue-first 8-bit data on a context without
// swizzles) is uploaded in the first format along its fallback chain that the context samples,
// its pixels converted into that format. The conversions sit above the device: the texture layer
// installs its converter at start-up; without one, the data goes to GL in its own format.

// Converts width x height x depth pixels of one uncompressed graphics format into another, rows
// packed on both sides; false, nothing written, for a pair it cannot convert.
using GLPixelConversionFunction = bool (*)(int sourceFormat, const void* source, int destinationFormat,
                                           void* destination, int width, int height, int depth);

void SetGLPixelConversion(GLPixelConversionFunction function);
// Null until the texture layer installed it.
GLPixelConversionFunction GetGLPixelConversion();
