#pragma once
// Byte sizes of texture images. Upload data is laid out by the engine's format table (the layout
// the texture classes give their data); GL reads each image in the format's GL form, which for a
// few formats on some contexts takes another number of bytes a pixel (24-bit depth is read as
// 32-bit integers, and a depth format GL lacks falls back to a narrower one). Such data cannot be
// handed to GL as it is laid out.

#include <cstddef>

#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"

// Bytes of one width x height x depth image of upload data in the graphics format; 0 for a format
// without a GL form, for a form that reads another number of bytes a block than the data holds,
// and for non-positive sizes.
std::size_t GLUploadImageSize(int format, const GLFormatDesc& desc, int width, int height, int depth);
// Bytes of one block (one pixel for uncompressed formats) that GL reads in this form; 0 without one.
int GLBlockBytes(const GLFormatDesc& desc);
