#include "Runtime/Graphics/Textures/TextureUpload.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Textures/Decrunch.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// What a texture too large for the device shows instead: one texel of ARGB32.
constexpr std::uint8_t kOversizeTexel[4] = {0xFF, 0x80, 0x80, 0xFF};

// Steps past one level; false when the level does not lie within the data.
bool SkipLevel(const std::uint8_t*& data, std::uint64_t& remaining, int& width, int& height, TextureFormat format)
{
    const std::uint64_t levelSize = CalculateImageSize(width, height, format);
    if (levelSize > remaining)
        return false;
    data += levelSize;
    remaining -= levelSize;
    width = std::max(1, width / 2);
    height = std::max(1, height / 2);
    return true;
}

void FreeUnpacked(std::uint8_t* buffer)
{
    if (buffer != nullptr)
        FreeWithLabel(buffer, kMemTempAlloc);
}
} // namespace

int GetDeviceTextureFormat(TextureFormat format, int colorSpace)
{
    return GetTextureGraphicsFormat(format, colorSpace == 1);
}

bool UploadTexture2DData(const TextureUploadData& request)
{
    const std::uint8_t* data = request.data;
    std::uint64_t dataSize = request.dataSize;
    TextureFormat format = request.format;
    std::uint32_t uploadFlags = request.uploadFlags;
    int width = request.width;
    int height = request.height;
    const int mipCount = std::max(1, request.mipCount);
    std::uint8_t* unpacked = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        if (data == nullptr)
            return false;
        unpacked = DecrunchTexture(data, dataSize, format, mipCount, width, height, 1, kMemTempAlloc);
        if (unpacked == nullptr)
        {
            ErrorString(FormatString("Failed to decompress Crunch texture data (size %dx%d format %d mips %d)", width,
                                     height, request.format, request.mipCount)
                            .c_str());
            return false;
        }
        data = unpacked;
        uploadFlags &= ~1u;
    }
    if (request.device == nullptr)
    {
        FreeUnpacked(unpacked);
        return false;
    }

    const int maxSkip = mipCount - 1;
    int skip = std::clamp(request.mipsToSkip, 0, maxSkip);
    while (skip > 0 && ((width >> skip) <= 7 || (height >> skip) <= 7))
        --skip;
    // The walk stops at data that does not hold the levels it claims: nothing is handed over then.
    std::uint64_t remaining = dataSize;
    bool levelsFit = data != nullptr || dataSize == 0;
    int skipped = 0;
    for (; levelsFit && skipped < skip; ++skipped)
        levelsFit = SkipLevel(data, remaining, width, height, format);
    const int maxSize = GetGraphicsCaps()->textureSizeLimit;
    while (levelsFit && skipped < maxSkip && (width > maxSize || height > maxSize))
    {
        levelsFit = SkipLevel(data, remaining, width, height, format);
        ++skipped;
    }
    if (levelsFit && CalculateMipChainSize(width, height, format, mipCount - skipped) > remaining)
        levelsFit = false;
    if (!levelsFit)
    {
        ErrorString(FormatString("Texture data of %llu bytes does not hold the %d mip levels of %dx%d format %d",
                                 static_cast<unsigned long long>(dataSize), mipCount, request.width, request.height,
                                 request.format)
                        .c_str());
        FreeUnpacked(unpacked);
        return false;
    }

    int uploadMips = mipCount - skipped;
    if (width > maxSize || height > maxSize)
    {
        data = kOversizeTexel;
        remaining = sizeof(kOversizeTexel);
        width = height = 1;
        format = kTexFormatARGB32;
        uploadMips = 1;
    }
    const int deviceFormat = GetDeviceTextureFormat(format, request.colorSpace);
    request.device->UploadTexture2D(request.textureID, kTexDim2D, data, static_cast<std::size_t>(remaining), width,
                                    height, deviceFormat, uploadMips, uploadFlags, request.usage);
    FreeUnpacked(unpacked);
    return true;
}
