#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"

void Texture::QueueAsyncUpload(int uploadFlags, int fillArgument)
{
    AsyncUploadManager* manager = GetAsyncUploadManager();
    if (m_StreamData.path.empty() || manager == nullptr)
        return;
    AsyncUploadRequest* request = manager->AcquireRequest();
    const GLTextureSettings& s = m_TextureSettings;
    request->textureID = m_TexID;
    request->name = GetName();
    request->imageCount = 1;
    request->dataWidth = GetDataWidth();
    request->dataHeight = GetDataHeight();
    request->uploadFlags = static_cast<std::uint32_t>(uploadFlags);
    request->mipBias = s.m_MipBias;
    request->samplerWord = PackAsyncUploadSamplerWord(CountMipmaps(), s.m_Aniso, GetDimension(), m_LightmapFormat,
                                                      s.m_FilterMode, s.m_WrapU, s.m_WrapV, s.m_WrapW);
    request->flags = static_cast<std::uint8_t>(GetColorSpaceForDevice() & kAsyncUploadColorSpaceMask);
    request->texture = this;
    request->fillArgument = fillArgument;
    FillAsyncUploadRequest(*request, fillArgument);
    m_AsyncUploadFence = manager->QueueRequest(request);
}

bool Texture::ReloadToGfxDevice()
{
    if (m_StreamData.path.empty())
        return false;
    RegisterTextureID(m_TexID, this);
    if (m_AsyncUploadFence.request == nullptr || GetAsyncUploadManager() == nullptr)
    {
        ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.",
                          GetInstanceID());
        return true;
    }
    if (!AsyncUploadManager::IsRequestDone(m_AsyncUploadFence))
    {
        if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
            device->SyncAsyncResourceUpload(m_TexID, m_AsyncUploadFence.request, m_AsyncUploadFence.counter,
                                            GetAsyncUploadBufferSize());
    }
    m_AsyncUploadFence = AsyncUploadFence();
    return true;
}

bool Texture::IsAvailableOnDisk() const
{
    return IsPersistent() && GetPersistentObjectManager()->IsObjectAvailableOnDisk(GetInstanceID());
}

bool Texture::ReloadFromDiskIfNoData(const void* data, bool readable)
{
    if (data != nullptr || readable)
        return false;
    // Run-time changes of the sampling settings survive the reload.
    const GLTextureSettings settings = m_TextureSettings;
    if (IsPersistent())
        GetPersistentObjectManager()->ReloadFromDisk(*this);
    m_TextureSettings = settings;
    ApplySettings();
    return true;
}
