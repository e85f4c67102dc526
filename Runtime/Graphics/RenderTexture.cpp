#include "Runtime/Graphics/RenderTexture.h"

#include <algorithm>

#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kRenderTextureClassID = 84;
constexpr int kMaxAntiAliasing = 32;
constexpr int kWrapClamp = 1;

constexpr int kColorFormatBytes[kRTColorFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8,
                                                        4, 4, 2, 1, 16, 8, 4, 4, 4, 4, 4, 8, 2};
constexpr int kDepthFormatBytes[kRTDepthFormatCount] = {0, 2, 4};

void RegisterRenderTextureFactoryEntry(void*)
{
    RegisterRenderTextureFactory();
}

void RemoveRenderTextureFactoryEntry(void*)
{
    AttachCoreClassFactory(kRenderTextureClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_RenderTextureFactoryEntry(&RegisterRenderTextureFactoryEntry,
                                                                &RemoveRenderTextureFactoryEntry);

// A new main device starts with the back buffer as the active target; a recreated rendering context
// leaves every render texture to be made again on its next use.
void ActivateBackBufferOfNewDevice()
{
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}

void InstallRenderTextureDeviceHooks(void*)
{
    GetGfxDeviceCreateCallbacks().Register(&ActivateBackBufferOfNewDevice);
    GetGfxContextChangeHooks().releaseRenderTextures = &RenderTexture::ReleaseAll;
}

void RemoveRenderTextureDeviceHooks(void*)
{
    GetGfxDeviceCreateCallbacks().Unregister(&ActivateBackBufferOfNewDevice);
    GetGfxContextChangeHooks().releaseRenderTextures = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_RenderTextureDeviceHooks(&InstallRenderTextureDeviceHooks,
                                                               &RemoveRenderTextureDeviceHooks);

bool IsDepthColorFormat(int format)
{
    return format == kRTColorDepth || format == kRTColorShadowMap;
}

GfxDevice* Device()
{
    return GetCurrentGfxDeviceOrMain();
}

int DefaultFormat()
{
    GfxDevice* device = Device();
    return device != nullptr ? device->GetDefaultRTFormat() : kRTColorARGB32;
}

int DefaultHDRFormat()
{
    GfxDevice* device = Device();
    return device != nullptr ? device->GetDefaultHDRRTFormat() : 2;
}

bool IsSRGBAllowed(bool requested, int colorFormat)
{
    return IsRenderTextureSRGBAllowed(requested, colorFormat);
}

void SetFlag(std::uint32_t& flags, std::uint32_t bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
}
} // namespace

int ResolveRenderTextureFormat(int colorFormat)
{
    if (colorFormat == kRTColorDefault)
        return DefaultFormat();
    if (colorFormat == kRTColorDefaultHDR)
        return DefaultHDRFormat();
    return colorFormat;
}

bool IsRenderTextureSRGBAllowed(bool requested, int resolvedColorFormat)
{
    return requested && GetActiveColorSpace() == 1 && resolvedColorFormat != DefaultHDRFormat();
}

RenderTexture* RenderTexture::s_ListHead = nullptr;
std::uint64_t RenderTexture::s_CreatedBytes = 0;

int GetRenderTextureFormatBytes(int colorFormat)
{
    return colorFormat >= 0 && colorFormat < kRTColorFormatCount ? kColorFormatBytes[colorFormat] : 0;
}

int GetDepthBufferFormatBytes(int depthFormat)
{
    return depthFormat >= 0 && depthFormat < kRTDepthFormatCount ? kDepthFormatBytes[depthFormat] : 0;
}

int CalculateRenderTextureMipCount(int width, int height)
{
    int larger = std::max(width, height);
    if (larger < 1)
        return 1;
    int count = 1;
    while (larger > 1)
    {
        larger >>= 1;
        ++count;
    }
    return count;
}

RenderTexture::RenderTexture(MemLabelIdentifier label) : Texture(label)
{
    if (GfxDevice* device = GetRealGfxDevice())
        m_SecondaryTexID = device->CreateTextureID();
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kWrapClamp;
    UpdateTexelSizeAndMipCount(false);
}

RenderTexture::~RenderTexture()
{
    if (m_SecondaryTexID != 0)
    {
        if (GfxDevice* device = GetRealGfxDevice())
            device->FreeTextureID(m_SecondaryTexID);
    }
    // A texture destroyed without its clean-up (never woken into the object model) still leaves
    // the list.
    RemoveFromList();
}

bool RenderTexture::GetRenderTargetFlag() const
{
    return IsDepthColorFormat(m_Desc.colorFormat);
}

int RenderTexture::GetSliceCount() const
{
    switch (m_Desc.dimension)
    {
    case kTexDim3D:
    case kTexDim2DArray:
    case kTexDimCubeArray:
        return m_Desc.volumeDepth;
    case kTexDimCube:
        return 6;
    default:
        return 1;
    }
}

bool RenderTexture::RefuseWhenCreated(const char* message) const
{
    if (!IsCreated())
        return false;
    ErrorStringObject(message, GetInstanceID());
    return true;
}

void RenderTexture::UpdateTexelSizeAndMipCount(bool mipsUsable)
{
    m_MipCount = 1;
    if (m_Desc.width != 0 && m_Desc.height != 0)
    {
        m_TexelSize = Vector2f(1.0f / static_cast<float>(m_Desc.width), 1.0f / static_cast<float>(m_Desc.height));
        m_MipCount = mipsUsable ? CalculateRenderTextureMipCount(m_Desc.width, m_Desc.height) : 1;
    }
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!"))
        return;
    m_Desc.width = width;
    UpdateTexelSizeAndMipCount(GetMipMap());
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Desc.height = height;
    UpdateTexelSizeAndMipCount(GetMipMap());
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples == m_Desc.antiAliasing)
        return;
    if (samples < 1)
    {
        ErrorStringObject("Invalid antiAliasing value (must be at least 1)", GetInstanceID());
        return;
    }
    if (RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_Desc.antiAliasing = samples;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_Desc.volumeDepth ||
        RefuseWhenCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension == m_Desc.dimension)
        return;
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        ErrorStringObject(FormatString("Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, "
                                       "CubeArray are supported)",
                                       dimension)
                              .c_str(),
                          GetInstanceID());
        return;
    }
    if (RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Desc.dimension = dimension;
}

void RenderTexture::SetColorFormat(int format)
{
    if (format == kRTColorDefault)
        format = DefaultFormat();
    if (format < 0 || format >= kRTColorFormatCount)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_Desc.colorFormat = format;
    if (IsDepthColorFormat(format) || (m_Desc.flags & kRTFlagEyeTexture) != 0)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format == m_Desc.depthFormat)
        return;
    if (format < 0 || format >= kRTDepthFormatCount)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    if (RefuseWhenCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_Desc.depthFormat = format;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    const GraphicsCaps& caps = *GetGraphicsCaps();
    if (!caps.hasRenderTextureMipMaps ||
        (m_Desc.dimension == kTexDim3D && caps.has3DRenderTexturesWithoutMips))
        mipMap = false;
    SetFlag(m_Desc.flags, kRTFlagMipMap, mipMap);
    UpdateTexelSizeAndMipCount(mipMap);
}

void RenderTexture::SetAutoGenerateMips(bool generate)
{
    if (GetAutoGenerateMips() == generate ||
        RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    SetFlag(m_Desc.flags, kRTFlagAutoGenerateMips, generate);
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    const bool stored = IsSRGBAllowed(sRGB, m_Desc.colorFormat);
    if (GetSRGBReadWrite() == stored ||
        RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    SetFlag(m_Desc.flags, kRTFlagSRGB, stored);
}

void RenderTexture::SetVRUsage(int usage)
{
    if (usage == m_Desc.vrUsage ||
        RefuseWhenCreated("Setting VR usage of already created render texture is not supported!"))
        return;
    m_Desc.vrUsage = usage;
}

void RenderTexture::SetEyeTexture(bool eyeTexture)
{
    if (((m_Desc.flags & kRTFlagEyeTexture) != 0) == eyeTexture ||
        RefuseWhenCreated("Setting eye texture of already created render texture is not supported!"))
        return;
    SetFlag(m_Desc.flags, kRTFlagEyeTexture, eyeTexture);
}

void RenderTexture::SetAllocateWithVRDevice(bool vrDevice)
{
    if (m_AllocateWithVRDevice == vrDevice ||
        RefuseWhenCreated("Setting allocate with VR device of already created render texture is not supported!"))
        return;
    m_AllocateWithVRDevice = vrDevice;
}

void RenderTexture::SetRandomWrite(bool randomWrite)
{
    if (((m_Desc.flags & kRTFlagRandomWrite) != 0) == randomWrite ||
        RefuseWhenCreated("Setting random write mode of already created render texture is not supported!"))
        return;
    SetFlag(m_Desc.flags, kRTFlagRandomWrite, randomWrite);
}

void RenderTexture::SetMemorylessMode(std::uint32_t mode)
{
    if (mode == m_Desc.memorylessMode ||
        RefuseWhenCreated("Setting memoryless of already created render texture is not supported!"))
        return;
    m_Desc.memorylessMode = mode;
}

void RenderTexture::SetShadowSamplingMode(int mode)
{
    if (m_Desc.colorFormat != kRTColorShadowMap || mode == m_Desc.shadowSamplingMode)
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySettings();
}

void RenderTexture::SetCreateOnUse(bool createOnUse)
{
    SetFlag(m_Desc.flags, kRTFlagCreateOnUse, createOnUse);
}

void RenderTexture::SetRenderTextureDesc(const RenderTextureDesc& desc)
{
    if (RefuseWhenCreated("Setting render texture desc of already created render texture is not supported!"))
        return;
    const RenderTextureDesc previous = m_Desc;
    m_Desc = desc;
    UpdateTexelSizeAndMipCount(GetMipMap());
    SetHeight(desc.height);
    // Each checked field starts from its previous value, so that a rejected one keeps it.
    m_Desc.colorFormat = previous.colorFormat;
    SetColorFormat(desc.colorFormat);
    m_Desc.depthFormat = previous.depthFormat;
    SetDepthFormat(desc.depthFormat);
    SetMipMap((desc.flags & kRTFlagMipMap) != 0);
    SetFlag(m_Desc.flags, kRTFlagSRGB, IsSRGBAllowed((desc.flags & kRTFlagSRGB) != 0, m_Desc.colorFormat));
    m_Desc.antiAliasing = previous.antiAliasing;
    SetAntiAliasing(desc.antiAliasing);
    m_Desc.shadowSamplingMode = previous.shadowSamplingMode;
    if (m_Desc.colorFormat == kRTColorShadowMap)
        SetShadowSamplingMode(desc.shadowSamplingMode);
    m_Desc.dimension = previous.dimension;
    SetDimension(desc.dimension);
}

std::uint64_t RenderTexture::CalculateMemorySize(int width, int height, int volumeDepth, int colorFormat,
                                                 int depthFormat, int dimension, bool mipMap)
{
    const GraphicsCaps& caps = *GetGraphicsCaps();
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
    std::uint64_t color = pixels * static_cast<std::uint64_t>(GetRenderTextureFormatBytes(colorFormat));
    if ((colorFormat == kRTColorDepth && caps.hasDepthTextures) ||
        (colorFormat == kRTColorShadowMap && caps.hasShadowMaps))
        color = 0;
    if (dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray)
        color *= static_cast<std::uint64_t>(std::max(volumeDepth, 0));
    else if (dimension == kTexDimCube)
        color *= 6;
    if (mipMap && caps.hasRenderTextureMipMaps)
        color += color / 3;
    // 64-bit: a 32-bit product of a large target's depth bytes would wrap.
    return color + pixels * static_cast<std::uint64_t>(GetDepthBufferFormatBytes(depthFormat));
}

std::uint64_t RenderTexture::GetRuntimeMemorySize() const
{
    return CalculateMemorySize(m_Desc.width, m_Desc.height, m_Desc.volumeDepth, m_Desc.colorFormat,
                               m_Desc.depthFormat, m_Desc.dimension, GetMipMap()) *
           static_cast<std::uint64_t>(m_SurfaceSamples > 0 ? m_SurfaceSamples : std::clamp(m_Desc.antiAliasing, 1, kMaxAntiAliasing));
}

void RenderTexture::ApplySettings()
{
    if (IsDepthColorFormat(m_Desc.colorFormat) || m_DepthHasTexture || (m_Desc.flags & kRTFlagEyeTexture) != 0)
        m_TextureSettings.m_Aniso = 0;
    RestrictFilteringForTextureFormat(m_TextureSettings, m_Desc.colorFormat);
    const bool nonPowerOfTwo = (m_Desc.width & (m_Desc.width - 1)) != 0 || (m_Desc.height & (m_Desc.height - 1)) != 0;
    ApplySettingsTo(m_TexID, HasMipMap(), nonPowerOfTwo);
    if (m_DepthHasTexture)
        ApplySettingsTo(m_SecondaryTexID, false, nonPowerOfTwo);
}

void RenderTexture::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    m_Desc.width = std::max(m_Desc.width, 1);
    m_Desc.height = std::max(m_Desc.height, 1);
    m_Desc.volumeDepth = std::max(m_Desc.volumeDepth, 1);
    m_Desc.antiAliasing = std::clamp(m_Desc.antiAliasing, 1, kMaxAntiAliasing);
    // Stored values index fixed tables of 26 colour and 3 depth formats and name a dimension.
    if (m_Desc.colorFormat < 0 || m_Desc.colorFormat >= kRTColorFormatCount)
    {
        ErrorStringObject(FormatString("RenderTexture '%s' was stored with the unknown color format %d; it becomes %d",
                                       GetName(), m_Desc.colorFormat, kRTColorARGB32)
                              .c_str(),
                          GetInstanceID());
        m_Desc.colorFormat = kRTColorARGB32;
    }
    if (m_Desc.depthFormat < 0 || m_Desc.depthFormat >= kRTDepthFormatCount)
    {
        ErrorStringObject(FormatString("RenderTexture '%s' was stored with the unknown depth format %d; it becomes %d",
                                       GetName(), m_Desc.depthFormat, kRTDepth24Stencil)
                              .c_str(),
                          GetInstanceID());
        m_Desc.depthFormat = kRTDepth24Stencil;
    }
    if (m_Desc.dimension < kTexDim2D || m_Desc.dimension > kTexDimCubeArray)
    {
        ErrorStringObject(FormatString("RenderTexture '%s' was stored with the unsupported dimension %d; it becomes 2D",
                                       GetName(), m_Desc.dimension)
                              .c_str(),
                          GetInstanceID());
        m_Desc.dimension = kTexDim2D;
    }
    if (IsDepthColorFormat(m_Desc.colorFormat))
    {
        m_Desc.flags &= ~kRTFlagMipMap;
        m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kWrapClamp;
    }
    if (m_Desc.dimension == kTexDimCube)
        m_Desc.height = m_Desc.width;
    RemoveFromList();
    InsertInList();
    UpdateTexelSizeAndMipCount(GetMipMap());
}

void RenderTexture::InsertInList()
{
    m_ListPrevious = nullptr;
    m_ListNext = s_ListHead;
    if (s_ListHead != nullptr)
        s_ListHead->m_ListPrevious = this;
    s_ListHead = this;
    m_InList = true;
}

void RenderTexture::RemoveFromList()
{
    if (!m_InList)
        return;
    if (m_ListPrevious != nullptr)
        m_ListPrevious->m_ListNext = m_ListNext;
    else
        s_ListHead = m_ListNext;
    if (m_ListNext != nullptr)
        m_ListNext->m_ListPrevious = m_ListPrevious;
    m_ListNext = m_ListPrevious = nullptr;
    m_InList = false;
}

int RenderTexture::GetListCount()
{
    int count = 0;
    for (const RenderTexture* texture = s_ListHead; texture != nullptr; texture = texture->m_ListNext)
        ++count;
    return count;
}

void RenderTexture::GenerateMips()
{
    const char* failure = nullptr;
    if (!m_ColorSurface.IsValid())
        failure = "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a "
                  "color surface.";
    else if (!GetMipMap())
        failure = "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).";
    else if (GetAutoGenerateMips())
        failure = "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically "
                  "(set autoGenerateMips to false to disable that behavior).";
    if (failure != nullptr)
    {
        ErrorStringObject(failure, GetInstanceID());
        return;
    }
    if (GfxDevice* device = Device())
        device->GenerateRenderSurfaceMips(m_ColorSurface);
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (IsCreated())
        DiscardContents(this, color, depth);
}

void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    RenderSurfaceHandle surfaces[3];
    if (texture != nullptr)
    {
        if (color)
            surfaces[0] = texture->m_ColorSurface, surfaces[1] = texture->m_ResolveSurface;
        if (depth)
            surfaces[2] = texture->m_DepthSurface;
    }
    else
    {
        if (color)
            surfaces[0] = RenderSurfaceHandle(device->GetBackBufferColorSurface());
        if (depth)
            surfaces[2] = RenderSurfaceHandle(device->GetBackBufferDepthSurface());
    }
    for (RenderSurfaceHandle& surface : surfaces)
    {
        if (surface.IsValid())
            device->DiscardContents(surface);
    }
}

void RenderTexture::MarkRestoreExpected()
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    for (const RenderSurfaceHandle& surface : {m_ColorSurface, m_DepthSurface, m_ResolveSurface})
    {
        if (surface.IsValid())
            device->ResetSurfaceClearedFlag(surface.object);
    }
}

void RenderTexture::ResolveAntiAliasedSurfaceInto(RenderTexture* target)
{
    GfxDevice* device = Device();
    if (device != nullptr && target != nullptr && target->m_ColorSurface.IsValid() && m_ColorSurface.IsValid())
        device->ResolveColorSurface(m_ColorSurface.object, target->m_ColorSurface.object);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    GfxDevice* device = Device();
    if (device != nullptr && m_ResolveSurface.IsValid() && m_ColorSurface.IsValid())
        device->ResolveColorSurface(m_ColorSurface.object, m_ResolveSurface.object);
}

void* RenderTexture::GetNativeDepthBufferPtr() const
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return nullptr;
    return device->GetNativeTexturePointer(m_DepthHasTexture ? m_SecondaryTexID : m_TexID);
}

bool RenderTexture::SupportsStencil(const RenderTexture* texture)
{
    if (texture != nullptr)
        return texture->m_Desc.depthFormat > kRTDepth16;
    // The back buffer's depth surface stands for its format by its kind: a depth surface without
    // a format record counts as 24-bit depth with stencil, as the device makes it.
    GfxDevice* device = Device();
    return device != nullptr && device->GetBackBufferDepthSurface() != nullptr;
}

void RenderTexture::SetGlobalShaderProperty(int nameID)
{
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
        context->properties.SetTextureAndScaleOffset(FastTexturePropertyName(nameID), GetInstanceID(), 1.0f, 1.0f,
                                                     0.0f, 0.0f);
}

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    else
    {
        bool mipMap = GetMipMap();
        bool generateMips = GetAutoGenerateMips();
        bool sRGB = GetSRGBReadWrite();
        transfer.Transfer(m_Desc.width, "m_Width");
        transfer.Transfer(m_Desc.height, "m_Height");
        transfer.Transfer(m_Desc.antiAliasing, "m_AntiAliasing");
        transfer.Transfer(m_Desc.depthFormat, "m_DepthFormat");
        transfer.Transfer(m_Desc.colorFormat, "m_ColorFormat");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Transfer(generateMips, "m_GenerateMips");
        transfer.Transfer(sRGB, "m_SRGB");
        transfer.Align();
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_Desc.dimension, "m_Dimension");
        transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
        if constexpr (TransferFunction::IsReading())
        {
            // Stored as read; AwakeFromLoad sanitises the values.
            SetFlag(m_Desc.flags, kRTFlagMipMap, mipMap);
            SetFlag(m_Desc.flags, kRTFlagAutoGenerateMips, generateMips);
            SetFlag(m_Desc.flags, kRTFlagSRGB, sRGB);
        }
    }
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

bool RegisterRenderTextureFactory()
{
    return AttachCoreClassFactory(kRenderTextureClassID, &ProduceClassObject<RenderTexture>,
                                  static_cast<std::int32_t>(sizeof(RenderTexture)));
}
