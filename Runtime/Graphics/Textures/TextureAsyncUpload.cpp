#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
std::atomic<AsyncUploadManager*> s_AsyncUploadManager{nullptr};
std::atomic<int> s_AsyncUploadBufferSize{4};

std::uint32_t PackBits(std::uint32_t value, int width, int shift)
{
    return (value & ((1u << width) - 1u)) << shift;
}
} // namespace

void SetAsyncUploadManager(AsyncUploadManager* manager)
{
    s_AsyncUploadManager.store(manager, std::memory_order_release);
}

AsyncUploadManager* GetAsyncUploadManager()
{
    return s_AsyncUploadManager.load(std::memory_order_acquire);
}

void SetAsyncUploadBufferSize(int megabytes)
{
    s_AsyncUploadBufferSize.store(megabytes, std::memory_order_relaxed);
}

int GetAsyncUploadBufferSize()
{
    return s_AsyncUploadBufferSize.load(std::memory_order_relaxed);
}

void Texture::ScheduleAsyncUpload(int uploadFlags, int mipValue)
{
    AsyncUploadManager* manager = GetAsyncUploadManager();
    if (m_StreamData.path.empty() || manager == nullptr)
        return;
    AsyncUploadRequest* command = manager->AcquireCommand();
    if (command == nullptr)
        return;
    const GLTextureSettings& s = m_TextureSettings;
    command->textureID = m_TexID;
    command->name = GetName();
    command->sourceTarget = AsyncUploadTarget();
    command->resampleTarget = AsyncUploadTarget();
    command->readBuffers[0] = command->readBuffers[1] = nullptr;
    command->readSize = 0;
    command->imageSize = 0;
    command->imageCount = 1;
    command->cubemapCount = 0;
    command->sliceCount = 0;
    command->dataWidth = GetDataWidth();
    command->dataHeight = GetDataHeight();
    command->uploadFlags = static_cast<std::uint32_t>(uploadFlags);
    command->mipBias = s.m_MipBias;
    command->settings = (command->settings & 0x80000000u) | PackBits(CountMipmaps(), 8, 0) |
                        PackBits(s.m_Aniso, 6, 8) | PackBits(GetDimension(), 4, 14) |
                        PackBits(m_LightmapFormat, 4, 18) | PackBits(s.m_FilterMode, 3, 22) |
                        PackBits(s.m_WrapU, 2, 25) | PackBits(s.m_WrapV, 2, 27) | PackBits(s.m_WrapW, 2, 29);
    command->flags = static_cast<std::uint8_t>((command->flags & ~kAsyncUploadColorSpaceMask) |
                                               (GetColorSpaceForDevice() & kAsyncUploadColorSpaceMask));
    command->mipValue = mipValue;
    command->texture = this;
    command->status = 0;
    FillAsyncUploadCommand(*command, mipValue);
    const std::uint32_t generation = manager->QueueCommand(command);
    m_AsyncUpload = command;
    m_AsyncUploadGeneration = generation;
}

bool Texture::ReloadToGfxDevice()
{
    if (m_StreamData.path.empty())
        return false;
    RegisterTextureID(m_TexID, this);
    AsyncUploadManager* manager = GetAsyncUploadManager();
    if (m_AsyncUpload == nullptr || manager == nullptr)
    {
        ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.",
                          GetInstanceID());
        return true;
    }
    if (!manager->IsCommandComplete(m_AsyncUpload, m_AsyncUploadGeneration))
        manager->WaitForCommand(m_AsyncUpload, m_AsyncUploadGeneration, GetAsyncUploadBufferSize());
    m_AsyncUpload = nullptr;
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
