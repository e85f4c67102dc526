#include "Runtime/Video/Movie/BaseVideoTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ModuleClassRegistration.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Graphics/Textures/TextureUpload.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Video/Movie/YUYVConversion.h"

TypeInfo BaseVideoTexture::s_TypeInfo;

namespace
{
// The live video textures in creation order; the list itself lives as long as any texture does.
dynamic_array<BaseVideoTexture*>& VideoTextures()
{
    static dynamic_array<BaseVideoTexture*> s_Textures(kMemVideo);
    return s_Textures;
}

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// The largest side a frame buffer takes (twice an 8K frame's width): a size from a driver or a script
// beyond it is refused rather than allocated.
constexpr int kMaxVideoSide = 16384;
} // namespace

void BaseVideoTexture::RegisterClass()
{
    RegisterModuleObjectClass<BaseVideoTexture>(&s_TypeInfo, "BaseVideoTexture", 237);
}

BaseVideoTexture::BaseVideoTexture(MemLabelIdentifier label) : Texture(label)
{
    VideoTextures().push_back(this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    ReleaseVideoMemory();
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    textures.erase(std::remove(textures.begin(), textures.end(), this), textures.end());
}

void BaseVideoTexture::CleanupBeforeDelete()
{
    UnloadFromGfxDevice(true);
    Super::CleanupBeforeDelete();
}

std::size_t BaseVideoTexture::GetImageBufferSize() const
{
    return m_ImageBuffer == nullptr ? 0 : static_cast<std::size_t>(m_DataWidth) * m_DataHeight * 4;
}

void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    ReleaseVideoMemory();
    if (width < 1 || height < 1 || width > kMaxVideoSide || height > kMaxVideoSide)
    {
        ErrorStringObject(FormatString("Video texture size %d x %d is not usable.", width, height).c_str(),
                          GetInstanceID());
        m_DataWidth = m_DataHeight = 0;
        return;
    }
    m_DataWidth = width;
    m_DataHeight = height;
    if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) && GetGraphicsCaps()->nonPowerOfTwoTextures == 0)
        WarningString("Warning! Video texture requires non-power-of-two-textures support in hardware.");
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    m_ImageBuffer = static_cast<std::uint8_t*>(MOXEL_MALLOC(kMemVideo, pixels * 4));
    // ARGB32 opaque black: alpha first.
    for (std::size_t i = 0; i < pixels; ++i)
    {
        static constexpr std::uint8_t kOpaqueBlack[4] = {255, 0, 0, 0};
        std::memcpy(m_ImageBuffer + i * 4, kOpaqueBlack, 4);
    }
    m_TexelSize = Vector2f(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    UploadTextureData();
    m_DidUpdateThisFrame = false;
    ApplySettings();
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_ImageBuffer != nullptr)
        MOXEL_FREE(kMemVideo, m_ImageBuffer);
    m_ImageBuffer = nullptr;
}

void BaseVideoTexture::UploadTextureData()
{
    if (m_ImageBuffer == nullptr)
        return;
    if (GfxDevice* device = GetRealGfxDevice())
    {
        device->UploadTexture2D(m_TexID, kTexDim2D, m_ImageBuffer, GetImageBufferSize(), m_DataWidth, m_DataHeight,
                                GetDeviceTextureFormat(kTexFormatARGB32, 0), 1, 0, 0);
        RegisterTextureID(m_TexID, this);
        m_Uploaded = true;
    }
    m_DidUpdateThisFrame = true;
}

void BaseVideoTexture::ConvertYUYVToImageBuffer(const std::uint8_t* frame)
{
    if (m_ImageBuffer != nullptr)
        ConvertYUYVToARGB32(frame, m_DataWidth, m_DataHeight, m_ImageBuffer);
}

void BaseVideoTexture::UnloadFromGfxDevice(bool /*forceUnloadAll*/)
{
    GfxDevice* device = GetRealGfxDevice();
    if (device != nullptr && m_Uploaded)
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void BaseVideoTexture::UploadToGfxDevice()
{
    UploadTextureData();
}

bool BaseVideoTexture::ExtractImage(const ImageReference& destination, int blitMode, bool /*pickMipBySize*/,
                                    int /*image*/) const
{
    if (m_ImageBuffer == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    const ImageReference frame(m_DataWidth, m_DataHeight, m_DataWidth * 4, kTexFormatARGB32, m_ImageBuffer);
    frame.BlitInto(destination, blitMode);
    return true;
}

void BaseVideoTexture::UpdateVideoTextures()
{
    // Walked by position over the live list, so a texture made or destroyed by a frame update is
    // never visited after it is gone.
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    for (BaseVideoTexture* texture : textures)
        texture->m_DidUpdateThisFrame = false;
    for (std::size_t i = 0; i < textures.size(); ++i)
    {
        if (textures[i]->m_IsPlaying)
            textures[i]->UpdateVideoFrame();
    }
}

void BaseVideoTexture::StopVideoTextures()
{
    // By position: a subclass's Stop may release another texture.
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    for (std::size_t i = 0; i < textures.size(); ++i)
    {
        BaseVideoTexture* texture = textures[i];
        texture->Stop();
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
}

void BaseVideoTexture::PauseVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    for (std::size_t i = 0; i < textures.size(); ++i)
        textures[i]->Pause();
}

std::size_t BaseVideoTexture::GetVideoTextureCount()
{
    return VideoTextures().size();
}
