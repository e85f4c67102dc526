#include <algorithm>
#include <climits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Graphics/Textures/TextureUpload.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
// Pad the data but never resample it (the texture is sampled by its used area only).
constexpr int kLightmapFormatPadOnly = 6;
// Awake mode bit under which the texture is not uploaded.
constexpr int kAwakeWithoutUpload = 0x20;

bool IsPowerOfTwoOrZero(int value)
{
    return (value & (value - 1)) == 0;
}

bool IsOpenGLRenderer(const GfxDevice& device)
{
    const int renderer = static_cast<int>(device.GetRenderer());
    return renderer == 8 || renderer == 11 || renderer == 17;
}

// The same shape, decoded to RGBA32: what a device that cannot sample the block format is given.
SharedTextureData* DecodeForDevice(const SharedTextureData& data)
{
    const int mips = std::max(1, data.GetMipCount());
    const std::uint64_t imageSize = CalculateMipChainSize(data.GetWidth(), data.GetHeight(), kTexFormatRGBA32, mips);
    SharedTextureData* decoded = SharedTextureData::Create(kMemTexture, data.GetWidth(), data.GetHeight(),
                                                           kTexFormatRGBA32, imageSize, data.GetImageCount(), mips,
                                                           true, true);
    if (decoded == nullptr)
        return nullptr;
    for (int image = 0; image < data.GetImageCount(); ++image)
    {
        for (int level = 0; level < mips; ++level)
        {
            ImageReference view;
            if (!decoded->GetImageReference(view, image, level) || !data.ExtractImage(view, 0, true, image))
            {
                decoded->Release();
                return nullptr;
            }
        }
    }
    return decoded;
}
} // namespace

bool Texture2D::ExtractImage(const ImageReference& destination, int blitMode, bool pickMipBySize, int image) const
{
    if (m_ImageData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    return m_ImageData->ExtractImage(destination, blitMode, pickMipBySize, image);
}

TextureID Texture2D::GetTextureID() const
{
    return m_UsesSecondTexture ? m_SecondTexID : m_TexID;
}

Vector2f Texture2D::GetTexelSize() const
{
    if (m_UsesSecondTexture)
        return Vector2f(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
    return m_TexelSize;
}

TextureFormat Texture2D::GetEffectiveFormat() const
{
    if (m_ImageData != nullptr)
        return m_ImageData->GetFormat();
    return m_TextureFormat == kTexFormatNone ? kTexFormatARGB32 : m_TextureFormat;
}

bool Texture2D::SupportsNonPowerOfTwo() const
{
    if (GetGraphicsCaps()->nonPowerOfTwoTextures == 0)
        return false;
    return IsNonPowerOfTwoAllowed(HasMipMap());
}

bool Texture2D::CanUploadMipLimited() const
{
    if (m_DataDiscarded)
        return false;
    if (m_ImageData != nullptr || m_IsReadable)
        return true;
    return IsAvailableOnDisk();
}

void Texture2D::ApplySettings()
{
    RestrictFilteringForTextureFormat(m_TextureSettings, GetEffectiveFormat());
    ApplySettingsTo(m_TexID, HasMipMap(), !m_PowerOfTwo);
    if (m_UsesSecondTexture)
        ApplySettingsTo(m_SecondTexID, HasMipMap(), !m_PowerOfTwo);
}

void Texture2D::ApplySettingsForUpload(TextureID id, const SharedTextureData& uploaded)
{
    RestrictFilteringForTextureFormat(m_TextureSettings, GetEffectiveFormat());
    ApplySettingsTo(id, uploaded.GetMipCount() > 1,
                    !IsPowerOfTwoOrZero(uploaded.GetWidth()) || !IsPowerOfTwoOrZero(uploaded.GetHeight()));
}

void Texture2D::Unload()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    if ((m_CreationFlags & kTextureCreateNoData) != 0 && m_TexID != 0)
        device->UnregisterNativeTexture(m_TexID);
    if (m_Uploaded)
    {
        device->DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if (m_UsesSecondTexture)
    {
        device->DeleteTexture(m_SecondTexID);
        m_UsesSecondTexture = false;
    }
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (!m_DataDiscarded || forceUnloadAll)
        Unload();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_DataDiscarded)
        return;
    if (m_ImageData != nullptr || m_IsReadable)
        UploadImageData();
    else
        ReloadFromDiskIfNoData(nullptr, m_IsReadable);
}

void Texture2D::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if ((awakeMode & kAwakeWithoutUpload) != 0)
        return;
    if (!ReloadToGfxDevice() && m_ImageData != nullptr)
        UploadImageData();
}

void Texture2D::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    QueueAsyncUpload(1, 0);
}

SharedTextureData* Texture2D::CreateDeviceSizedData(TextureFormat format) const
{
    const bool mips = HasMipMap();
    const int width = GetGLTextureSize(m_Width, mips, format);
    const int height = GetGLTextureSize(m_Height, mips, format);
    const int mipCount = mips ? CalculateMipMapCount3D(width, height, 1) : 1;
    const std::uint64_t imageSize = CalculateMipChainSize(width, height, format, mipCount);
    const int imageCount = m_ImageData != nullptr ? m_ImageData->GetImageCount() : 0;
    return SharedTextureData::Create(kMemTexture, width, height, format, imageSize, imageCount, mipCount, true, true);
}

void Texture2D::PrepareUploadImages(SharedTextureData*& uploadData, SharedTextureData*& secondData)
{
    uploadData = secondData = nullptr;
    if (m_TextureDimension == kTexDimAny)
        m_TextureDimension = kTexDim2D;
    const TextureFormat format = m_ImageData->GetFormat();
    const int granularity = TextureFormatSizeGranularity(format);
    const bool blockMultiple = m_Width % granularity == 0 && m_Height % granularity == 0;
    if (blockMultiple && (m_PowerOfTwo || SupportsNonPowerOfTwo()))
    {
        m_ImageData->AddRef();
        m_ImageData->AddRef();
        uploadData = secondData = m_ImageData;
        m_TexelSize = Vector2f(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
        return;
    }
    const int mipCount = m_ImageData->GetMipCount();
    const int imageCount = m_ImageData->GetImageCount();
    if (m_LightmapFormat == kLightmapFormatPadOnly)
    {
        uploadData = CreateDeviceSizedData(format);
        if (uploadData != nullptr)
        {
            for (int image = 0; image < imageCount; ++image)
                for (int level = 0; level < mipCount; ++level)
                    m_ImageData->CopyImageTo(*uploadData, image, level, true, false);
        }
        m_ImageData->AddRef();
        secondData = m_ImageData;
        return;
    }
    uploadData = CreateDeviceSizedData(IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
    secondData = CreateDeviceSizedData(format);
    for (int image = 0; image < imageCount; ++image)
    {
        for (int level = 0; level < mipCount; ++level)
        {
            if (uploadData != nullptr)
                m_ImageData->CopyImageTo(*uploadData, image, level, true, true);
            if (secondData != nullptr)
                m_ImageData->CopyImageTo(*secondData, image, level, true, false);
        }
    }
}

void Texture2D::UploadImageData()
{
    if (m_ImageData != nullptr && (m_ImageData->GetWidth() == 0 || m_ImageData->GetHeight() == 0))
        return;
    // A block that keeps its sizes without pixels has nothing to upload: device-sized copies of it
    // would be allocated at the sizes the file gave and filled with nothing.
    if (m_ImageData == nullptr || m_ImageData->GetData() == nullptr)
    {
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;

    SharedTextureData* uploadData = nullptr;
    SharedTextureData* secondData = nullptr;
    PrepareUploadImages(uploadData, secondData);
    if (uploadData == nullptr || secondData == nullptr)
    {
        ErrorStringObject(FormatString("Texture '%s' could not be prepared for upload", GetName()).c_str(),
                          GetInstanceID());
        if (uploadData != nullptr)
            uploadData->Release();
        if (secondData != nullptr)
            secondData->Release();
        return;
    }
    // A block format the device cannot sample goes up decoded.
    if (NeedsSoftwareDecompression(uploadData->GetFormat()))
    {
        if (SharedTextureData* decoded = DecodeForDevice(*uploadData))
        {
            LogMessageOnce(FormatString("Texture '%s' is decoded on the CPU: the device cannot sample format %d",
                                        GetName(), uploadData->GetFormat()),
                           kLogModeLog, GetInstanceID());
            WarnSoftwareDecompression(uploadData->GetFormat());
            uploadData->Release();
            uploadData = decoded;
        }
    }

    int mipCount = m_MipCount;
    if (m_LightmapFormat == kLightmapFormatPadOnly)
    {
        m_GLWidth = uploadData->GetWidth();
        m_GLHeight = uploadData->GetHeight();
        m_TexelSize = Vector2f(1.0f / static_cast<float>(m_GLWidth), 1.0f / static_cast<float>(m_GLHeight));
    }
    // OpenGL without immutable storage wants every level of the chain; the block is never read past
    // the levels it holds.
    if (IsOpenGLRenderer(*device) && !GetGraphicsCaps()->gles.glHasTextureStorage)
        mipCount = HasMipMap() ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;

    auto upload = [&](TextureID id, SharedTextureData& data, std::uint32_t flags) {
        TextureUploadData request;
        request.textureID = id;
        request.data = data.GetData();
        request.dataSize = data.GetImageSize();
        request.width = data.GetWidth();
        request.height = data.GetHeight();
        request.mipCount = std::min(mipCount, data.GetMipCount());
        request.format = data.GetFormat();
        request.uploadFlags = flags;
        request.usage = m_LightmapFormat;
        request.colorSpace = GetColorSpaceForDevice();
        request.mipsToSkip = GetMasterTextureLimit();
        request.device = device;
        UploadTexture2DData(request);
        RegisterTextureID(id, this);
        ApplySettingsForUpload(id, data);
    };
    upload(m_TexID, *uploadData, m_IsReadable ? 3u : 1u);
    m_Uploaded = true;
    device->ReleaseSharedTextureData(uploadData);

    const bool deviceSized = m_GLWidth == m_ImageData->GetWidth() && m_GLHeight == m_ImageData->GetHeight();
    if (deviceSized || m_LightmapFormat == kLightmapFormatPadOnly)
        secondData->Release();
    else
    {
        m_UsesSecondTexture = true;
        upload(m_SecondTexID, *secondData, 1u);
        device->ReleaseSharedTextureData(secondData);
    }
    device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        SetImageData(nullptr);
}

void Texture2D::FillAsyncUploadRequest(AsyncUploadRequest& request, int)
{
    const int mips = m_MipCount;
    const int w = m_Width;
    const int h = m_Height;
    const TextureFormat f = m_TextureFormat;
    const bool hasMips = HasMipMap();
    request.format = f;
    FileSystem* fileSystem = GetFileSystem();
    request.streamPath =
        fileSystem != nullptr ? fileSystem->ToAbsolute(m_StreamData.path.c_str()) : m_StreamData.path;
    request.width = w;
    request.height = h;
    request.streamOffset = m_StreamData.offset;
    if (IsCrunchedTextureFormat(f))
        request.imageDataSize = m_StreamData.size;
    else
        request.imageDataSize = hasMips ? CalculateMipChainSize(w, h, f, CalculateMipMapCount3D(w, h, 1))
                                        : CalculateImageSize(w, h, f);
    request.imageCount = m_ImageCount;
    request.dataWidth = w;
    request.dataHeight = h;
    request.flags = static_cast<std::uint8_t>(
        request.flags & ~(kAsyncUploadHasMipMaps | kAsyncUploadDerivedImages | kAsyncUploadSecondaryTexture));
    if (hasMips)
        request.flags |= kAsyncUploadHasMipMaps;

    const int granularity = TextureFormatSizeGranularity(f);
    const bool needsPadding = w % granularity != 0 || h % granularity != 0 || (!m_PowerOfTwo && !SupportsNonPowerOfTwo());
    if (needsPadding)
    {
        request.flags |= kAsyncUploadDerivedImages;
        const TextureFormat scaledFormat = IsCompressedTextureFormat(f) ? kTexFormatRGBA32 : f;
        auto describe = [&](AsyncUploadImageDesc& image, TextureFormat format) {
            image.format = format;
            image.width = GetGLTextureSize(w, hasMips, format);
            image.height = GetGLTextureSize(h, hasMips, format);
            image.imageSize = hasMips ? CalculateMipChainSize(image.width, image.height, format,
                                                              CalculateMipMapCount3D(image.width, image.height, 1))
                                      : CalculateImageSize(image.width, image.height, format);
            image.imageCount = m_ImageCount;
            image.mipCount = mips;
        };
        describe(request.scaledImage, scaledFormat);
        describe(request.paddedImage, f);
        if (m_LightmapFormat == kLightmapFormatPadOnly)
        {
            m_GLWidth = request.scaledImage.width;
            m_GLHeight = request.scaledImage.height;
        }
    }
    else
        m_TexelSize = Vector2f(1.0f / static_cast<float>(GetDataWidth()), 1.0f / static_cast<float>(GetDataHeight()));

    const bool secondTexture =
        (w != GetGLTextureSize(w, hasMips, f) || h != GetGLTextureSize(h, hasMips, f)) &&
        m_LightmapFormat != kLightmapFormatPadOnly;
    if (secondTexture)
    {
        request.flags |= kAsyncUploadSecondaryTexture;
        m_UsesSecondTexture = true;
        request.secondaryTextureID = GetTextureID();
    }
    if (m_LightmapFormat == kLightmapFormatPadOnly)
        m_TexelSize = Vector2f(1.0f / static_cast<float>(m_GLWidth), 1.0f / static_cast<float>(m_GLHeight));
    m_Uploaded = true;
}

bool Texture2D::ReloadToGfxDevice()
{
    if (m_StreamData.path.empty())
        return false;
    const bool deviceSized =
        m_ImageData == nullptr || (m_GLWidth == m_ImageData->GetWidth() && m_GLHeight == m_ImageData->GetHeight());
    if (!deviceSized && m_LightmapFormat != kLightmapFormatPadOnly)
        RegisterTextureID(GetTextureID(), this);
    const bool streamed = Super::ReloadToGfxDevice();
    // A streamed texture keeps no CPU pixels after its upload.
    SetImageData(nullptr);
    return streamed;
}
