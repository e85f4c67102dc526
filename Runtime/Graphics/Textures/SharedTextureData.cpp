#include "Runtime/Graphics/Textures/SharedTextureData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

SharedTextureData* SharedTextureData::Create(MemLabelIdentifier label, int width, int height,
                                             TextureFormat format, std::uint64_t imageSize, int imageCount,
                                             int mipCount, bool allocatePixels, bool fillPattern)
{
    if (width < 0 || height < 0 || imageCount < 0)
        return nullptr;
    const std::uint64_t count = static_cast<std::uint64_t>(imageCount);
    if (count != 0 && imageSize > UINT64_MAX / count)
        return nullptr;
    const std::uint64_t guard = static_cast<std::uint64_t>(TextureDataGuardBytes(format));
    const std::uint64_t dataSize = imageSize * count;
    if (dataSize > UINT64_MAX - guard)
        return nullptr;

    SharedTextureData* block = MOXEL_NEW(SharedTextureData, label);
    if (block == nullptr)
        return nullptr;
    block->m_Label = label;
    block->m_Width = width;
    block->m_Height = height;
    block->m_Format = format;
    block->m_ImageSize = imageSize;
    block->m_ImageCount = imageCount;
    block->m_MipCount = mipCount;
    if (allocatePixels)
    {
        const std::uint64_t allocated = dataSize + guard;
        block->m_Data = static_cast<std::uint8_t*>(
            AllocateWithLabel(allocated, 16, label, kAllocNullOnFailure, "", __LINE__));
        if (block->m_Data == nullptr && allocated != 0)
        {
            MOXEL_DELETE(block, label);
            return nullptr;
        }
        block->m_AllocatedSize = allocated;
        if (block->m_Data != nullptr)
        {
            if (fillPattern)
                std::memset(block->m_Data, 0xCD, dataSize);
            std::memset(block->m_Data + dataSize, 0, guard);
        }
    }
    return block;
}

SharedTextureData* SharedTextureData::CreateView(MemLabelIdentifier label, int width, int height,
                                                 TextureFormat format, std::uint64_t imageSize, int imageCount,
                                                 int mipCount, std::uint8_t* data)
{
    SharedTextureData* block = Create(label, width, height, format, imageSize, imageCount, mipCount, false, false);
    if (block == nullptr)
        return nullptr;
    block->m_Data = data;
    block->m_OwnsData = false;
    block->m_AllocatedSize = imageSize * static_cast<std::uint64_t>(imageCount);
    return block;
}

SharedTextureData::~SharedTextureData()
{
    if (m_Data != nullptr && m_OwnsData)
        FreeWithLabel(m_Data, m_Label);
}

void SharedTextureData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        MOXEL_DELETE(this, m_Label);
}

SharedTextureData* SharedTextureData::Clone() const
{
    SharedTextureData* copy = Create(m_Label, m_Width, m_Height, m_Format, m_ImageSize, m_ImageCount,
                                     m_MipCount, m_Data != nullptr, false);
    if (copy != nullptr && m_Data != nullptr && m_AllocatedSize != 0)
        std::memcpy(copy->m_Data, m_Data, m_AllocatedSize);
    return copy;
}

const std::uint8_t* SharedTextureData::GetLevelData(int image, int level) const
{
    if (m_Data == nullptr || image < 0 || image >= m_ImageCount || level < 0 || level >= m_MipCount)
        return nullptr;
    const std::uint64_t offset = m_ImageSize * static_cast<std::uint64_t>(image) +
                                 CalculateMipChainSize(m_Width, m_Height, m_Format, level);
    const std::uint64_t levelSize =
        CalculateImageSize(level < 31 ? std::max(1, m_Width >> level) : 1,
                           level < 31 ? std::max(1, m_Height >> level) : 1, m_Format);
    // A stored image size smaller than the chain it claims must not let reads leave the buffer.
    if (offset + levelSize > GetDataSize())
        return nullptr;
    return m_Data + offset;
}
