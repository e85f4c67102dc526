#include "Runtime/GfxDevice/opengles/GLCompressedFormats.h"

#include <algorithm>

#include "Runtime/GfxDevice/opengles/GLExtraTokens.h"

namespace
{
bool IsPVRTC(GLenum format)
{
    return (format >= kGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG &&
            format <= kGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG) ||
           (format >= kGL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT &&
            format <= kGL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT);
}

bool IsTwoBitPVRTC(GLenum format)
{
    return format == kGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG || format == kGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG ||
           format == kGL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT ||
           format == kGL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT;
}

// The ASTC footprints in enumeration order.
constexpr int kASTCFootprints[14][2] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 6},
                                        {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};
} // namespace

bool GetGLCompressedBlock(GLenum format, GLCompressedBlock& block)
{
    block = GLCompressedBlock();
    const auto set = [&block](int width, int height, int bytes)
    {
        block.width = width;
        block.height = height;
        block.bytes = bytes;
        return true;
    };
    switch (format)
    {
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case kGL_COMPRESSED_SRGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RED_RGTC1:
    case GL_COMPRESSED_SIGNED_RED_RGTC1:
    case kGL_ETC1_RGB8_OES:
    case GL_COMPRESSED_RGB8_ETC2:
    case GL_COMPRESSED_SRGB8_ETC2:
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2:
    case GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2:
    case GL_COMPRESSED_R11_EAC:
    case GL_COMPRESSED_SIGNED_R11_EAC:
    case kGL_ATC_RGB_AMD:
        return set(4, 4, 8);
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
    case kGL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT:
    case kGL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT:
    case GL_COMPRESSED_RG_RGTC2:
    case GL_COMPRESSED_SIGNED_RG_RGTC2:
    case GL_COMPRESSED_RGBA_BPTC_UNORM:
    case GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM:
    case GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT:
    case GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT:
    case GL_COMPRESSED_RGBA8_ETC2_EAC:
    case GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC:
    case GL_COMPRESSED_RG11_EAC:
    case GL_COMPRESSED_SIGNED_RG11_EAC:
    case kGL_ATC_RGBA_INTERPOLATED_ALPHA_AMD:
        return set(4, 4, 16);
    default:
        break;
    }
    if (IsPVRTC(format))
        return set(IsTwoBitPVRTC(format) ? 8 : 4, 4, 8);
    if (format >= GL_COMPRESSED_RGBA_ASTC_4x4_KHR && format <= GL_COMPRESSED_RGBA_ASTC_12x12_KHR)
    {
        const int* footprint = kASTCFootprints[format - GL_COMPRESSED_RGBA_ASTC_4x4_KHR];
        return set(footprint[0], footprint[1], 16);
    }
    if (format >= GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR &&
        format <= GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR)
    {
        const int* footprint = kASTCFootprints[format - GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR];
        return set(footprint[0], footprint[1], 16);
    }
    return false;
}

std::uint32_t GLCompressedImageSize(const GLCompressedBlock& block, GLenum internalFormat, int width,
                                    int height)
{
    if (block.bytes == 0 || width <= 0 || height <= 0)
        return 0;
    if (IsPVRTC(internalFormat))
    {
        // The formats store at least 2x2 blocks.
        width = std::max(width, block.width * 2);
        height = std::max(height, block.height * 2);
    }
    const std::uint32_t across = static_cast<std::uint32_t>((width + block.width - 1) / block.width);
    const std::uint32_t down = static_cast<std::uint32_t>((height + block.height - 1) / block.height);
    return across * down * static_cast<std::uint32_t>(block.bytes);
}
