#include "Runtime/Graphics/Textures/CubemapUpload.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Textures/Decrunch.h"
#include "Runtime/Graphics/Textures/TextureUpload.h"

bool UploadCubemapImageData(TextureID texture, const std::uint8_t* data, std::uint64_t dataSize,
                            std::uint64_t faceSize, int width, int height, int mipCount, TextureFormat format,
                            std::uint32_t uploadFlags, int colorSpace, GfxDevice& device)
{
    std::uint8_t* unpacked = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        unpacked = DecrunchTexture(data, dataSize, format, mipCount, width, height, 6, kMemTempAlloc);
        if (unpacked == nullptr)
            return false;
        data = unpacked;
        faceSize = dataSize / 6;
        uploadFlags &= ~1u;
    }
    device.UploadTextureCube(texture, data, static_cast<std::size_t>(dataSize), static_cast<std::size_t>(faceSize),
                             width, GetDeviceTextureFormat(format, colorSpace), mipCount, uploadFlags);
    if (unpacked != nullptr)
        FreeWithLabel(unpacked, kMemTempAlloc);
    return true;
}
