#pragma once
// Byte sizes of texture images in a graphics format's GL form: a whole number of blocks for
// compressed formats, pixels of the external format and type otherwise.

#include <cstddef>

#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"

// 0 for a format without a GL form.
std::size_t GLImageSize(const GLFormatDesc& desc, int width, int height, int depth);
// Bytes of one block (one pixel for uncompressed formats); 0 without a GL form.
int GLBlockBytes(const GLFormatDesc& desc);
