#pragma once
// The one entry through which block-compressed pixels are decoded on the CPU: one image (one mip
// level of one face or slice) of 4x4 blocks into plain pixels, chosen by source format. Used when
// the device cannot sample a format and wherever plain pixels of a compressed texture are needed.
// Stateless; any thread, each call with its own destination.

#include "Runtime/Graphics/Textures/TextureFormat.h"

// Decodes width x height pixels (at least 1 each) of src into dst, whose rows are dstWidth pixels
// long. Every block writes all 16 of its pixels, so dst holds 4 x ((height + 3) / 4) rows of at
// least 4 x ((width + 3) / 4) pixels. Output is RGBA 32 bit for every format (dstFormat is not
// read) except BC6H, which gives RGBA Half for dstFormat 17, RGBA Float for 20. False, dst
// untouched, for formats without a software decoder (crunched, PVRTC, ETC, ATC, EAC, ETC2, ASTC).
bool DecompressTextureFallback(TextureFormat srcFormat, TextureFormat dstFormat, int width, int height,
                               const void* src, int dstWidth, void* dst);

// True for a block-compressed format the active device cannot sample.
bool NeedsSoftwareDecompression(TextureFormat format);
// Prints the line that says the format family is decoded in software.
void WarnSoftwareDecompression(TextureFormat format);
