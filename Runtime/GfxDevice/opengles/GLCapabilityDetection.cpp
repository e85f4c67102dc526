#include "Runtime/GfxDevice/opengles/GLCapabilityDetection.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLExtraTokens.h"
#include "Runtime/GfxDevice/opengles/GLFormatUsage.h"
#include "Runtime/GfxDevice/opengles/GLRendererInfo.h"
#include "Runtime/GfxDevice/opengles/GLVendorDetection.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
constexpr GLContextLevelInfo kLevelInfo[kGLContextLevelLast + 1] = {
    {0, 0, 0},        {2, 0, 0x000e3},  {3, 0, 0x00ff7},  {3, 1, 0x0cff7},  {3, 1, 0x0cff7},
    {3, 2, 0x201fff}, {3, 3, 0x201fff}, {4, 0, 0x201fff}, {4, 1, 0x233fff}, {4, 2, 0x233fff},
    {4, 3, 0x23ffff}, {4, 4, 0x23ffff}, {4, 5, 0x23ffff},
};

// Shader program types the device accepts.
constexpr int kProgramGLES31AEP = 2;
constexpr int kProgramGLES31 = 3;
constexpr int kProgramGLES3 = 4;
constexpr int kProgramGLES2 = 5;
constexpr int kProgramGLCore32 = 6;
constexpr int kProgramGLCore41 = 7;
constexpr int kProgramGLCore43 = 8;

// The vertex component format whose attributes need half-float support.
constexpr int kVertexFormatFloat16 = 1;
constexpr int kVertexFormatCount = 13;

bool InRange(int level, int first, int last)
{
    return level >= first && level <= last;
}

// The pass's view of one context: the level, the extension test and the clamp switch.
struct PassContext
{
    const CallLayerGLES& layer;
    int level;
    bool clamped;

    bool Desktop() const { return InRange(level, kGLContextLevelCore32, kGLContextLevelCore45); }
    bool ES() const { return InRange(level, kGLContextLevelES20, kGLContextLevelES31AEP); }
    bool ES3() const { return InRange(level, kGLContextLevelES30, kGLContextLevelES31AEP); }
    bool ES20() const { return level == kGLContextLevelES20; }
    bool AtLeast(int first) const { return InRange(level, first, kGLContextLevelCore45); }
    bool Ext(const char* name) const { return layer.HasExtension(name); }
    bool Ext(const char* first, const char* second) const { return Ext(first) || Ext(second); }
    // An extension that counts only on an unclamped device.
    bool Unclamped(const char* name) const { return !clamped && Ext(name); }
    bool Unclamped(const char* first, const char* second) const { return !clamped && Ext(first, second); }
    GLint Get(GLenum name) const { return layer.GetInteger(name); }
};

void SetFeature(GraphicsCaps& caps, std::uint32_t bits, bool on)
{
    if (on)
        caps.shaderFeatureBits |= bits;
    else
        caps.shaderFeatureBits &= ~bits;
}

bool HasFeature(const GraphicsCaps& caps, std::uint32_t bits)
{
    return (caps.shaderFeatureBits & bits) == bits;
}

void DetectComputeAndDraws(const PassContext& pass, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gl = caps.gles;
    const bool compute =
        pass.AtLeast(kGLContextLevelCore43) || pass.level == kGLContextLevelES31 ||
        pass.level == kGLContextLevelES31AEP ||
        (!pass.clamped && pass.Ext("GL_ARB_compute_shader") && pass.Ext("GL_ARB_shader_image_load_store") &&
         pass.Ext("GL_ARB_shader_storage_buffer_object"));
    if (compute)
        caps.shaderFeatureBits |= kGLFeatureCompute;
    caps.maxRandomWriteTargets = 0;
    if (HasFeature(caps, kGLFeatureCompute))
    {
        gl.glMaxStorageBufferBindings = std::clamp<int>(pass.Get(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 0,
                                                        kGLMaxCachedStorageBufferBindings);
        gl.glMaxAtomicCounterBufferBindings = std::clamp<int>(pass.Get(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS),
                                                              0, kGLMaxCachedAtomicCounterBindings);
        caps.maxRandomWriteTargets =
            std::max(0, std::min<int>(gl.glMaxStorageBufferBindings, pass.Get(GL_MAX_IMAGE_UNITS)));
        SetFeature(caps, kGLFeatureRandomWrite, caps.maxRandomWriteTargets >= 1);
        for (GLuint axis = 0; axis < 3 && pass.layer.gl.glGetIntegeri_v != nullptr; ++axis)
        {
            GLint limit = 0;
            pass.layer.gl.glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, axis, &limit);
            caps.computeGroupCountLimit[axis] = static_cast<std::uint32_t>(std::max(limit, 0));
        }
    }
    gl.glHasDrawIndirect = pass.AtLeast(kGLContextLevelCore40) || pass.level == kGLContextLevelES31 ||
                           pass.level == kGLContextLevelES31AEP || pass.Unclamped("GL_ARB_draw_indirect");
    gl.glHasBaseVertex = pass.Desktop() || (!pass.clamped && (pass.Ext("GL_EXT_draw_elements_base_vertex") ||
                                                              pass.Ext("GL_OES_draw_elements_base_vertex") ||
                                                              pass.Ext("GL_ARB_draw_elements_base_vertex")));
}

void DetectMultisampling(const PassContext& pass, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gl = caps.gles;
    caps.hasMultiSampleAutoResolve =
        pass.Unclamped("GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture");
    caps.hasMultiSample =
        pass.Desktop() || pass.ES3() ||
        (!pass.clamped &&
         (pass.Ext("GL_EXT_multisampled_render_to_texture") ||
          pass.Ext("GL_IMG_multisampled_render_to_texture") || pass.Ext("GL_ARB_framebuffer_object") ||
          pass.Ext("GL_APPLE_framebuffer_multisample") ||
          (pass.Ext("GL_NV_framebuffer_multisample") && pass.Ext("GL_NV_framebuffer_blit"))));
    gl.glMaxSamples = 1;
    if (caps.hasMultiSample || caps.hasMultiSampleAutoResolve)
    {
        const GLint samples = pass.Get(pass.Ext("GL_IMG_multisampled_render_to_texture") ? kGL_MAX_SAMPLES_IMG
                                                                                         : GL_MAX_SAMPLES);
        if (samples <= 0)
        {
            caps.hasMultiSample = false;
            caps.hasMultiSampleAutoResolve = false;
        }
        else
            gl.glMaxSamples = samples;
    }
}

void DetectTextures(const PassContext& pass, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gl = caps.gles;
    gl.glHasSRGBDecode = pass.Unclamped("GL_EXT_texture_sRGB_decode");
    gl.glHasSRGBWriteControl =
        pass.Desktop() || pass.Ext("GL_EXT_sRGB_write_control", "GL_ARB_framebuffer_sRGB");
    caps.hasSRGBTextures =
        !pass.ES20() || (pass.Ext("GL_EXT_sRGB") && (pass.Ext("GL_NV_sRGB_formats") || gl.glIsIntel));
    caps.isDesktopGL = pass.Desktop();
    caps.hasMipMaxLevel = !pass.ES20() || pass.Unclamped("GL_APPLE_texture_max_level");
    gl.glIsNotES20 = !pass.ES20();
    caps.nonPowerOfTwoTextures = !pass.ES20() || pass.Unclamped("GL_OES_texture_npot") ? 2 : 1;

    const bool sparseOffered = pass.Unclamped("GL_ARB_sparse_texture", "GL_EXT_sparse_texture");
    if (pass.AtLeast(kGLContextLevelCore44))
        caps.hasMirrorOnceWrap = true;
    else if (pass.clamped)
        caps.hasMirrorOnceWrap = false;
    else
        caps.hasMirrorOnceWrap =
            pass.Ext("GL_ARB_texture_mirror_clamp_to_edge", "GL_EXT_texture_mirror_clamp") ||
            pass.Ext("GL_ATI_texture_mirror_once");
    gl.glHasTextureStorage =
        HasTextureStorageSupport(pass.layer, gl.glVersionStringESMajor, pass.level, pass.clamped);
    caps.sparseTexturesAvailable = sparseOffered ? 1 : 0;
    // GPU skinning by transform feedback is built but not offered: renderers skin on the CPU.
    TransformFeedbackSkinning::SetOffered(false);

    gl.glHasTextureBuffer = pass.AtLeast(kGLContextLevelCore43) ||
                            ((pass.level == kGLContextLevelES31 || pass.level == kGLContextLevelES31AEP) &&
                             pass.Unclamped("GL_EXT_texture_buffer"));
    gl.glHasTextureStorageES20 =
        pass.ES20() &&
        HasTextureStorageSupport(pass.layer, gl.glVersionStringESMajor, pass.level, pass.clamped);
    gl.glHasTextureSwizzle = !IsEarlyRadeonRenderer(caps.rendererText.c_str()) &&
                             (pass.AtLeast(kGLContextLevelCore33) || pass.ES3() ||
                              pass.Unclamped("GL_ARB_texture_swizzle", "GL_EXT_texture_swizzle"));
    gl.glIsNotDesktopLevel = !pass.Desktop();
    caps.has3DTextures = !pass.ES20() || pass.Ext("GL_OES_texture_3D");
    if (!pass.ES20() && !gl.glIsVivante)
        caps.shaderFeatureBits |= kGLFeature2DArrays;
    if (pass.AtLeast(kGLContextLevelCore40) || pass.Unclamped("GL_ARB_texture_cube_map_array"))
        caps.shaderFeatureBits |= kGLFeatureCubeArrays;
    gl.glHasDirectStateAccess = pass.level == kGLContextLevelCore45 ||
                                pass.Unclamped("GL_EXT_direct_state_access", "GL_ARB_direct_state_access");
    if (pass.AtLeast(kGLContextLevelCore43) || pass.level == kGLContextLevelES31AEP)
        caps.copyTextureSupport = 31;
    else if (pass.clamped)
        caps.copyTextureSupport = 0;
    else
        caps.copyTextureSupport =
            pass.Ext("GL_ARB_copy_image") || pass.Ext("GL_OES_copy_image") || pass.Ext("GL_EXT_copy_image")
                ? 31
                : 0;
    caps.hasHalfFloatFiltering =
        !pass.ES20() || pass.Ext("GL_OES_texture_half_float_linear", "GL_ARB_texture_float");
    caps.hasFloatFiltering =
        pass.Desktop() || pass.Ext("GL_OES_texture_float_linear", "GL_ARB_texture_float");
    caps.isNotGLES = !pass.ES();
    gl.glIsDesktopContext = pass.Desktop() || HasCommandLineArgument(core::string("force-desktop-glcontext"));
    gl.glHasSamplerObjects =
        pass.AtLeast(kGLContextLevelCore33) || pass.ES3() || pass.Unclamped("GL_ARB_sampler_objects");
    gl.glHasInternalFormatQuery2 =
        pass.AtLeast(kGLContextLevelCore43) || pass.Unclamped("GL_ARB_internalformat_query2");
}

void DetectLimits(const PassContext& pass, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gl = caps.gles;
    caps.textureUnitLimit =
        std::clamp<int>(pass.Get(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 0, kGLMaxCachedTextureUnits);
    gl.glHasVertexTextureFetch = pass.Get(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.textureSizeLimit = pass.Get(GL_MAX_TEXTURE_SIZE);
    caps.cubeMapSizeLimit = pass.Get(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.arraySliceLimit = HasFeature(caps, kGLFeature2DArrays) ? pass.Get(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    caps.anisotropyLimit = 1;
    if (pass.Unclamped("GL_EXT_texture_filter_anisotropic", "WEBKIT_EXT_texture_filter_anisotropic"))
        caps.anisotropyLimit = pass.Get(GL_MAX_TEXTURE_MAX_ANISOTROPY);
    caps.anisotropicFilteringAvailable = caps.anisotropyLimit > 1;
    gl.glDefaultRenderTextureFormat = 0;
    if (!pass.Desktop() && pass.Get(kGL_RED_BITS) == 5 && pass.Get(kGL_GREEN_BITS) == 6 &&
        pass.Get(kGL_BLUE_BITS) == 5)
        gl.glDefaultRenderTextureFormat = 4;
    caps.has3DRenderTextures = caps.has3DTextures && HasFeature(caps, kGLFeature2DArrays);
}

void DetectDepthAndFramebuffers(const PassContext& pass, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gl = caps.gles;
    gl.glAdrenoDepthCubemapQuirk = HasAdrenoDepthCubemapQuirk(pass.layer, gl, pass.level);
    caps.hasDepthTextures = !pass.ES20() || pass.Ext("GL_OES_depth_texture") ||
                            pass.Ext("GL_GOOGLE_depth_texture") || pass.Ext("WEBGL_depth_texture") ||
                            pass.Ext("GL_WEBGL_depth_texture") || pass.Ext("GL_ARB_depth_texture");
    gl.glHasPackedDepthStencil =
        pass.Desktop() || pass.ES3() ||
        (pass.ES20() && pass.Ext("GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"));
    caps.hasDepthStencilTextures =
        caps.hasDepthTextures && gl.glHasPackedDepthStencil && !gl.glAdrenoDepthCubemapQuirk;
    gl.glHasInvalidateFramebuffer = pass.AtLeast(kGLContextLevelCore43) || pass.ES3() ||
                                    pass.Unclamped("GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer");
    if (pass.Desktop() || pass.ES3() ||
        (!pass.clamped && ((pass.Ext("GL_NV_framebuffer_blit") && pass.Ext("GL_NV_read_buffer")) ||
                           pass.Ext("GL_ARB_framebuffer_blit"))))
    {
        gl.glHasFramebufferBlit = true;
        gl.glHasReadDrawFramebuffers = true;
    }
    else
    {
        gl.glHasFramebufferBlit = false;
        gl.glHasReadDrawFramebuffers = pass.Ext("GL_APPLE_framebuffer_multisample");
    }
    gl.glHasMultisampleBlitScaled = pass.Unclamped("GL_EXT_framebuffer_multisample_blit_scaled");
    gl.glDesktopES2CompatQuirk = HasDesktopES2CompatQuirk(pass.layer, gl, pass.level);
    const bool drawBuffersES20 = pass.Ext("WEBGL_draw_buffers") ||
                                 (pass.Ext("GL_NV_draw_buffers") && pass.Ext("GL_NV_fbo_color_attachments"));
    gl.glHasDrawBuffers = pass.Desktop() || pass.ES3() || (pass.ES20() && drawBuffersES20);
    gl.glHasDepth24 = !pass.ES20() || pass.Ext("GL_OES_depth24");
    caps.colorTargetLimit = 1;
    if (gl.glHasDrawBuffers)
    {
        const GLint attachments = pass.Get(GL_MAX_COLOR_ATTACHMENTS);
        caps.colorTargetLimit = std::clamp<int>(attachments, 1, kMaxColorRenderTargets);
        if (attachments > 3)
            caps.shaderFeatureBits |= kGLFeatureFourRenderTargets;
        if (attachments >= 8)
            caps.shaderFeatureBits |= kGLFeatureEightRenderTargets;
    }
    caps.nonPowerOfTwoRenderTextures = caps.nonPowerOfTwoTextures;
    caps.isES20 = caps.gles.glContextLevel == kGLContextLevelES20;
    caps.isDesktopClassGpu = pass.Desktop();
    gl.glHasUsableES2Compatibility = HasUsableES2Compatibility(pass.layer, gl, pass.level, pass.clamped);
    gl.glFramebufferTarget =
        gl.glIsVivante && gl.glHasReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gl.glHasES2Compatibility =
        pass.AtLeast(kGLContextLevelCore41) || pass.ES() || pass.Unclamped("GL_ARB_ES2_compatibility");
    caps.renderTextureSizeLimit = pass.Get(GL_MAX_RENDERBUFFER_SIZE);
    caps.hasShadowMaps = !pass.ES20();
    caps.hasRawDepthSampling = !pass.ES20() || caps.hasDepthTextures;
}

void DetectBuffersAndVertices(const PassContext& pass, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gl = caps.gles;
    const bool halfVertices = pass.Desktop() || pass.ES3() || pass.Unclamped("GL_OES_vertex_half_float");
    for (int format = 0; format < kVertexFormatCount; ++format)
        caps.vertexFormatDimensions[format] = format != kVertexFormatFloat16 || halfVertices ? 15u : 0u;
    gl.glHasMapBuffer = pass.Desktop() || pass.Unclamped("GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object");
    gl.glHasMapBufferRange =
        pass.Desktop() || pass.ES3() || pass.Unclamped("GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range");
    gl.glHasCopyBuffer = pass.Desktop() || pass.ES3() || pass.Unclamped("GL_ARB_copy_buffer");
    gl.glHasVertexArrayObjects = pass.Desktop() || pass.level == kGLContextLevelES31 ||
                                 pass.level == kGLContextLevelES31AEP ||
                                 pass.Ext("GL_ARB_vertex_array_object", "GL_OES_vertex_array_object");
    gl.glUseMappedDynamicGeometry = gl.glHasMapBufferRange;
    caps.hasRawShadowDepthSampling = caps.hasRawDepthSampling;
}

void DetectShaders(const PassContext& pass, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gl = caps.gles;
    gl.glHasES3Compatibility = pass.Desktop() && pass.Ext("GL_ARB_ES3_compatibility");
    gl.glHasES31Compatibility = pass.Desktop() && pass.Ext("GL_ARB_ES3_1_compatibility");
    gl.glHasHighPrecisionFragment = true;
    if (pass.ES20() && pass.layer.gl.glGetShaderPrecisionFormat != nullptr)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        pass.layer.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gl.glHasHighPrecisionFragment = precision != 0 || range[0] != 0 || range[1] != 0;
    }
    caps.isGLES = pass.ES();
    gl.glHasShaderTextureLod = !pass.ES20() || pass.Ext("GL_EXT_shader_texture_lod");
    gl.glHasFenceSync = pass.Desktop() || pass.ES3();
    if (pass.ES3() && !pass.clamped)
    {
        gl.glHasMultiview = pass.Ext("GL_OVR_multiview");
        caps.hasMultiviewMSAA = pass.Ext("GL_OVR_multiview_multisampled_render_to_texture");
    }
    if (pass.Desktop() || pass.level == kGLContextLevelES31AEP || caps.hasMultiviewMSAA)
        caps.hasRenderTargetArrayIndex = true;
    gl.glDisableUniformBuffers = false;
    gl.glDisableBufferOrphaning = false;
    gl.glDisableETCStorage = false;
    gl.glIsVivanteVendor = gl.glIsVivante;

    gl.glGpuProgramTypeCount = 0;
    const auto addProgramType = [&gl](int type) { gl.glGpuProgramTypes[gl.glGpuProgramTypeCount++] = type; };
    if (pass.Desktop())
    {
        addProgramType(kProgramGLCore32);
        if (pass.AtLeast(kGLContextLevelCore41))
            addProgramType(kProgramGLCore41);
        if (pass.AtLeast(kGLContextLevelCore43))
            addProgramType(kProgramGLCore43);
    }
    else if (pass.ES20())
        addProgramType(kProgramGLES2);
    else if (pass.ES3())
    {
        addProgramType(kProgramGLES3);
        if (pass.level == kGLContextLevelES31 || pass.level == kGLContextLevelES31AEP)
            addProgramType(kProgramGLES31);
        if (pass.level == kGLContextLevelES31AEP)
            addProgramType(kProgramGLES31AEP);
    }

    const bool extensionStages = !pass.clamped || pass.level == kGLContextLevelES31AEP;
    if (pass.Desktop() ||
        (extensionStages && (pass.Ext("GL_ARB_geometry_shader4") || pass.Ext("GL_OES_geometry_shader") ||
                             pass.Ext("GL_EXT_geometry_shader"))))
        caps.shaderFeatureBits |= kGLFeatureGeometryShaders;
    gl.glNeedsProgramPointSize = pass.Desktop() || pass.ES3();
    if (pass.AtLeast(kGLContextLevelCore40) || (extensionStages && (pass.Ext("GL_ARB_tessellation_shader") ||
                                                                    pass.Ext("GL_OES_tessellation_shader") ||
                                                                    pass.Ext("GL_EXT_tessellation_shader"))))
        caps.shaderFeatureBits |= kGLFeatureTessellation;
    if (pass.ES20())
        gl.glMaxTransformFeedbackBuffers = 0;
    else if (pass.AtLeast(kGLContextLevelCore40) || pass.Unclamped("GL_ARB_transform_feedback3"))
        gl.glMaxTransformFeedbackBuffers = std::clamp<int>(pass.Get(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 0,
                                                           kGLMaxCachedTransformFeedbackBindings);
    else
        gl.glMaxTransformFeedbackBuffers = 1;
    gl.glMinBufferSize = 64;
    gl.glMaxVertexUniformComponents = pass.ES20() ? 4 * pass.Get(GL_MAX_VERTEX_UNIFORM_VECTORS)
                                                  : pass.Get(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    gl.glHasUniformBuffers = pass.Desktop() || pass.ES3() || pass.Unclamped("GL_ARB_uniform_buffer_object");
    if (gl.glHasUniformBuffers)
    {
        gl.glMaxUniformBlockSize = pass.Get(GL_MAX_UNIFORM_BLOCK_SIZE);
        gl.glMaxUniformBufferBindings =
            std::clamp<int>(pass.Get(GL_MAX_UNIFORM_BUFFER_BINDINGS), 0, kGLMaxCachedUniformBufferBindings);
    }
    const bool instancing =
        gl.glHasUniformBuffers &&
        (pass.Desktop() || pass.ES3() ||
         (!pass.clamped && (pass.Ext("GL_NV_draw_instanced") || pass.Ext("GL_EXT_draw_instanced") ||
                            pass.Ext("GL_ARB_draw_instanced") || pass.Ext("ANGLE_instanced_arrays"))));
    SetFeature(caps, kGLFeatureInstancing, instancing);
    gl.glMaxVertexAttributes =
        std::clamp<int>(pass.Get(GL_MAX_VERTEX_ATTRIBS), 0, kGLMaxCachedVertexAttributes);
    gl.glIsMaliRenderer = gl.glIsMali;
}

void DetectBlending(const PassContext& pass, GraphicsCaps& caps)
{
    caps.hasIndependentBlend =
        pass.AtLeast(kGLContextLevelCore40) || (pass.Desktop() && pass.Ext("GL_ARB_draw_buffers_blend"));
    caps.hasBlendMinMax = !pass.ES20() || pass.Ext("GL_EXT_blend_minmax");
    if (!pass.clamped || pass.level == kGLContextLevelES31AEP)
    {
        caps.hasAdvancedBlend = pass.Ext("GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced");
        caps.hasAdvancedBlendCoherent = pass.Unclamped("GL_KHR_blend_equation_advanced_coherent",
                                                       "GL_NV_blend_equation_advanced_coherent");
    }
    else
    {
        caps.hasAdvancedBlend = false;
        caps.hasAdvancedBlendCoherent = false;
    }
}
} // namespace

const GLContextLevelInfo& GetGLContextLevelInfo(int level)
{
    return kLevelInfo[InRange(level, kGLContextLevelES20, kGLContextLevelLast) ? level : 0];
}

int ClampGLContextLevel(int requestedLevel, int majorVersion, int minorVersion, bool hasAndroidExtensionPack)
{
    if (IsGLESContextLevel(requestedLevel))
    {
        if (majorVersion == 2)
            return kGLContextLevelES20;
        if (majorVersion == 3 && minorVersion == 0)
            return std::min(requestedLevel, static_cast<int>(kGLContextLevelES30));
        // The extension pack is part of ES 3.2; a bare ES 3.1 would claim stages it lacks.
        if (requestedLevel == kGLContextLevelES31AEP && majorVersion == 3 && minorVersion == 1 &&
            !hasAndroidExtensionPack)
            return kGLContextLevelES31;
        return requestedLevel;
    }
    if (majorVersion == 3)
        return minorVersion <= 2 ? static_cast<int>(kGLContextLevelCore32)
                                 : std::min(requestedLevel, static_cast<int>(kGLContextLevelCore33));
    if (majorVersion == 4)
        return std::min(requestedLevel, kGLContextLevelCore40 + std::max(0, minorVersion));
    return std::min(requestedLevel, static_cast<int>(kGLContextLevelCore45));
}

bool HasTextureStorageSupport(const CallLayerGLES& layer, int versionStringESMajor, int level, bool clamped)
{
    if (InRange(level, kGLContextLevelCore42, kGLContextLevelCore45) ||
        InRange(level, kGLContextLevelES30, kGLContextLevelES31AEP))
        return true;
    if (clamped)
        return false;
    if (layer.HasExtension("GL_ARB_texture_storage"))
        return true;
    return layer.HasExtension("GL_EXT_texture_storage") &&
           (level != kGLContextLevelES20 || layer.HasExtension("GL_APPLE_texture_max_level") ||
            versionStringESMajor > 2);
}

void InitGLCapabilities(const CallLayerGLES& layer, GraphicsCaps& caps, int& level)
{
    GraphicsCapsGLES& gl = caps.gles;
    gl.glMajorVersion = 0;
    gl.glMinorVersion = 0;
    if (level == kGLContextLevelES20)
    {
        gl.glMajorVersion = 2;
        gl.glMinorVersion = 0;
    }
    else
    {
        gl.glMajorVersion = layer.GetInteger(GL_MAJOR_VERSION);
        gl.glMinorVersion = layer.GetInteger(GL_MINOR_VERSION);
    }
    const bool extensionPack = level == kGLContextLevelES31AEP && gl.glMajorVersion == 3 &&
                               gl.glMinorVersion == 1 &&
                               layer.HasExtension("GL_ANDROID_extension_pack_es31a");
    level = ClampGLContextLevel(level, gl.glMajorVersion, gl.glMinorVersion, extensionPack);
    gl.glContextLevel = level;

    caps.defaultVertexChannelMask = 134;
    caps.shaderFeatureBits = GetGLContextLevelInfo(level).shaderFeatureMask;
    ReadGLRendererIdentity(layer, caps);
    gl.glForceClamped = HasCommandLineArgument(core::string("force-clamped"));
    caps.maxVSyncCount = 4;
    caps.glStyleClipSpace = true;
    caps.uvOriginAtBottom = true;
    DetectGLVendors(caps, level);
    caps.videoMemoryMegabytes = EstimateVideoMemoryMB(layer);

    const PassContext pass{layer, level, gl.glForceClamped};
    caps.hasStereo = pass.Desktop() && pass.Get(GL_STEREO) == 1;
    gl.glHasKHRDebug = false;
    gl.glHasDebugLabel = pass.Ext("GL_EXT_debug_label");
    gl.glHasDepthNonlinear = pass.Unclamped("GL_NV_depth_nonlinear");
    gl.glHasCoverageSample = pass.Unclamped("GL_NV_coverage_sample");
    DetectComputeAndDraws(pass, caps);
    LogGLRendererIdentity(layer, caps);
    gl.glBufferCopySupport = pass.Desktop() || pass.ES3() || pass.Unclamped("GL_ARB_copy_buffer") ? 2 : 1;
    DetectMultisampling(pass, caps);
    DetectTextures(pass, caps);
    DetectLimits(pass, caps);
    DetectDepthAndFramebuffers(pass, caps);
    DetectBuffersAndVertices(pass, caps);
    caps.currentTier = DefaultGraphicsTier(level, caps.rendererText.c_str());
    DetectShaders(pass, caps);
    DetectBlending(pass, caps);
    gl.glIsDesktopLevel = pass.Desktop();
    DetectTimerQueries(layer, caps, level);
    gl.glHasClipCullDistance = pass.Desktop() || pass.Unclamped("GL_EXT_clip_cull_distance");
    // sRGB textures are what the linear colour space needs.
    caps.linearRenderingAvailable = caps.hasSRGBTextures;
    InitGLFormatUsage(layer, caps, level, gl.glForceClamped);
}
