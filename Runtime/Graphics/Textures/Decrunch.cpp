#include "Runtime/Graphics/Textures/Decrunch.h"

#include <algorithm>
#include <climits>

#include "Kits/Crunch/Crunch.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Textures/SharedTextureData.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
TextureFormat MapCrunchFormat(std::uint32_t crunchFormat, TextureFormat format)
{
    switch (crunchFormat)
    {
    case crunch::kFormatDXT1:
        return 10;
    case crunch::kFormatDXT3:
        return 11;
    case crunch::kFormatDXT5:
        return 12;
    default:
        return format;
    }
}

// The pitch of a level's rows of blocks; 0 lets the decoder choose.
std::uint32_t CrunchRowPitch(std::uint32_t crunchFormat, int levelWidth)
{
    const std::uint32_t blocks = static_cast<std::uint32_t>((levelWidth + 3) / 4);
    if (crunchFormat == crunch::kFormatDXT1 || crunchFormat == crunch::kFormatDXT5A ||
        crunchFormat == crunch::kFormatETC1)
        return blocks * 8;
    if (crunchFormat >= crunch::kFormatDXT3 && crunchFormat <= crunch::kFormatDXNYX)
        return blocks * 16;
    return 0;
}

// What the file says must cover what will be unpacked into the caller's layout.
bool InfoMatches(const crunch::TextureInfo& info, int mipCount, int width, int height, int imageCount)
{
    return info.width == static_cast<std::uint32_t>(width) && info.height == static_cast<std::uint32_t>(height) &&
           info.levels >= static_cast<std::uint32_t>(mipCount) && info.faces == static_cast<std::uint32_t>(imageCount);
}

void EndIfAny(crunch::UnpackContext context)
{
    if (context != nullptr)
        crunch::UnpackEnd(context);
}
} // namespace

std::uint8_t* DecrunchTexture(const std::uint8_t* data, std::uint64_t& size, TextureFormat& format, int mipCount,
                              int width, int height, int imageCount, MemLabelIdentifier label)
{
    const std::uint32_t dataSize = size <= UINT32_MAX ? static_cast<std::uint32_t>(size) : 0;
    crunch::UnpackContext context = crunch::UnpackBegin(data, dataSize);
    crunch::TextureInfo info{};
    info.structSize = sizeof(info);
    if (!crunch::GetTextureInfo(data, dataSize, &info))
    {
        ErrorString("Failed getting crunch texture info.");
        EndIfAny(context);
        return nullptr;
    }
    const bool shapeValid = width > 0 && height > 0 && imageCount > 0 && mipCount >= 0 &&
                            mipCount <= static_cast<int>(crunch::kMaxLevels) &&
                            InfoMatches(info, mipCount, width, height, imageCount);
    const TextureFormat mapped = MapCrunchFormat(info.format, format);
    const std::uint64_t chainSize =
        shapeValid ? CalculateMipChainSize(width, height, mapped, CalculateMipMapCount3D(width, height, 1)) : 0;
    const std::uint64_t total = chainSize * static_cast<std::uint64_t>(imageCount);
    if (!shapeValid || chainSize == 0 || total > UINT32_MAX)
    {
        ErrorString("Failed unpacking crunch mip level.");
        EndIfAny(context);
        return nullptr;
    }
    auto* buffer = static_cast<std::uint8_t*>(AllocateWithLabel(total, 16, label, kAllocNullOnFailure, "", __LINE__));
    if (buffer == nullptr)
    {
        EndIfAny(context);
        return nullptr;
    }

    void* destinations[crunch::kMaxLevels] = {};
    void** images = imageCount <= static_cast<int>(crunch::kMaxLevels)
                        ? destinations
                        : static_cast<void**>(AllocateWithLabel(sizeof(void*) * imageCount, 16, kMemTempAlloc,
                                                                kAllocNullOnFailure, "", __LINE__));
    bool unpacked = images != nullptr;
    std::uint64_t levelOffset = 0;
    int levelWidth = width;
    int levelHeight = height;
    for (int level = 0; unpacked && level < mipCount; ++level)
    {
        for (int i = 0; i < imageCount; ++i)
            images[i] = buffer + chainSize * static_cast<std::uint64_t>(i) + levelOffset;
        const std::uint64_t levelSize = CalculateImageSize(levelWidth, levelHeight, mapped);
        unpacked = crunch::UnpackLevel(context, images, static_cast<std::uint32_t>(levelSize),
                                       CrunchRowPitch(info.format, levelWidth), static_cast<std::uint32_t>(level));
        levelOffset += levelSize;
        levelWidth = std::max(1, levelWidth / 2);
        levelHeight = std::max(1, levelHeight / 2);
    }
    if (images != destinations && images != nullptr)
        FreeWithLabel(images, kMemTempAlloc);
    if (!unpacked)
    {
        FreeWithLabel(buffer, label);
        ErrorString("Failed unpacking crunch mip level.");
        EndIfAny(context);
        return nullptr;
    }
    if (!crunch::UnpackEnd(context))
    {
        FreeWithLabel(buffer, label);
        ErrorString("Failed crunch end.");
        return nullptr;
    }
    size = total;
    format = mapped;
    return buffer;
}

bool SharedTextureData::Decrunch(const SharedTextureData& source)
{
    m_Width = source.m_Width;
    m_Height = source.m_Height;
    m_Format = source.m_Format;
    m_MipCount = source.m_MipCount;
    m_ImageCount = source.m_ImageCount;
    std::uint64_t size = source.m_ImageSize;
    TextureFormat format = source.m_Format;
    std::uint8_t* buffer =
        source.m_Data != nullptr && IsCrunchedTextureFormat(source.m_Format)
            ? DecrunchTexture(source.m_Data, size, format, m_MipCount, m_Width, m_Height, m_ImageCount, m_Label)
            : nullptr;
    if (buffer == nullptr)
    {
        ErrorString("Decrunching failed.");
        return false;
    }
    if (m_Data != nullptr && m_OwnsData)
        FreeWithLabel(m_Data, m_Label);
    m_Data = buffer;
    m_OwnsData = true;
    m_AllocatedSize = size;
    m_Format = format;
    m_ImageSize = m_ImageCount > 0 ? size / static_cast<std::uint64_t>(m_ImageCount) : 0;
    return true;
}
