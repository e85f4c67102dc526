#include "Runtime/Graphics/Textures/AsyncUploadJobs.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Textures/CubemapUpload.h"
#include "Runtime/Graphics/Textures/Decrunch.h"
#include "Runtime/Graphics/Textures/SharedTextureData.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Graphics/Textures/TextureUpload.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The usage mode of lightmaps that are padded but never resampled.
constexpr int kUsagePadOnly = 6;

bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// A view of image descriptor `image` (its pixels are the ring's); null when it cannot be made.
SharedTextureData* ViewOf(const AsyncUploadImageDesc& image)
{
    return SharedTextureData::CreateView(kMemTempJobAlloc, image.width, image.height,
                                         static_cast<TextureFormat>(image.format), image.imageSize, image.imageCount,
                                         image.mipCount, image.data);
}

GLTextureSettings SettingsOf(const AsyncUploadRequest& request)
{
    GLTextureSettings settings;
    settings.m_FilterMode = SamplerWordField(request.samplerWord, 22, 3);
    settings.m_Aniso = SamplerWordField(request.samplerWord, 8, 6);
    settings.m_MipBias = request.mipBias;
    settings.m_WrapU = SamplerWordField(request.samplerWord, 25, 2);
    settings.m_WrapV = SamplerWordField(request.samplerWord, 27, 2);
    settings.m_WrapW = SamplerWordField(request.samplerWord, 29, 2);
    RestrictFilteringForTextureFormat(settings, request.format);
    return settings;
}

// A 2-D upload of data (level 0 and its chain, size bytes) to texture.
void Upload2D(GfxDevice& device, const AsyncUploadRequest& request, const GLTextureSettings& settings,
              TextureID texture, const std::uint8_t* data, std::uint64_t size, int width, int height, int format,
              int mipCount, bool nonPowerOfTwo)
{
    device.DeleteTexture(texture);
    TextureUploadData upload;
    upload.textureID = texture;
    upload.data = data;
    upload.dataSize = size;
    upload.width = width;
    upload.height = height;
    upload.mipCount = mipCount;
    upload.format = static_cast<TextureFormat>(format);
    upload.uploadFlags = request.uploadFlags;
    upload.usage = request.GetUsageMode();
    upload.colorSpace = request.GetColorSpace();
    upload.mipsToSkip = Texture::GetMasterTextureLimit();
    upload.device = &device;
    UploadTexture2DData(upload);
    settings.Apply(&device, texture, kTexDim2D, (request.flags & kAsyncUploadHasMipMaps) != 0,
                   request.GetColorSpace(), 2, nonPowerOfTwo);
}

void UploadDerived(GfxDevice& device, const AsyncUploadRequest& request, const GLTextureSettings& settings,
                   TextureID texture, const AsyncUploadImageDesc& image)
{
    Upload2D(device, request, settings, texture, image.data, image.imageSize, image.width, image.height,
             image.format, image.mipCount, false);
}

bool UploadTexture2DRequest(GfxDevice& device, const AsyncUploadRequest& request, const GLTextureSettings& settings)
{
    const bool secondary = (request.flags & kAsyncUploadSecondaryTexture) != 0;
    if ((request.flags & kAsyncUploadDerivedImages) != 0)
    {
        if (request.GetUsageMode() == kUsagePadOnly)
            UploadDerived(device, request, settings, request.textureID, request.paddedImage);
        else
        {
            UploadDerived(device, request, settings, request.textureID, request.scaledImage);
            if (secondary)
                UploadDerived(device, request, settings, request.secondaryTextureID, request.paddedImage);
        }
        return true;
    }
    const std::uint8_t* data = request.decrunchedData != nullptr ? request.decrunchedData : request.readData;
    const bool nonPowerOfTwo = !IsPowerOfTwoSize(request.width) || !IsPowerOfTwoSize(request.height);
    Upload2D(device, request, settings, request.textureID, data, request.imageDataSize, request.width,
             request.height, request.format, request.GetMipCount(), nonPowerOfTwo);
    if (secondary)
        Upload2D(device, request, settings, request.secondaryTextureID, data, request.imageDataSize, request.width,
                 request.height, request.format, request.GetMipCount(), nonPowerOfTwo);
    return true;
}
} // namespace

void DoDeCruncherJob(void* userData)
{
    AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(userData);
    std::uint64_t size = request.imageDataSize;
    TextureFormat format = static_cast<TextureFormat>(request.format);
    const bool cube = request.GetDimension() == kTexDimCube;
    std::uint8_t* unpacked = DecrunchTexture(request.readData, size, format, request.GetMipCount(), request.width,
                                             request.height, cube ? 6 : 1, kMemTempJobAlloc);
    if (unpacked == nullptr)
    {
        ErrorString("DoDeCruncherJob failed.");
        request.decrunchFailed = true;
        return;
    }
    request.decrunchedData = unpacked;
    request.imageDataSize = size;
    request.format = format;
    if (cube)
        request.faceDataSize = size / 6;
}

void BuildDerivedImagesJob(void* userData)
{
    AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(userData);
    if (request.width == 0 || request.height == 0)
        return;
    const int mipCount = request.GetMipCount();
    AsyncUploadImageDesc read;
    read.data = request.readData;
    read.imageSize = request.imageDataSize;
    read.width = request.width;
    read.height = request.height;
    read.imageCount = request.imageCount;
    read.format = request.format;
    read.mipCount = mipCount;
    SharedTextureData* source = ViewOf(read);
    SharedTextureData* scaled = ViewOf(request.scaledImage);
    SharedTextureData* padded = ViewOf(request.paddedImage);
    if (source == nullptr || scaled == nullptr || padded == nullptr)
        request.decrunchFailed = true;
    else
    {
        // A crunched source is decrunched by the extraction itself ("Decrunching failed." when it
        // cannot be); block formats are copied block by block into the padded image.
        const bool padOnly = request.GetUsageMode() == kUsagePadOnly;
        for (int image = 0; image < request.imageCount; ++image)
        {
            for (int mip = 0; mip < mipCount; ++mip)
            {
                if (!padOnly)
                    source->CopyImageTo(*scaled, image, mip, false, true);
                source->CopyImageTo(*padded, image, mip, true, false);
            }
        }
    }
    for (SharedTextureData* view : {source, scaled, padded})
        if (view != nullptr)
            view->Release();
}

bool UploadAsyncRequestToDevice(GfxDevice& device, AsyncUploadRequest& request)
{
    const GLTextureSettings settings = SettingsOf(request);
    const GraphicsCaps& caps = *GetGraphicsCaps();
    const bool hasMips = (request.flags & kAsyncUploadHasMipMaps) != 0;
    const int colorSpace = request.GetColorSpace();
    const TextureFormat format = static_cast<TextureFormat>(request.format);
    const int mipCount = request.GetMipCount();
    switch (request.GetDimension())
    {
    case kTexDim2D:
        return UploadTexture2DRequest(device, request, settings);
    case kTexDim3D:
        // A device without the dimension leaves the texture without pixels: that is a failure.
        if (!caps.has3DTextures)
            return false;
        device.UploadTexture3D(request.textureID, request.readData, static_cast<std::size_t>(request.imageDataSize),
                               request.width, request.height, request.depth, GetDeviceTextureFormat(format, 0),
                               mipCount, request.uploadFlags);
        settings.Apply(&device, request.textureID, kTexDim3D, hasMips, colorSpace, 2, false);
        return true;
    case kTexDimCube:
    {
        device.DeleteTexture(request.textureID);
        const std::uint8_t* data = request.decrunchedData != nullptr ? request.decrunchedData : request.readData;
        const bool uploaded = UploadCubemapImageData(request.textureID, data, request.imageDataSize,
                                                     request.faceDataSize, request.width, request.height, mipCount,
                                                     format, request.uploadFlags, colorSpace, device);
        settings.Apply(&device, request.textureID, kTexDimCube, hasMips, colorSpace, 2, false);
        return uploaded;
    }
    case kTexDim2DArray:
        if (!caps.has2DArrayTextures)
            return false;
        device.UploadTexture2DArray(request.textureID, request.readData,
                                    static_cast<std::size_t>(request.sliceDataSize), request.width, request.height,
                                    request.depth, GetDeviceTextureFormat(format, colorSpace), mipCount,
                                    request.uploadFlags);
        settings.Apply(&device, request.textureID, kTexDim2DArray, hasMips, colorSpace, 2, false);
        return true;
    case kTexDimCubeArray:
        if (!caps.hasCubeArrayTextures)
            return false;
        device.UploadTextureCubeArray(request.textureID, request.readData,
                                      static_cast<std::size_t>(request.sliceDataSize), request.width,
                                      request.cubeCount, GetDeviceTextureFormat(format, colorSpace), mipCount,
                                      request.uploadFlags);
        settings.Apply(&device, request.textureID, kTexDimCubeArray, hasMips, colorSpace, 2, false);
        return true;
    default:
        return false;
    }
}
