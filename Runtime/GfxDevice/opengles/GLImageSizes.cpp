#include "Runtime/GfxDevice/opengles/GLImageSizes.h"

#include "Runtime/GfxDevice/opengles/GLCompressedFormats.h"
#include "Runtime/GfxDevice/opengles/GLExtraTokens.h"
#include "Runtime/Graphics/Textures/GraphicsFormat.h"

namespace
{
int ComponentCount(GLenum externalFormat)
{
    switch (externalFormat)
    {
    case GL_RED:
    case GL_RED_INTEGER:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
    case GL_ALPHA:
        return 1;
    case GL_RG:
    case GL_RG_INTEGER:
    case GL_DEPTH_STENCIL:
        return 2;
    case GL_RGB:
    case GL_BGR:
    case GL_RGB_INTEGER:
        return 3;
    case GL_RGBA:
    case GL_BGRA:
    case GL_RGBA_INTEGER:
        return 4;
    default:
        return 0;
    }
}

// Bytes of one pixel: packed types hold the whole pixel.
int PixelBytes(const GLFormatDesc& desc)
{
    switch (desc.type)
    {
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV:
        return 2;
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
    case GL_UNSIGNED_INT_24_8:
        return 4;
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV:
        return 8;
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return ComponentCount(desc.externalFormat);
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
    case kGL_HALF_FLOAT_OES:
        return 2 * ComponentCount(desc.externalFormat);
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        return 4 * ComponentCount(desc.externalFormat);
    default:
        return 0;
    }
}
} // namespace

std::size_t GLUploadImageSize(int format, const GLFormatDesc& desc, int width, int height, int depth)
{
    if (GLBlockBytes(desc) == 0 || GLBlockBytes(desc) != GetBlockSize(format))
        return 0;
    return static_cast<std::size_t>(ComputeVolumeSize(width, height, depth, format));
}

int GLBlockBytes(const GLFormatDesc& desc)
{
    if (desc.internalFormat == 0)
        return 0;
    GLCompressedBlock block;
    if (GetGLCompressedBlock(desc.internalFormat, block))
        return block.bytes;
    return PixelBytes(desc);
}
