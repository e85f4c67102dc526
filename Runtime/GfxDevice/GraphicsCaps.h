#pragma once
// GraphicsCaps: the one process-wide record of what the active graphics device and its driver can
// do: identification texts, limits, supported formats, shader feature bits and feature switches.
// It starts with conservative defaults, the device that is created fills it (the null device with
// fixed values, the OpenGL device from what its context reports), device creation completes it
// (PostInitialize) and device destruction empties its texts; the other fields keep the last
// device's values. Written on the thread that creates the device during start-up, read from any
// thread afterwards without locks. GraphicsCapabilities and GetGraphicsCapabilities name the same
// record.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Textures/GraphicsFormat.h"

constexpr int kTextureFormatCount = 64;
constexpr int kRenderTextureFormatCount = 26;

enum RenderTextureFormatValue : int
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatDefault = 7,
    kRTFormatDefaultHDR = 9,
};

// Bits of GraphicsCaps::formatSupportBits: two kinds of support the device records, then one bit
// per usage 0 to 3.
enum GraphicsFormatSupportBit : std::uint32_t
{
    kFormatSupportFlag2 = 2,
    kFormatSupportFlag4 = 4,
    kFormatSupportUsage0 = 1u << 3,
};

// The shader feature bit that needs sparse textures as well.
constexpr std::uint32_t kShaderFeatureSparseTextures = 0x40000;
// The shader feature bit deferred rendering needs.
constexpr std::uint32_t kShaderFeatureDeferred = 0x80;
// The shader feature bit of GPU instancing: instanced draws and the per-instance arrays of a
// constant buffer.
constexpr std::uint32_t kShaderFeatureInstancing = 0x800;
// The shader feature bit of compute shaders (and of the compute buffers they use).
constexpr std::uint32_t kShaderFeatureCompute = 0x4000;

// The OpenGL part, filled by the OpenGL device's capability pass; all zero until then.
// GLCapabilities names the same record.
struct GraphicsCapsGLES
{
    int glContextLevel = 0;        // 1 ES 2.0, 2 ES 3.0, 3 and 4 ES 3.1, 5 to 12 core 3.2 to 4.5
    bool glForceClamped = false;   // -force-clamped: only what the level itself promises
    int glMaxVertexAttributes = 0; // at most 15
    int glMaxSamples = 0;          // 1 without multisampling
    bool glHasVertexTextureFetch = false;
    int glMaxUniformBufferBindings = 0;       // at most 64
    int glMaxTransformFeedbackBuffers = 0;    // 0 to 4
    int glMaxStorageBufferBindings = 0;       // at most 24
    int glMaxAtomicCounterBufferBindings = 0; // at most 8
    int glMaxUniformBlockSize = 0;            // bytes
    int glMaxVertexUniformComponents = 0;
    std::uint64_t glMinBufferSize = 0; // the smallest GPU buffer the buffer code makes
    int glVersionStringESMajor = 0;    // the number after "OpenGL ES " in the version string
    int glGpuProgramTypes[10] = {};    // shader program types the device accepts, best first
    int glGpuProgramTypeCount = 0;
    int glDefaultRenderTextureFormat = 0; // 0, or 4 on a 5-6-5 window
    int glBufferCopySupport = 0;          // 2 with buffer-to-buffer copies, else 1
    // GPU families, by the renderer string (Vivante by the vendor string).
    bool glIsPowerVR = false;
    bool glIsMali = false;
    bool glIsAdreno = false;
    bool glIsTegra = false;
    bool glIsIntel = false;
    bool glIsNvidia = false;
    bool glIsAMD = false;
    bool glIsVivante = false;
    bool glIsLowEndES20Gpu = false;
    // The device invalidates the attachments it no longer needs (Adreno), or clears them (PowerVR,
    // Mali), when it applies the pending operations of its render targets.
    bool glAdrenoWorkaroundFlag = false;
    bool glPowerVROrMaliFlag = false;
    bool glHasSRGBDecode = false;
    bool glHasSRGBWriteControl = false;
    bool glHasES3Compatibility = false;
    bool glHasES31Compatibility = false;
    bool glHasUniformBuffers = false;
    bool glHasKHRDebug = false;
    bool glHasDebugLabel = false;
    bool glHasFramebufferBlit = false;
    bool glHasReadDrawFramebuffers = false;
    std::uint32_t glFramebufferTarget = 0; // the target framebuffers are bound to for drawing
    bool glHasMultisampleBlitScaled = false;
    bool glHasInvalidateFramebuffer = false;
    bool glHasDrawBuffers = false;
    bool glDesktopES2CompatQuirk = false;
    bool glHasDepth24 = false;
    bool glHasTextureSwizzle = false;
    // Immutable texture storage (GL_ARB_texture_storage, GL_EXT_texture_storage or a context
    // version that includes it): without it uploads hand over every level of the chain.
    bool glHasTextureStorage = false;
    bool glHasTextureBuffer = false;
    bool glIsNotDesktopLevel = false;
    bool glIsNotES20 = false;
    bool glHasDirectStateAccess = false;
    bool glIsDesktopContext = false;
    bool glHasTextureStorageES20 = false;
    bool glHasSamplerObjects = false;
    bool glHasMapBuffer = false;
    bool glHasMapBufferRange = false;
    bool glHasCopyBuffer = false;
    bool glUseMappedDynamicGeometry = false;
    bool glHasVertexArrayObjects = false;
    bool glHasDrawIndirect = false;
    bool glHasBaseVertex = false;
    bool glHasPackedDepthStencil = false;
    bool glHasFenceSync = false;
    bool glNeedsProgramPointSize = false;
    bool glHasMultiview = false;
    bool glHasClipCullDistance = false;
    bool glHasHighPrecisionFragment = false;
    bool glHasShaderTextureLod = false;
    bool glDisableUniformBuffers = false;
    bool glDisableBufferOrphaning = false;
    bool glDisableETCStorage = false;
    bool glIsVivanteVendor = false;
    bool glAdrenoDepthCubemapQuirk = false;
    bool glIsMaliRenderer = false;
    bool glIsDesktopLevel = false;
    bool glHasES2Compatibility = false;
    bool glHasDisjointTimerQuery = false;
    bool glHasUsableES2Compatibility = false;
    bool glHasInternalFormatQuery2 = false;
    bool glHasDepthNonlinear = false;
    bool glHasCoverageSample = false;
    bool glHasRenderToMipLevels = false;
    int glMajorVersion = 0; // the driver's version numbers
    int glMinorVersion = 0;
};
using GLCapabilities = GraphicsCapsGLES;

struct GraphicsCaps
{
    GraphicsCaps();

    core::string rendererText; // SystemInfo.graphicsDeviceName
    core::string vendorText;   // SystemInfo.graphicsDeviceVendor
    core::string driverVersionText;
    core::string apiVersionText;    // SystemInfo.graphicsDeviceVersion
    core::string driverDetailsText; // "n/a" when the OpenGL device finds none
    int pciVendorId = 0;
    int pciDeviceId = 0;
    // The shader features the device offers; the shader level scripts see derives from it.
    std::uint32_t shaderFeatureBits = 1;
    int currentTier = 2;
    float videoMemoryMegabytes = 16.0f;
    // Clip depth runs -w..w and textures start at the bottom; device projections stay as given.
    bool glStyleClipSpace = false;
    // Texture coordinates start at the bottom row (scripts see graphicsUVStartsAtTop as its
    // opposite): rendering into a texture needs no flipped projection to be sampled upright.
    bool uvOriginAtBottom = false;
    // The depth buffer runs from 1 (near) to 0 (far).
    bool reversedDepth = false;
    int anisotropyLimit = 1;
    int textureUnitLimit = 8; // combined texture units, at most 32
    int textureSizeLimit = 256;
    int cubeMapSizeLimit = 64;
    int renderTextureSizeLimit = 128;
    int arraySliceLimit = 1;
    int colorTargetLimit = 1;
    bool anisotropicFilteringAvailable = false;
    // Surfaces created with kRenderSurfaceMemoryless get their do-not-care load and discard store.
    bool memorylessTargetsAvailable = false;
    // Support bits per graphics format (GraphicsFormatSupportBit).
    std::uint32_t formatSupportBits[kGraphicsFormatCount] = {};
    // Texture formats the device can sample, render-texture formats it can render into.
    bool sampledFormatTable[kTextureFormatCount] = {};
    bool renderFormatTable[kRenderTextureFormatCount] = {};
    // The device draws quads itself; otherwise dynamic geometry turns them into triangles.
    bool nativeQuadsAvailable = false;
    int nonPowerOfTwoTextures = 0;       // 0 none, 1 restricted, 2 full
    int nonPowerOfTwoRenderTextures = 0; // the same for render textures
    // sRGB reads and writes work, so the linear colour space can be rendered.
    bool linearRenderingAvailable = false;
    // The order of the two 32-bit words of the packed default normal and tangent stream.
    bool swapVertexColourWords = false;
    bool deferredLightingAvailable = false;
    bool deferredShadingAvailable = false;
    int sparseTexturesAvailable = 0;
    // The largest swap interval the device presents with; vertical-sync counts are clamped to it.
    int maxVSyncCount = 0;
    // Render-texture formats that allow random-write (load and store) access.
    bool randomWriteFormatTable[kRenderTextureFormatCount] = {};

    // Written by the OpenGL device's capability pass.
    int maxRandomWriteTargets = 0;
    // The most thread groups one compute dispatch may run along x, y and z (0 without compute).
    std::uint32_t computeGroupCountLimit[3] = {0, 0, 0};
    // Non-zero when textures can be copied on the GPU (31: every kind of copy).
    int copyTextureSupport = 0;
    // Bit n: vertex channel n gets default data when a shader needs it and the mesh lacks it.
    std::uint32_t defaultVertexChannelMask = 0;
    // Per vertex component format: bit n-1 set when an attribute may have n components.
    std::uint32_t vertexFormatDimensions[13] = {};
    // The device reads one-byte vertex colours with red and blue exchanged (BGRA order).
    bool vertexColorsBGRA = false;
    bool isDesktopGL = false;
    bool isDesktopClassGpu = false;
    bool isGLES = false;
    bool isNotGLES = false;
    bool isES20 = false;
    bool isMobileGpu = false;
    bool isPowerVRGpu = false;
    // Clears draw a quad instead of asking the device.
    bool clearWithQuad = false;
    bool hasStereo = false;
    bool hasMipMaxLevel = false;
    bool hasMultiSample = false;
    bool hasMultiSampleAutoResolve = false;
    bool has3DTextures = false;
    bool has3DRenderTextures = false;
    bool has2DArrayTextures = false;
    bool hasCubeArrayTextures = false;
    bool hasMirrorOnceWrap = false;
    bool hasSRGBTextures = false;
    bool hasHalfFloatFiltering = false;
    bool hasFloatFiltering = false;
    bool hasDepthTextures = false;
    bool hasDepthStencilTextures = false;
    bool hasShadowMaps = false;
    bool hasRawDepthSampling = false;
    bool hasRawShadowDepthSampling = false;
    bool hasRenderTargetArrayIndex = false;
    bool hasMultiviewMSAA = false;
    bool hasIndependentBlend = false;
    bool hasBlendMinMax = false;
    bool hasAdvancedBlend = false;
    bool hasAdvancedBlendCoherent = false;
    bool hasTimerQuery = false;
    // Render textures: rendering into cube faces, mip chains of render textures (none for 3-D ones
    // where the second says so), multisampled 2-D arrays and their implicit resolve, memoryless
    // multisampled colour, sampling a render texture's depth buffer, a per-format check of random
    // writes, and clears that stay inside the viewport.
    bool hasRenderToCubemap = false;
    bool hasRenderTextureMipMaps = false;
    bool has3DRenderTexturesWithoutMips = false;
    bool hasMultiSample2DArray = false;
    bool hasMultiSampleAutoResolve2DArray = false;
    bool hasMemorylessMSAA = false;
    bool hasSampleableDepthBuffer = false;
    bool checksRandomWriteFormats = false;
    bool clearsHonourViewport = false;
    // Sample counts a render-texture format (linear and sRGB) and a depth format can be made with:
    // bit n - 1 set allows n samples.
    std::uint32_t renderTextureSampleCounts[kRenderTextureFormatCount] = {};
    std::uint32_t renderTextureSampleCountsSRGB[kRenderTextureFormatCount] = {};
    std::uint32_t depthSampleCounts[3] = {};

    GraphicsCapsGLES gles;

    // Every bit of mask is offered; the sparse-texture bit also needs sparse textures.
    bool HasShaderCapabilities(std::uint32_t mask) const;
    // Completes the record once a device exists: the deferred switches, then the hooks that need
    // the final capabilities (the global callback list of that name).
    void PostInitialize();
    // Deferred lighting needs the deferred shader feature, depth render textures and more than 449
    // MB of memory (0: no figure, taken as enough); deferred shading also four colour targets.
    void UpdateDeferredSwitches(int physicalMemoryMB);
    // Empties the five texts (the device that filled them is gone).
    void ResetStrings();
};

using GraphicsCapabilities = GraphicsCaps;

// The process-wide record, made on first use and freed by the runtime clean-ups.
GraphicsCaps* GetGraphicsCaps();
inline GraphicsCaps* GetGraphicsCapabilities()
{
    return GetGraphicsCaps();
}

// Leaves message empty when the GPU is usable by the current device's renderer, else says why:
// no linear rendering where the colour space is linear, or an OpenGL (ES) version below what the
// renderer needs. The player refuses to run with the message.
void CheckGPUSupport(core::string& message, const GraphicsCaps& caps);

// The first format along format, fallback(format), ... whose support bits have the bit; 0 when
// the chain ends first. A chain is never walked further than there are formats, so a table whose
// fallbacks form a cycle ends with 0 too.
int FindFormatWithFlag2(int format);
int FindFormatWithFlag4(int format);
// usage 0 to 3.
int FindFormatWithUsage(int format, int usage);
// The format's own bit; with mode 1 also any format along its fallback chain.
bool IsFormatFlag2Supported(int format, int mode);
bool IsFormatFlag4Supported(int format, int mode);
bool IsFormatUsageSupported(int format, int usage, int mode);
