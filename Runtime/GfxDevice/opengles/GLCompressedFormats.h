#pragma once
// The block layout of GL's compressed internal formats: the texels a block covers and its bytes,
// which give the real byte size of every level of a compressed texture. Pure; any thread.

#include <cstdint>

#include <GL/glcorearb.h>

struct GLCompressedBlock
{
    int width = 1;
    int height = 1;
    int bytes = 0;
};

// False, with a 1x1 block of no bytes, for formats that are not compressed.
bool GetGLCompressedBlock(GLenum internalFormat, GLCompressedBlock& block);
// Bytes of one width x height image of the format (whole blocks; PVRTC at its 8x8 minimum).
std::uint32_t GLCompressedImageSize(const GLCompressedBlock& block, GLenum internalFormat, int width,
                                    int height);
