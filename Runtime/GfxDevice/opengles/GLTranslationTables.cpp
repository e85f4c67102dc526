#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"

#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLExtraTokens.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr GLenum kDefaultTargets[kGLLastTextureDimension - kGLFirstTextureDimension + 1] = {
    GL_TEXTURE_2D,     GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY,
    GL_TEXTURE_BUFFER,
};

bool IsDimension(int dimension)
{
    return dimension >= kGLFirstTextureDimension && dimension <= kGLLastTextureDimension;
}

struct ReverseFormat
{
    GLenum internalFormat;
    int format;
};

// Internal formats of textures made outside the engine, and the engine's format for each.
constexpr ReverseFormat kReverseFormats[] = {
    {GL_ALPHA, 61},
    {kGL_ALPHA8, 61},
    {kGL_ALPHA16, 62},
    {GL_RGB8, 7},
    {GL_RGB16, 23},
    {GL_RGBA4, 55},
    {GL_RGB5_A1, 54},
    {GL_RGB10_A2, 56},
    {GL_RGBA16, 24},
    {GL_DEPTH_COMPONENT16, 83},
    {kGL_DEPTH_COMPONENT16_NONLINEAR_NV, 83},
    {GL_DEPTH_COMPONENT24, 84},
    {GL_R8, 5},
    {GL_R16, 21},
    {GL_RG8, 6},
    {GL_RG16, 22},
    {GL_R16F, 45},
    {GL_R32F, 49},
    {GL_RG16F, 46},
    {GL_RG32F, 50},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 90},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 92},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 94},
    {kGL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 112},
    {GL_RGBA32F, 52},
    {GL_RGB32F, 51},
    {GL_RGBA16F, 48},
    {GL_RGB16F, 47},
    {GL_DEPTH24_STENCIL8, 85},
    {kGL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 103},
    {kGL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 105},
    {kGL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 107},
    {kGL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 109},
    {kGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 106},
    {kGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 104},
    {kGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 110},
    {kGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 108},
    {GL_R11F_G11F_B10F, 60},
    {GL_RGB9_E5, 59},
    {GL_SRGB8, 3},
    {kGL_SRGB_ALPHA_EXT, 4},
    {GL_SRGB8_ALPHA8, 4},
    {kGL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 89},
    {kGL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 91},
    {kGL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 93},
    {kGL_ATC_RGB_AMD, 111},
    {GL_RGB565, 53},
    {kGL_ETC1_RGB8_OES, 115},
    {GL_COMPRESSED_RGB8_ETC2, 115},
    {GL_COMPRESSED_RED_RGTC1, 95},
    {GL_COMPRESSED_RG_RGTC2, 97},
    {GL_COMPRESSED_RGBA_BPTC_UNORM, 102},
    {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, 101},
    {GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, 100},
    {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 99},
    {GL_COMPRESSED_R11_EAC, 120},
    {GL_COMPRESSED_SIGNED_R11_EAC, 121},
    {GL_COMPRESSED_RG11_EAC, 122},
    {GL_COMPRESSED_SIGNED_RG11_EAC, 123},
    {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 117},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, 119},
    {GL_BGRA8_EXT, 66},
    {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 125},
    {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 127},
    {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 129},
    {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 131},
    {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 133},
    {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 135},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 124},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 126},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 128},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 130},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 132},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 134},
};
} // namespace

void GLTranslationTables::Init(const GraphicsCaps& caps, int contextLevel)
{
    InitFormats(caps, contextLevel);
    InitSamplerTypes();
    InitVertexFormats(contextLevel);
    constexpr GLenum kLabelIdentifiers[kGLLabelIdentifierCount] = {
        GL_BUFFER_OBJECT_EXT,
        GL_SHADER_OBJECT_EXT,
        GL_PROGRAM_OBJECT_EXT,
        GL_VERTEX_ARRAY_OBJECT_EXT,
        GL_QUERY_OBJECT_EXT,
        GL_TRANSFORM_FEEDBACK,
        GL_SAMPLER,
        GL_TEXTURE,
        GL_RENDERBUFFER,
        GL_FRAMEBUFFER,
    };
    for (int kind = 0; kind < kGLLabelIdentifierCount; ++kind)
        m_LabelIdentifiers[kind] = kLabelIdentifiers[kind];
    ComputeFramebufferTargets(caps, m_FramebufferTargets);
}

void GLTranslationTables::InitFormats(const GraphicsCaps& caps, int contextLevel)
{
    const GraphicsCapsGLES& gl = caps.gles;
    const std::uint32_t storage = gl.glHasTextureStorage ? 1u : 0u;
    const bool es20 = contextLevel == kGLContextLevelES20;
    const bool desktop = contextLevel >= kGLContextLevelCore32 && contextLevel <= kGLContextLevelCore45;
    const bool unsizedSRGB = es20 && !gl.glHasTextureStorage;
    const GLenum rgbSRGB = unsizedSRGB ? kGL_SRGB_EXT : GL_SRGB8;
    const GLenum rgbaSRGB = unsizedSRGB ? kGL_SRGB_ALPHA_EXT : GL_SRGB8_ALPHA8;
    const GLenum rgbSRGBExternal = unsizedSRGB && caps.hasSRGBTextures ? kGL_SRGB_EXT : GL_RGB;
    const GLenum rgbaSRGBExternal = unsizedSRGB && caps.hasSRGBTextures ? kGL_SRGB_ALPHA_EXT : GL_RGBA;
    const GLenum rgba8Internal = es20 && !gl.glHasTextureStorage ? GL_RGBA : GL_RGBA8;
    const GLenum halfType = es20 ? kGL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    GLenum bgraExternal = GL_RGBA;
    GLenum alphaInternal = GL_R8;
    GLenum alphaExternal = GL_RED;
    GLenum bgra8Internal = rgba8Internal;
    if (!gl.glHasTextureSwizzle)
    {
        bgraExternal = kGL_BGRA_EXT;
        alphaInternal = GL_ALPHA;
        alphaExternal = GL_ALPHA;
        bgra8Internal = desktop ? GL_RGBA8 : (gl.glHasTextureStorage ? GL_BGRA8_EXT : kGL_BGRA_EXT);
    }
    const GLenum depth16 = gl.glHasDepthNonlinear ? kGL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;

    GLFormatDesc formats[kGraphicsFormatCount] = {};
    const auto set = [&formats, storage](int format, GLenum internal, GLenum external, GLenum type) {
        formats[format] = GLFormatDesc{internal, external, type, storage};
    };
    const auto compressed = [&set](int format, GLenum internal) { set(format, internal, 0, 0); };

    set(1, GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE);
    set(2, GL_SRG8_EXT, GL_RG, GL_UNSIGNED_BYTE);
    set(3, rgbSRGB, rgbSRGBExternal, GL_UNSIGNED_BYTE);
    set(4, rgbaSRGB, rgbaSRGBExternal, GL_UNSIGNED_BYTE);
    const GLenum shapes[4] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    const GLenum integerShapes[4] = {GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER};
    const GLenum unorm8[4] = {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8};
    const GLenum snorm8[4] = {GL_R8_SNORM, GL_RG8_SNORM, GL_RGB8_SNORM, GL_RGBA8_SNORM};
    const GLenum uint8[4] = {GL_R8UI, GL_RG8UI, GL_RGB8UI, GL_RGBA8UI};
    const GLenum sint8[4] = {GL_R8I, GL_RG8I, GL_RGB8I, GL_RGBA8I};
    const GLenum unorm16[4] = {GL_R16, GL_RG16, GL_RGB16, GL_RGBA16};
    const GLenum snorm16[4] = {GL_R16_SNORM, GL_RG16_SNORM, GL_RGB16_SNORM, GL_RGBA16_SNORM};
    const GLenum uint16[4] = {GL_R16UI, GL_RG16UI, GL_RGB16UI, GL_RGBA16UI};
    const GLenum sint16[4] = {GL_R16I, GL_RG16I, GL_RGB16I, GL_RGBA16I};
    const GLenum uint32[4] = {GL_R32UI, GL_RG32UI, GL_RGB32UI, GL_RGBA32UI};
    const GLenum sint32[4] = {GL_R32I, GL_RG32I, GL_RGB32I, GL_RGBA32I};
    const GLenum half[4] = {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F};
    const GLenum float32[4] = {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F};
    for (int c = 0; c < 4; ++c)
    {
        set(5 + c, unorm8[c], shapes[c], GL_UNSIGNED_BYTE);
        set(9 + c, snorm8[c], shapes[c], GL_BYTE);
        set(13 + c, uint8[c], integerShapes[c], GL_UNSIGNED_BYTE);
        set(17 + c, sint8[c], integerShapes[c], GL_BYTE);
        set(21 + c, unorm16[c], shapes[c], GL_UNSIGNED_SHORT);
        set(25 + c, snorm16[c], shapes[c], GL_SHORT);
        set(29 + c, uint16[c], integerShapes[c], GL_UNSIGNED_SHORT);
        set(33 + c, sint16[c], integerShapes[c], GL_SHORT);
        set(37 + c, uint32[c], integerShapes[c], GL_UNSIGNED_INT);
        set(41 + c, sint32[c], integerShapes[c], GL_INT);
        set(45 + c, half[c], shapes[c], halfType);
        set(49 + c, float32[c], shapes[c], GL_FLOAT);
    }
    const auto setPacked = [&set](int first)
    {
        set(first, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        set(first + 1, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
        set(first + 2, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        set(first + 3, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
        // An integer internal format takes its data only through an integer external format.
        set(first + 4, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV);
    };
    setPacked(53);
    formats[58] = GLFormatDesc{};
    set(59, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV);
    set(60, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV);
    set(61, alphaInternal, alphaExternal, GL_UNSIGNED_BYTE);
    formats[61].useTextureStorage = gl.glHasTextureSwizzle ? storage : 0u;
    set(62, GL_R16, GL_RED, GL_UNSIGNED_SHORT);
    set(63, rgbSRGB, rgbSRGBExternal, GL_UNSIGNED_BYTE);
    set(64, rgbaSRGB, bgraExternal, GL_UNSIGNED_BYTE);
    set(65, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    set(66, bgra8Internal, bgraExternal, GL_UNSIGNED_BYTE);
    // Eight-bit data in blue-green-red order: eight-bit internal formats, red and blue swapped by
    // the swizzle below.
    set(67, GL_RGB8_SNORM, GL_RGB, GL_BYTE);
    set(68, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE);
    set(69, GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE);
    set(70, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE);
    set(71, GL_RGB8I, GL_RGB_INTEGER, GL_BYTE);
    set(72, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE);
    // The blue-first packed formats: the same packings, red and blue swapped by the swizzle.
    setPacked(73);
    formats[78] = GLFormatDesc{0, 0, 0, storage};
    formats[79] = GLFormatDesc{0, 0, 0, storage};
    set(80, rgbSRGB, GL_RGBA, GL_UNSIGNED_BYTE);
    set(81, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    set(82, GL_RGBA32F, GL_RGBA, GL_FLOAT);
    // Channel orders the external formats do not name come back through the swizzle: blue-first
    // data swaps red and blue (the BGRA formats only where GL is not given GL_BGRA_EXT),
    // alpha-first data rotates, and alpha stored in red is read as alpha.
    const auto swizzle = [&formats](int format, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        formats[format].swizzle[0] = r;
        formats[format].swizzle[1] = g;
        formats[format].swizzle[2] = b;
        formats[format].swizzle[3] = a;
    };
    for (int format = 63; format <= 77; ++format)
    {
        const bool givenAsBGRA = (format == 64 || format == 66) && bgraExternal != GL_RGBA;
        if (!givenAsBGRA)
            swizzle(format, kGLSwizzleBlue, kGLSwizzleGreen, kGLSwizzleRed, kGLSwizzleAlpha);
    }
    for (int format = 80; format <= 82; ++format)
        swizzle(format, kGLSwizzleGreen, kGLSwizzleBlue, kGLSwizzleAlpha, kGLSwizzleRed);
    if (alphaExternal == GL_RED)
        swizzle(61, kGLSwizzleZero, kGLSwizzleZero, kGLSwizzleZero, kGLSwizzleRed);
    swizzle(62, kGLSwizzleZero, kGLSwizzleZero, kGLSwizzleZero, kGLSwizzleRed);
    set(83, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
    if (gl.glHasDepth24)
        set(84, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    else
        formats[84] = formats[83];
    if (gl.glHasPackedDepthStencil)
        set(85, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    else
        formats[85] = formats[84];
    set(86, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    set(87, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV);
    set(88, GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);
    const GLenum dxt[6] = {kGL_COMPRESSED_SRGB_S3TC_DXT1_EXT,       GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
                           kGL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                           kGL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
    for (int i = 0; i < 6; ++i)
    {
        compressed(89 + i, dxt[i]);
        if (gl.glIsVivanteVendor)
            formats[89 + i].useTextureStorage = 0;
    }
    const GLenum rest[] = {
        GL_COMPRESSED_RED_RGTC1,
        GL_COMPRESSED_SIGNED_RED_RGTC1,
        GL_COMPRESSED_RG_RGTC2,
        GL_COMPRESSED_SIGNED_RG_RGTC2,
        GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT,
        GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT,
        GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM,
        GL_COMPRESSED_RGBA_BPTC_UNORM,
        kGL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT,
        kGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG,
        kGL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT,
        kGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG,
        kGL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT,
        kGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG,
        kGL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT,
        kGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG,
        kGL_ATC_RGB_AMD,
        kGL_ATC_RGBA_INTERPOLATED_ALPHA_AMD,
        es20 ? kGL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2,
        GL_COMPRESSED_SRGB8_ETC2,
        GL_COMPRESSED_RGB8_ETC2,
        GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2,
        GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2,
        GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC,
        GL_COMPRESSED_RGBA8_ETC2_EAC,
        GL_COMPRESSED_R11_EAC,
        GL_COMPRESSED_SIGNED_R11_EAC,
        GL_COMPRESSED_RG11_EAC,
        GL_COMPRESSED_SIGNED_RG11_EAC,
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR,
        GL_COMPRESSED_RGBA_ASTC_4x4_KHR,
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
        GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR,
        GL_COMPRESSED_RGBA_ASTC_6x6_KHR,
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
        GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR,
        GL_COMPRESSED_RGBA_ASTC_10x10_KHR,
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR,
        GL_COMPRESSED_RGBA_ASTC_12x12_KHR,
    };
    static_assert(sizeof(rest) / sizeof(rest[0]) == 135 - 95 + 1, "formats 95 to 135");
    for (int i = 0; i < 135 - 95 + 1; ++i)
        compressed(95 + i, rest[i]);
    formats[136] = GLFormatDesc{0, 0, 0, storage};
    formats[141] = GLFormatDesc{0, 0, 0, storage};
    // The default and automatic render-target formats stand for concrete formats; they take the
    // GL form of the format they stand for on this device, so no GL object is ever made from a
    // placeholder.
    formats[kFormatDefaultColor] =
        formats[gl.glDefaultRenderTextureFormat == 4 ? kFormatR5G6B5 : kFormatRGBA8UNorm];
    formats[kFormatDefaultHDR] = formats[kFormatRGBA16Float];
    formats[kFormatAutomaticDepth] = formats[gl.glHasPackedDepthStencil ? kFormatD24S8 : kFormatD24];
    formats[kFormatAutomaticShadowMap] = formats[caps.hasShadowMaps ? kFormatD24 : kFormatD16];
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        m_Formats[format] = formats[format];
}

void GLTranslationTables::InitSamplerTypes()
{
    struct Row
    {
        int dimension;
        GLenum types[7];
    };
    const Row rows[] = {
        {2,
         {GL_SAMPLER_2D, GL_SAMPLER_2D_SHADOW, GL_SAMPLER_2D_MULTISAMPLE, GL_INT_SAMPLER_2D,
          GL_INT_SAMPLER_2D_MULTISAMPLE, GL_UNSIGNED_INT_SAMPLER_2D, GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE}},
        {3, {GL_SAMPLER_3D, GL_INT_SAMPLER_3D, GL_UNSIGNED_INT_SAMPLER_3D}},
        {4, {GL_SAMPLER_CUBE, GL_SAMPLER_CUBE_SHADOW, GL_INT_SAMPLER_CUBE, GL_UNSIGNED_INT_SAMPLER_CUBE}},
        {5, {GL_SAMPLER_2D_ARRAY}},
        {6, {GL_SAMPLER_CUBE_MAP_ARRAY}},
        {7, {GL_SAMPLER_BUFFER, GL_INT_SAMPLER_BUFFER, GL_UNSIGNED_INT_SAMPLER_BUFFER}},
    };
    m_SamplerTypeToDimension.clear();
    for (const Row& row : rows)
    {
        for (GLenum type : row.types)
        {
            if (type != 0)
                Insert(m_SamplerTypeToDimension, type, row.dimension);
        }
    }
}

void GLTranslationTables::InitVertexFormats(int contextLevel)
{
    const GLVertexFormat formats[kGLVertexFormatCount] = {
        {GL_FLOAT, kGLVertexAttribFloat},
        {contextLevel == kGLContextLevelES20 ? kGL_HALF_FLOAT_OES : GL_HALF_FLOAT, kGLVertexAttribFloat},
        {GL_UNSIGNED_BYTE, kGLVertexAttribNormalized},
        {GL_UNSIGNED_BYTE, kGLVertexAttribNormalized},
        {GL_BYTE, kGLVertexAttribNormalized},
        {GL_UNSIGNED_SHORT, kGLVertexAttribNormalized},
        {GL_SHORT, kGLVertexAttribNormalized},
        {GL_UNSIGNED_BYTE, kGLVertexAttribInteger},
        {GL_BYTE, kGLVertexAttribInteger},
        {GL_UNSIGNED_SHORT, kGLVertexAttribInteger},
        {GL_SHORT, kGLVertexAttribInteger},
        {GL_UNSIGNED_INT, kGLVertexAttribInteger},
        {GL_INT, kGLVertexAttribInteger},
    };
    for (int format = 0; format < kGLVertexFormatCount; ++format)
        m_VertexFormats[format] = formats[format];
}

void GLTranslationTables::ComputeFramebufferTargets(const GraphicsCaps& caps, GLenum targets[2])
{
    const bool separate = caps.gles.glHasReadDrawFramebuffers;
    targets[0] = separate ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    targets[1] = separate ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

GLenum GLSwizzleValue(std::uint8_t source)
{
    constexpr GLenum kValues[] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
    return source < 6 ? kValues[source] : GL_ZERO;
}

const GLFormatDesc& GLTranslationTables::GetFormatDesc(int format) const
{
    return m_Formats[format >= 0 && format < kGraphicsFormatCount ? format : 0];
}

GLVertexFormat GLTranslationTables::GetVertexFormat(int componentFormat) const
{
    return m_VertexFormats[componentFormat >= 0 && componentFormat < kGLVertexFormatCount ? componentFormat
                                                                                          : 0];
}

GLenum GLTranslationTables::GetLabelIdentifier(int kind) const
{
    return kind >= 0 && kind < kGLLabelIdentifierCount ? m_LabelIdentifiers[kind] : 0;
}

int GLTranslationTables::Find(const dynamic_array<KeyDimension>& sorted, GLenum key)
{
    std::size_t low = 0;
    std::size_t high = sorted.size();
    while (low < high)
    {
        const std::size_t middle = low + (high - low) / 2;
        if (sorted[middle].key < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low < sorted.size() && sorted[low].key == key ? sorted[low].dimension : -1;
}

void GLTranslationTables::Insert(dynamic_array<KeyDimension>& sorted, GLenum key, int dimension)
{
    std::size_t position = 0;
    while (position < sorted.size() && sorted[position].key < key)
        ++position;
    if (position < sorted.size() && sorted[position].key == key)
        sorted[position].dimension = dimension;
    else
        sorted.insert(sorted.begin() + position, KeyDimension{key, dimension});
}

int GLTranslationTables::GetDimensionOfTarget(GLenum target) const
{
    for (int dimension = kGLFirstTextureDimension; dimension <= kGLLastTextureDimension; ++dimension)
    {
        if (kDefaultTargets[dimension - kGLFirstTextureDimension] == target)
            return dimension;
    }
    return Find(m_TargetToDimension, target);
}

int GLTranslationTables::GetDimensionOfSamplerType(GLenum samplerType) const
{
    return Find(m_SamplerTypeToDimension, samplerType);
}

int GLTranslationTables::GetTargetCount(int dimension) const
{
    if (!IsDimension(dimension))
        return 0;
    return 1 + static_cast<int>(m_ExtraTargets[dimension - kGLFirstTextureDimension].size());
}

GLenum GLTranslationTables::GetTarget(int dimension, int index) const
{
    if (index < 0 || index >= GetTargetCount(dimension))
        return 0;
    if (index == 0)
        return kDefaultTargets[dimension - kGLFirstTextureDimension];
    return m_ExtraTargets[dimension - kGLFirstTextureDimension][static_cast<std::size_t>(index - 1)];
}

bool GLTranslationTables::RegisterTextureTarget(int dimension, GLenum target, GLenum samplerType)
{
    if (!IsDimension(dimension))
        return false;
    const int samplerDimension = GetDimensionOfSamplerType(samplerType);
    const int targetDimension = GetDimensionOfTarget(target);
    if ((samplerDimension != -1 && samplerDimension != dimension) ||
        (targetDimension != -1 && targetDimension != dimension))
        return false;
    if (samplerDimension == -1)
        Insert(m_SamplerTypeToDimension, samplerType, dimension);
    if (targetDimension == -1)
    {
        Insert(m_TargetToDimension, target, dimension);
        m_ExtraTargets[dimension - kGLFirstTextureDimension].push_back(target);
    }
    return true;
}

int GLTranslationTables::GfxFormatFromGLInternalFormat(GLenum internalFormat)
{
    for (const ReverseFormat& reverse : kReverseFormats)
    {
        if (reverse.internalFormat == internalFormat)
            return reverse.format;
    }
    ErrorString(FormatString("OpenGL: no texture format matches the GL internal format 0x%x", internalFormat)
                    .c_str());
    return 0;
}

int GLSamplerTypeToTextureDimension(GLenum samplerType)
{
    const CallLayerGLES* layer = GetCurrentCallLayerGLES();
    return layer != nullptr ? layer->GetTranslationTables().GetDimensionOfSamplerType(samplerType) : -1;
}
