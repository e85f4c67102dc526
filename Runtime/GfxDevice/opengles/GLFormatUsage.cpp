#include "Runtime/GfxDevice/opengles/GLFormatUsage.h"

#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLCapabilityDetection.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/Graphics/Textures/GraphicsFormat.h"

namespace
{
constexpr std::uint32_t S = kFormatSupportFlag2;  // sampling
constexpr std::uint32_t W = kFormatSupportFlag4;  // random-access load and store
constexpr std::uint32_t R = kFormatSupportUsage0; // rendering without multisampling

std::uint32_t If(bool condition, std::uint32_t bits)
{
    return condition ? bits : 0u;
}

struct Conditions
{
    bool sRGB8, s3tc, s3tcSRGB, rgtc, bptc, pvrtc, pvrtcSRGB, atc, astc, etc2, etc1;
    bool floats, halfs, packedFloat, norm16, rgb10, rg, snormRender, norm16Render, bgra;
    bool float32Render, float32x4Render, half12Render, half4Render, sharedExpRender, packedFloatRender;
    std::uint32_t writeAny;     // the random-write bit wherever compute exists
    std::uint32_t writeDesktop; // the random-write bit on desktop levels with compute
};

Conditions ComputeConditions(const CallLayerGLES& layer, const GraphicsCaps& caps, int level, bool clamped)
{
    const auto ext = [&layer](const char* name) { return layer.HasExtension(name); };
    const auto unclamped = [&](const char* name) { return !clamped && ext(name); };
    const GraphicsCapsGLES& gl = caps.gles;
    const bool desktop = level >= kGLContextLevelCore32 && level <= kGLContextLevelCore45;
    const bool es3 = level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP;
    const bool es20 = level == kGLContextLevelES20;
    const bool es30or31 = level == kGLContextLevelES30 || level == kGLContextLevelES31;
    const bool aep = level == kGLContextLevelES31AEP;
    const bool intelES = gl.glIsIntel && !desktop && !clamped;
    Conditions c = {};
    c.sRGB8 = desktop || es3 || ext("GL_EXT_sRGB");
    c.s3tc = desktop ||
             (!clamped && (ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") ||
                           ext("WEBKIT_WEBGL_compressed_texture_s3tc")));
    // Intel decodes the sRGB forms without announcing them, but only where it decodes S3TC at all.
    c.s3tcSRGB = desktop || (!clamped && (ext("GL_EXT_sRGB") || ext("GL_NV_sRGB_formats") ||
                                          ext("WEBGL_compressed_texture_s3tc_srgb") || (intelES && c.s3tc)));
    c.rgtc = desktop || unclamped("GL_ARB_texture_compression_rgtc") ||
             unclamped("GL_EXT_texture_compression_rgtc");
    c.bptc = (level >= kGLContextLevelCore42 && level <= kGLContextLevelCore45) ||
             unclamped("GL_ARB_texture_compression_bptc");
    c.pvrtc = unclamped("GL_IMG_texture_compression_pvrtc") || unclamped("WEBGL_compressed_texture_pvrtc");
    c.pvrtcSRGB = unclamped("GL_EXT_pvrtc_sRGB");
    c.atc = unclamped("GL_AMD_compressed_ATC_texture") || unclamped("GL_ATI_texture_compression_atitc") ||
            unclamped("WEBGL_compressed_texture_atc");
    const bool astcOffered =
        ext("GL_KHR_texture_compression_astc_ldr") || ext("WEBGL_compressed_texture_astc_ldr");
    c.astc = clamped ? aep && astcOffered : astcOffered;
    c.etc2 =
        !gl.glIsAMD && ((level >= kGLContextLevelCore43 && level <= kGLContextLevelCore45) || es3 ||
                        unclamped("GL_ARB_ES3_compatibility") || unclamped("WEBGL_compressed_texture_es3"));
    c.etc1 = clamped ? c.etc2
                     : ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1") ||
                           c.etc2;
    c.floats = !es20 || unclamped("GL_OES_texture_float");
    c.halfs = !es20 || unclamped("GL_OES_texture_half_float");
    c.packedFloat = !es20 || unclamped("GL_APPLE_texture_packed_float") || unclamped("GL_NV_packed_float");
    c.norm16 = es3 ? ext("GL_EXT_texture_norm16") : true;
    c.rgb10 = es20 ? ext("GL_EXT_texture_type_2_10_10_10_REV") : true;
    c.rg = es20 ? ext("GL_EXT_texture_rg") : true;
    c.snormRender = desktop || ext("GL_EXT_render_snorm");
    c.norm16Render = desktop || ext("GL_EXT_texture_norm16");
    c.bgra = desktop || gl.glHasTextureSwizzle || ext("GL_APPLE_texture_format_BGRA8888") ||
             ext("GL_EXT_texture_format_BGRA8888") || ext("GL_IMG_texture_format_BGRA8888");

    const bool colorBufferFloat = ext("GL_EXT_color_buffer_float");
    if (desktop || aep)
    {
        c.float32Render = c.float32x4Render = c.half12Render = c.half4Render = c.packedFloatRender = true;
        const bool appleColorPacked = !clamped && ext("GL_APPLE_color_buffer_packed_float");
        c.sharedExpRender =
            desktop ? appleColorPacked && ext("GL_APPLE_texture_packed_float") : appleColorPacked;
    }
    else if (!clamped)
    {
        c.float32Render = colorBufferFloat;
        c.float32x4Render = colorBufferFloat || ext("WEBGL_color_buffer_float");
        if (colorBufferFloat)
            c.half12Render = !(IsGLESContextLevel(level) && gl.glIsAdreno &&
                               std::strstr(caps.rendererText.c_str(), "Adreno (TM) 3") != nullptr);
        else if (ext("GL_EXT_color_buffer_half_float"))
            c.half12Render = es30or31 || (ext("GL_EXT_texture_rg") && ext("GL_OES_texture_half_float"));
        c.half4Render = colorBufferFloat || ext("GL_EXT_color_buffer_half_float");
        c.sharedExpRender =
            (es30or31 || ext("GL_APPLE_texture_packed_float")) && ext("GL_APPLE_color_buffer_packed_float");
        if (es20)
            c.packedFloatRender = ext("GL_APPLE_texture_packed_float")
                                      ? ext("GL_APPLE_color_buffer_packed_float") || ext("GL_NV_packed_float")
                                      : ext("GL_NV_packed_float");
        else
            c.packedFloatRender = colorBufferFloat || ext("GL_APPLE_color_buffer_packed_float");
    }
    const bool compute = (caps.shaderFeatureBits & kGLFeatureCompute) != 0;
    c.writeAny = If(compute, W);
    c.writeDesktop = If(compute && desktop, W);
    return c;
}
} // namespace

void InitGLFormatUsage(const CallLayerGLES& layer, GraphicsCaps& caps, int contextLevel, bool clamped)
{
    const Conditions c = ComputeConditions(layer, caps, contextLevel, clamped);
    const GraphicsCapsGLES& gl = caps.gles;
    const bool desktop = contextLevel >= kGLContextLevelCore32 && contextLevel <= kGLContextLevelCore45;
    const bool notES20 = contextLevel != kGLContextLevelES20;
    const std::uint32_t renderOnDesktop = If(desktop, R);
    std::uint32_t usage[kGraphicsFormatCount] = {};

    usage[1] = If(layer.HasExtension("GL_EXT_texture_sRGB_R8"), S);
    usage[2] = If(layer.HasExtension("GL_EXT_texture_sRGB_RG8"), S);
    usage[3] = usage[4] = If(c.sRGB8, S | R);
    usage[5] = usage[6] = If(c.rg, S | R) | c.writeDesktop;
    usage[7] = S | R;
    usage[8] = S | R | c.writeAny;
    usage[9] = usage[10] = If(notES20, S) | If(c.snormRender, R) | c.writeDesktop;
    usage[11] = If(notES20, S) | renderOnDesktop;
    usage[12] = If(notES20, S) | If(c.snormRender, R) | c.writeAny;
    for (int format : {13, 14, 17, 18, 29, 30, 33, 34, 38, 42})
        usage[format] = If(notES20, S | R) | c.writeDesktop;
    for (int format : {37, 41})
        usage[format] = If(notES20, S | R) | c.writeAny;
    for (int format : {15, 19, 31, 35, 39, 43})
        usage[format] = If(notES20, S | R);
    for (int format : {16, 20, 32, 36, 40, 44})
        usage[format] = If(notES20, S | R) | c.writeAny;
    for (int format : {21, 22, 24})
        usage[format] = If(c.norm16, S) | If(c.norm16Render, R) | c.writeDesktop;
    usage[23] = usage[27] = If(c.norm16, S) | renderOnDesktop;
    for (int format : {25, 26, 28})
        usage[format] = If(c.norm16, S) | If(c.snormRender, R) | c.writeDesktop;
    usage[45] = usage[46] = If(c.rg && c.halfs, S) | If(c.half12Render, R) | c.writeDesktop;
    usage[47] = If(c.halfs, S) | renderOnDesktop;
    usage[48] = If(c.halfs, S) | If(c.half4Render, R) | c.writeAny;
    usage[49] = If(c.rg && c.floats, S) | If(c.float32Render, R) | c.writeAny;
    usage[50] = If(c.rg && c.floats, S) | If(c.float32Render, R) | c.writeDesktop;
    usage[51] = If(c.floats, S) | renderOnDesktop;
    usage[52] = If(c.floats, S) | If(c.float32x4Render, R) | c.writeAny;
    usage[53] = usage[54] = usage[55] = S | R;
    usage[56] = usage[57] = If(c.rgb10, S | R) | c.writeDesktop;
    usage[59] = If(c.packedFloat, S) | If(c.sharedExpRender, R);
    usage[60] = If(c.packedFloat, S) | If(c.packedFloatRender, R) | c.writeDesktop;
    usage[61] = notES20 ? If(c.rg && gl.glHasTextureSwizzle, S) : S;
    usage[62] = If(c.norm16 && gl.glHasTextureSwizzle, S);
    usage[63] = usage[65] = If(gl.glHasTextureSwizzle, S);
    usage[64] = usage[66] = If(c.bgra, S);
    for (int format : {67, 68, 69, 70, 71, 72, 73, 74, 76, 77})
        usage[format] = If(notES20, S);
    usage[83] = S | R;
    usage[84] = If(gl.glHasDepth24, S | R);
    usage[85] = If(gl.glHasPackedDepthStencil, S | R);
    usage[86] = usage[87] = usage[88] = If(notES20, S | R);
    for (int format : {89, 91, 93})
        usage[format] = If(c.s3tcSRGB, S);
    for (int format : {90, 92, 94})
        usage[format] = If(c.s3tc, S);
    for (int format = 95; format <= 98; ++format)
        usage[format] = If(c.rgtc, S);
    for (int format = 99; format <= 102; ++format)
        usage[format] = If(c.bptc, S);
    for (int format : {103, 105, 107, 109})
        usage[format] = If(c.pvrtcSRGB, S);
    for (int format : {104, 106, 108, 110})
        usage[format] = If(c.pvrtc, S);
    usage[111] = usage[112] = If(c.atc, S);
    usage[113] = If(c.etc1, S);
    for (int format = 114; format <= 123; ++format)
        usage[format] = If(c.etc2, S);
    for (int format = 124; format <= 135; ++format)
        usage[format] = If(c.astc, S);
    usage[137] = usage[138] = R;
    usage[139] = If(caps.hasDepthTextures, R);
    usage[140] = If(caps.hasShadowMaps, R);
    std::memcpy(caps.formatSupportBits, usage, sizeof(usage));
}

void FillFormatSupportTables(GraphicsCaps& caps)
{
    const auto has = [&caps](GraphicsFormat format, std::uint32_t bit)
    { return format > 0 && format < kGraphicsFormatCount && (caps.formatSupportBits[format] & bit) != 0; };
    for (int format = 0; format < kTextureFormatCount; ++format)
        caps.sampledFormatTable[format] = has(GetTextureFormatGraphicsFormats(format).linear, S);
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
    {
        const GraphicsFormat linear = GetRenderTextureFormatGraphicsFormats(format).linear;
        caps.renderFormatTable[format] = has(linear, R);
        caps.randomWriteFormatTable[format] = has(linear, W);
    }
}
