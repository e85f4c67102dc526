#pragma once
// The CPU pixels of a texture: one block of images lying one after another, each with its mip
// chain from level 0, followed by guard bytes (one pixel for uncompressed formats). Blocks are
// reference counted with atomic counts so that readers on other threads may hold them; the last
// Release frees the block under its own label. A block may carry its sizes without a pixel
// buffer (pixels streamed from a resource file and not read yet).

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"

// The level of a chain whose size is nearest above the destination: the difference of the
// exponents of the next powers of two, never negative.
int ChooseMipLevelForSize(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

class SharedTextureData
{
public:
    // Null when the block or its pixels could not be had. With allocatePixels false only the sizes
    // are kept; fill 0xCD fills new pixel memory, as textures made from scripts expect.
    static SharedTextureData* Create(MemLabelIdentifier label, int width, int height, TextureFormat format,
                                     std::uint64_t imageSize, int imageCount, int mipCount,
                                     bool allocatePixels, bool fillPattern);

    // A block over pixels it does not own (imageCount images of imageSize bytes at data, which
    // must outlive it); null when the sizes cannot be held.
    static SharedTextureData* CreateView(MemLabelIdentifier label, int width, int height, TextureFormat format,
                                         std::uint64_t imageSize, int imageCount, int mipCount, std::uint8_t* data);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    // A private copy of the block with one reference; null when memory could not be had.
    SharedTextureData* Clone() const;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    std::uint64_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    // Null without a pixel buffer.
    std::uint8_t* GetData() { return m_Data; }
    const std::uint8_t* GetData() const { return m_Data; }
    // Bytes of all images (guard bytes not counted); 0 without a pixel buffer.
    std::uint64_t GetDataSize() const { return m_Data != nullptr ? m_ImageSize * m_ImageCount : 0; }
    // Makes this fresh block the unpacked copy of a crunched source block (formats 28 and 29): its
    // sizes and counts, then the DXT blocks of every image as its pixels (image size = buffer size /
    // image count). False with "Decrunching failed." when the source cannot be unpacked.
    bool Decrunch(const SharedTextureData& source);
    // Pixels of level `level` of image `image`; null when out of range or without pixels.
    const std::uint8_t* GetLevelData(int image, int level) const;

    // The view of one level of one image; false for block-compressed formats or without pixels.
    bool GetImageReference(ImageReference& view, int image, int level) const;
    // Pixels of one image into destination: with pickMipBySize from the level nearest the
    // destination's size, else level 0; crunched and block-compressed data decoded on the CPU
    // first. Blit mode 0 copies without scaling and pads by repeating the last column and row,
    // converting the format; any other mode resamples to the destination's size (the formats must agree then). False
    // without pixels or for a format without a software decoder; the destination is untouched.
    bool ExtractImage(const ImageReference& destination, int blitMode, bool pickMipBySize, int image) const;
    // Fills level `level` of image `image` of destination (a block of another size) from this
    // block: compressed blocks padded with zero blocks when padCompressed and the destination is
    // block-compressed, else extracted (resampled when scale, padded otherwise).
    bool CopyImageTo(SharedTextureData& destination, int image, int level, bool padCompressed, bool scale) const;
    // The blocks (of this block's format, laid out as `layout`) of the level nearest dw x dh of
    // image `image` into destination (rows as many blocks as dw needs), the rest zero.
    void CopyCompressedPadded(std::uint8_t* destination, int dw, int dh, int image,
                              const TextureBlockLayout& layout) const;

    // Use Create and Release; public only for the labelled allocation helpers.
    SharedTextureData() = default;
    ~SharedTextureData();
    SharedTextureData(const SharedTextureData&) = delete;
    SharedTextureData& operator=(const SharedTextureData&) = delete;

private:
    bool ExtractLevel(const ImageReference& destination, int blitMode, bool pickMipBySize, int image) const;

    MemLabelIdentifier m_Label = kMemTexture;
    std::atomic<int> m_RefCount{1};
    std::uint8_t* m_Data = nullptr;
    bool m_OwnsData = true;
    std::uint64_t m_AllocatedSize = 0;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_Format = kTexFormatNone;
    std::uint64_t m_ImageSize = 0;
    int m_ImageCount = 0;
    int m_MipCount = 1;
};
