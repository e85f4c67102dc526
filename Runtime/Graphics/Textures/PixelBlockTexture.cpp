#include "Runtime/Graphics/Textures/PixelBlockTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Graphics/Textures/TexturePixelBlock.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

PixelBlockTexture::~PixelBlockTexture()
{
    FreePixels();
    DeleteDeviceTexture();
}

void PixelBlockTexture::FreePixels()
{
    FreeTexturePixels(m_Data);
    m_DataSize = 0;
}

void PixelBlockTexture::DeleteDeviceTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void PixelBlockTexture::CleanupBeforeDelete()
{
    DeleteDeviceTexture();
    Texture::CleanupBeforeDelete();
}

void PixelBlockTexture::AwakeFromLoad(int awakeMode)
{
    Texture::AwakeFromLoad(awakeMode);
    if ((awakeMode == 0 || awakeMode == 4) && m_Data == nullptr)
        return;
    if (!ReloadToGfxDevice() && CanUpload())
        UploadPixels();
}

void PixelBlockTexture::AwakeFromLoadThreaded()
{
    Texture::AwakeFromLoadThreaded();
    QueueAsyncUpload(0, CountMipmaps());
}

bool PixelBlockTexture::CanUploadMipLimited() const
{
    return m_Data != nullptr || IsAvailableOnDisk();
}

void PixelBlockTexture::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (!m_KeepOnDevice || forceUnloadAll)
        DeleteDeviceTexture();
}

void PixelBlockTexture::UploadToGfxDevice()
{
    if (m_KeepOnDevice || ReloadFromDiskIfNoData(m_Data, m_IsReadable))
        return;
    if (CanUpload())
        UploadPixels();
}

void PixelBlockTexture::MakeNoLongerReadable()
{
    m_IsReadable = false;
    m_KeepOnDevice = true;
}

void PixelBlockTexture::FillStreamSource(AsyncUploadRequest& request, int format)
{
    request.format = format;
    FileSystem* fileSystem = GetFileSystem();
    request.streamPath =
        fileSystem != nullptr ? fileSystem->ToAbsolute(m_StreamData.path.c_str()) : m_StreamData.path;
    request.streamOffset = m_StreamData.offset;
    request.width = GetDataWidth();
    request.height = GetDataHeight();
    request.flags = static_cast<std::uint8_t>(
        request.flags & ~(kAsyncUploadHasMipMaps | kAsyncUploadDerivedImages | kAsyncUploadSecondaryTexture));
    if (HasMipMap())
        request.flags |= kAsyncUploadHasMipMaps;
    m_Uploaded = true;
}
