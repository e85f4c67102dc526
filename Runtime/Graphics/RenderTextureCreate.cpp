// Creation and release of a render texture's device surfaces: the capability checks in their fixed
// order with the fallbacks (size halving, a 16-bit depth buffer for depth-only textures, fewer
// samples, memoryless bits dropped), the texture ids and creation flags of the three surfaces, and
// their entries in the owner map and the texture-id registry.

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kMinimumHalvedSize = 4;
constexpr int kMaxSamples = 32;

// Creation flags of the device surfaces, beyond those RenderSurfaceFlags names.
constexpr std::uint32_t kSurfaceNoStorage = 0x40;
constexpr std::uint32_t kSurfaceDepthSurfaceFlag = 0x20;
constexpr std::uint32_t kSurfaceNoDepth = 0x1000;
constexpr std::uint32_t kSurfaceVRDevice = 0x400;

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// The device failed to make a surface: none came back, or it carries the no-storage mark without
// having been asked for a surface without storage.
bool SurfaceMissing(const RenderSurface* surface, std::uint32_t requestedFlags)
{
    return surface == nullptr ||
           ((surface->flags & kRenderSurfaceFailed) != 0 && (requestedFlags & kSurfaceNoStorage) == 0);
}

// A new record of the given surface's kind and description, under textureID.
RenderSurface* AliasSurface(GfxDevice& device, TextureID textureID, const RenderSurfaceHandle& given)
{
    return given.IsValid() ? device.CreateRenderSurfaceAlias(textureID, given.object) : nullptr;
}

// The largest count from requested down to 2 that both masks allow (bit n - 1 for n samples); 1 when
// none.
int ChooseSampleCount(int requested, std::uint32_t formatMask, std::uint32_t depthMask)
{
    for (int samples = requested; samples >= 2; --samples)
    {
        const std::uint32_t bit = 1u << (samples - 1);
        if ((formatMask & bit) != 0 && (depthMask & bit) != 0)
            return samples;
    }
    return 1;
}
} // namespace

bool RenderTexture::CreateSurfaces(RenderSurfaceHandle* givenColor, RenderSurfaceHandle* givenDepth)
{
    if (IsCreated())
        return true;
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
    {
        ErrorStringObject("RenderTexture.Create failed: there is no graphics device", GetInstanceID());
        return false;
    }
    const GraphicsCaps& caps = *GetGraphicsCaps();
    const int instanceID = GetInstanceID();
    auto fail = [instanceID](const char* message) {
        ErrorStringObject(message, instanceID);
        return false;
    };

    RenderTextureDesc& desc = m_Desc;
    if (desc.width < 1 || desc.height < 1)
        return fail("RenderTexture.Create failed: width & height must be larger than 0");
    const bool cube = desc.dimension == kTexDimCube;
    if (cube && (!IsPowerOfTwo(desc.width) || !IsPowerOfTwo(desc.height) || desc.width != desc.height))
        return fail("RenderTexture.Create failed: cube maps must be power of two and width must match height");

    // Halve a refused power-of-two size until the device takes it, never below 4 x 4; a device that
    // refuses even that fails instead of halving for ever.
    while (!device->IsRenderTargetSizeSupported(desc.width, desc.height))
    {
        if (!IsPowerOfTwo(desc.width) || !IsPowerOfTwo(desc.height))
            return fail("RenderTexture.Create failed: requested size is too large.");
        if (caps.renderTextureSizeLimit < kMinimumHalvedSize)
            return fail(FormatString("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                                     caps.renderTextureSizeLimit)
                            .c_str());
        if (desc.width <= kMinimumHalvedSize && desc.height <= kMinimumHalvedSize)
            return fail("RenderTexture.Create failed: requested size is too large.");
        desc.width = std::max(desc.width / 2, kMinimumHalvedSize);
        desc.height = std::max(desc.height / 2, kMinimumHalvedSize);
    }

    const bool formatInRange = desc.colorFormat >= 0 && desc.colorFormat < kRTColorFormatCount;
    if (!formatInRange || !caps.renderFormatTable[desc.colorFormat])
        return fail(FormatString("RenderTexture.Create failed: format unsupported - %d.", desc.colorFormat).c_str());
    const bool randomWrite = (desc.flags & kRTFlagRandomWrite) != 0;
    if (caps.checksRandomWriteFormats && randomWrite && !caps.randomWriteFormatTable[desc.colorFormat])
        return fail(FormatString("RenderTexture.Create failed: format unsupported for random writes - %d.",
                                 desc.colorFormat)
                        .c_str());
    const bool powerOfTwo = IsPowerOfTwo(desc.width) && IsPowerOfTwo(desc.height);
    if (!powerOfTwo && caps.nonPowerOfTwoRenderTextures == 0)
        return fail("RenderTexture.Create failed: non-power-of-two sizes not supported.");
    if (cube && (!caps.hasRenderToCubemap || desc.colorFormat == kRTColorDepth || desc.colorFormat == kRTColorShadowMap))
        return fail("RenderTexture.Create failed: cubemap not supported.");
    if (desc.dimension == kTexDim3D && (!caps.has3DTextures || (!caps.has3DRenderTextures && !randomWrite)))
        return fail("RenderTexture.Create failed: volume texture not supported.");
    if (desc.dimension == kTexDim2DArray && !caps.has2DArrayTextures)
        return fail("RenderTexture.Create failed: 2DArray textures are not supported.");
    if (desc.dimension == kTexDimCubeArray && !caps.hasCubeArrayTextures)
        return fail("RenderTexture.Create failed: CubeArray textures are not supported.");

    // Memoryless bits for this creation only; the descriptor keeps what was asked.
    std::uint32_t memoryless = desc.memorylessMode;
    if (randomWrite && (memoryless & kRTMemorylessColor) != 0)
    {
        WarningString("RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not "
                      "compatible, excluding RenderTextureMemoryles.Color.");
        memoryless &= ~kRTMemorylessColor;
    }
    else if (!randomWrite && desc.antiAliasing > 1)
        memoryless &= ~kRTMemorylessColor;
    if (desc.antiAliasing < 2 || !caps.hasMemorylessMSAA)
        memoryless &= ~kRTMemorylessMSAA;

    const bool depthOnly = (desc.colorFormat == kRTColorDepth && caps.hasDepthTextures) ||
                           (desc.colorFormat == kRTColorShadowMap && caps.hasShadowMaps);
    if (depthOnly && desc.depthFormat == kRTDepthNone)
    {
        WarningString("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                      "Changing to a 16 bit depth buffer.");
        desc.depthFormat = kRTDepth16;
    }

    bool mipsUsable = (desc.flags & kRTFlagMipMap) != 0 && caps.hasRenderTextureMipMaps &&
                      !(desc.dimension == kTexDim3D && caps.has3DRenderTexturesWithoutMips);
    if (!powerOfTwo && caps.nonPowerOfTwoRenderTextures < 2)
        mipsUsable = false;

    int format = desc.colorFormat;
    if (format == kRTColorDefault)
        format = device->GetDefaultRTFormat();
    else if (format == kRTColorDefaultHDR)
        format = device->GetDefaultHDRRTFormat();
    const bool sRGB = (desc.flags & kRTFlagSRGB) != 0;

    const int requestedSamples = std::clamp(desc.antiAliasing, 1, kMaxSamples);
    int samples = 1;
    const bool msaaShape = desc.dimension == kTexDim2D || (desc.dimension == kTexDim2DArray && caps.hasMultiSample2DArray);
    if (caps.hasMultiSample && msaaShape && format >= 0 && format < kRTColorFormatCount &&
        desc.depthFormat >= 0 && desc.depthFormat < kRTDepthFormatCount)
    {
        const std::uint32_t formatMask =
            sRGB ? caps.renderTextureSampleCountsSRGB[format] : caps.renderTextureSampleCounts[format];
        samples = ChooseSampleCount(requestedSamples, formatMask, caps.depthSampleCounts[desc.depthFormat]);
    }
    const bool msaa = samples > 1;
    bool implicitResolve = false;
    if (msaa)
    {
        mipsUsable = false;
        implicitResolve = desc.dimension == kTexDim2D ? caps.hasMultiSampleAutoResolve
                                                      : caps.hasMultiSampleAutoResolve2DArray;
    }

    TextureID colorID = 0;
    TextureID depthID = 0;
    m_DepthHasTexture = false;
    if (depthOnly)
        depthID = msaa ? 0 : m_TexID;
    else
    {
        colorID = msaa && !implicitResolve ? 0 : m_TexID;
        const bool depthSampled =
            desc.depthFormat != kRTDepthNone && caps.hasSampleableDepthBuffer &&
            ((desc.dimension == kTexDim2D && !msaa) ||
             (desc.dimension == kTexDim2DArray && ((desc.vrUsage != 0 && implicitResolve) || !msaa)));
        if (depthSampled)
        {
            depthID = m_SecondaryTexID;
            m_DepthHasTexture = true;
        }
    }

    std::uint32_t colorFlags = 0;
    if (mipsUsable)
        colorFlags |= kRenderSurfaceMipMaps;
    if ((desc.flags & kRTFlagAutoGenerateMips) != 0)
        colorFlags |= kRenderSurfaceAutoGenerateMips;
    if (sRGB)
        colorFlags |= kRenderSurfaceSRGB;
    if (randomWrite)
        colorFlags |= kRenderSurfaceRandomWrite;
    if ((memoryless & (kRTMemorylessColor | kRTMemorylessMSAA)) != 0)
        colorFlags |= kRenderSurfaceMemoryless;
    if ((colorID == 0 && !msaa) || depthOnly)
        colorFlags |= kSurfaceNoStorage;
    if (m_AllocateWithVRDevice)
        colorFlags |= kSurfaceVRDevice;

    const int volumeDepth = desc.volumeDepth;
    if (givenColor != nullptr && givenColor->IsValid())
        m_ColorSurface.object = AliasSurface(*device, m_TexID, *givenColor);
    else
        m_ColorSurface.object = device->CreateRenderColorSurface(colorID, desc.width, desc.height, samples,
                                                                 volumeDepth, desc.dimension, format, colorFlags);
    bool resolveMissing = false;
    if (msaa && !implicitResolve && (desc.flags & kRTFlagNoResolveSurface) == 0)
    {
        const std::uint32_t resolveFlags = colorFlags & ~(kSurfaceNoStorage | kRenderSurfaceMemoryless);
        m_ResolveSurface.object = device->CreateRenderColorSurface(m_TexID, desc.width, desc.height, 1, volumeDepth,
                                                                   desc.dimension, format, resolveFlags);
        resolveMissing = SurfaceMissing(m_ResolveSurface.object, resolveFlags);
    }

    std::uint32_t depthFlags = 0;
    if (desc.colorFormat == kRTColorShadowMap)
    {
        depthFlags |= kRenderSurfaceShadowCompare;
        desc.shadowSamplingMode = 0;
    }
    if ((desc.flags & kRTFlagDepthSurfaceFlag) != 0)
        depthFlags |= kSurfaceDepthSurfaceFlag;
    if ((memoryless & kRTMemorylessDepth) != 0)
        depthFlags |= kRenderSurfaceMemoryless;
    if (desc.depthFormat == kRTDepthNone)
    {
        depthFlags |= kSurfaceNoDepth;
        if (depthID == 0)
            depthFlags |= kSurfaceNoStorage;
    }
    if (givenDepth != nullptr && givenDepth->IsValid())
        m_DepthSurface.object = AliasSurface(*device, depthID, *givenDepth);
    else
        m_DepthSurface.object = device->CreateRenderDepthSurface(depthID, desc.width, desc.height, samples, volumeDepth,
                                                                 desc.dimension, desc.depthFormat, depthFlags);

    // A surface the device failed to make fails the whole creation: an off-screen texture with a
    // missing resolve surface would never hold what was drawn.
    if (SurfaceMissing(m_ColorSurface.object, colorFlags) || SurfaceMissing(m_DepthSurface.object, depthFlags) ||
        resolveMissing)
    {
        ErrorStringObject("RenderTexture.Create failed", instanceID);
        DestroySurfaces();
        m_DepthHasTexture = false;
        return false;
    }

    // Counted with the samples the surfaces have, not the count asked for.
    m_SurfaceSamples = samples;
    m_AccountedBytes = GetRuntimeMemorySize();
    s_CreatedBytes += m_AccountedBytes;
    RegisterTextureID(m_TexID, this);
    if (m_DepthHasTexture)
        RegisterTextureID(m_SecondaryTexID, this);
    device->SetRenderSurfaceName(m_ColorSurface.object, GetName());
    device->SetRenderSurfaceName(m_DepthSurface.object, GetName());
    if (RenderSurfaceOwnerMap* owners = GetRenderSurfaceOwnerMap())
    {
        owners->Insert(m_ColorSurface, this);
        owners->Insert(m_DepthSurface, this);
    }
    SetColorSpaceNoApply(sRGB ? 1 : 0);
    UpdateTexelSizeAndMipCount(mipsUsable);
    ApplySettings();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    if (RenderSurfaceOwnerMap* owners = GetRenderSurfaceOwnerMap())
    {
        owners->Erase(m_ColorSurface);
        owners->Erase(m_DepthSurface);
    }
    s_CreatedBytes -= std::min(s_CreatedBytes, m_AccountedBytes);
    m_AccountedBytes = 0;
    m_SurfaceSamples = 0;
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
    for (RenderSurfaceHandle* surface : {&m_ColorSurface, &m_ResolveSurface, &m_DepthSurface})
    {
        if (!surface->IsValid())
            continue;
        if (hooks.releaseCameraReferences != nullptr)
            hooks.releaseCameraReferences(surface->object, this);
        if (device != nullptr)
            device->DestroyRenderSurface(*surface);
        surface->object = nullptr;
    }
}

namespace
{
// The active-target check of a release: the texture that is RenderTexture.active reports and
// leaves the back buffer active.
void LeaveActiveTarget(RenderTexture* texture)
{
    if (RenderTexture::GetActive(0) != texture)
        return;
    ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", texture->GetInstanceID());
    RenderTexture::SetActive(nullptr);
}
} // namespace

void RenderTexture::Release()
{
    LeaveActiveTarget(this);
    if (IsCreated())
        DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    // The active texture reports and leaves the back buffer active when its turn comes.
    for (RenderTexture* texture = s_ListHead; texture != nullptr; texture = texture->m_ListNext)
        texture->Release();
}

RenderTexture* RenderTexture::EnsureCreated(RenderTexture* texture)
{
    return texture != nullptr && texture->Create() ? texture : nullptr;
}

void RenderTexture::CleanupBeforeDelete()
{
    Release();
    if (const auto forget = GetRenderTextureCameraHooks().forgetTexture)
        forget(this);
    RemoveFromList();
    UnregisterTextureID(m_SecondaryTexID);
    Super::CleanupBeforeDelete();
}
