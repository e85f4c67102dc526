#pragma once
// GL enumerations of OpenGL ES and of vendor extensions that the desktop core header does not
// declare, with the values their registries give them.

#include <GL/glcorearb.h>

constexpr GLenum kGL_RED_BITS = 0x0D52;
constexpr GLenum kGL_GREEN_BITS = 0x0D53;
constexpr GLenum kGL_BLUE_BITS = 0x0D54;
constexpr GLenum kGL_MAX_SAMPLES_IMG = 0x9135;
constexpr GLenum kGL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX = 0x9047;
constexpr GLenum kGL_TEXTURE_FREE_MEMORY_ATI = 0x87FC;
constexpr int kGLX_RENDERER_VIDEO_MEMORY_MESA = 0x8187;
constexpr GLenum kGL_HALF_FLOAT_OES = 0x8D61;
constexpr GLenum kGL_DEPTH_COMPONENT16_NONLINEAR_NV = 0x8E2C;
constexpr GLenum kGL_ALPHA8 = 0x803C;
constexpr GLenum kGL_ALPHA16 = 0x803E;
constexpr GLenum kGL_SRGB_EXT = 0x8C40;
constexpr GLenum kGL_SRGB_ALPHA_EXT = 0x8C42;
constexpr GLenum kGL_BGRA_EXT = 0x80E1;
constexpr GLenum kGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG = 0x8C00;
constexpr GLenum kGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG = 0x8C01;
constexpr GLenum kGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG = 0x8C02;
constexpr GLenum kGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG = 0x8C03;
constexpr GLenum kGL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT = 0x8A54;
constexpr GLenum kGL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT = 0x8A55;
constexpr GLenum kGL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT = 0x8A56;
constexpr GLenum kGL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT = 0x8A57;
constexpr GLenum kGL_ATC_RGB_AMD = 0x8C92;
constexpr GLenum kGL_ATC_RGBA_INTERPOLATED_ALPHA_AMD = 0x87EE;
constexpr GLenum kGL_ETC1_RGB8_OES = 0x8D64;
constexpr GLenum kGL_COMPRESSED_SRGB_S3TC_DXT1_EXT = 0x8C4C;
constexpr GLenum kGL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT = 0x8C4E;
constexpr GLenum kGL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT = 0x8C4F;
constexpr GLenum kGL_TEXTURE_EXTERNAL_OES = 0x8D65;
constexpr GLenum kGL_SAMPLER_EXTERNAL_OES = 0x8D66;
constexpr GLenum kGL_SCALED_RESOLVE_NICEST_EXT = 0x90BB;
constexpr GLenum kGL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS = 0x8CD9;
constexpr GLenum kGL_FRAMEBUFFER_INCOMPLETE_FORMATS = 0x8CDA;
constexpr GLenum kGL_FRAMEBUFFER_INCOMPLETE_VIEW_TARGETS_OVR = 0x9633;
