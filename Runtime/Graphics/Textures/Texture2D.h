#pragma once
// Texture2D (ClassID 28): a two-dimensional texture owning the CPU copy of its pixels in a shared
// SharedTextureData block (one or more images, each with its mip chain). InitTexture sizes a new
// texture; the stored form carries the pixels as "image data" or points at a resource file.
// Pixel reads (GetPixel, GetPixels32) work on the CPU copy only. There is no device upload yet: the
// device size is the data size rounded to the format's block granularity. Main thread only.

#include <cstdint>

#include "Runtime/Graphics/Textures/SharedTextureData.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Math/Color.h"

// Creation flags of InitTexture.
enum : std::int32_t
{
    kTextureCreateMipmaps = 0x1,
    kTextureCreateNoFill = 0x4,
    kTextureCreateKeepDeviceTexture = 0x8,
    kTextureCreateNoData = 0x10,
};

// The device size of one side: rounded up to the format's granularity. Every device supports sizes
// that are not powers of two until a graphics device says otherwise.
int GetGLTextureSize(int size, bool hasMips, TextureFormat format);

class Texture2D : public Texture
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Texture2D, Texture, 28)

    explicit Texture2D(MemLabelIdentifier label);
    ~Texture2D() override;

    void Reset() override;

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return m_TextureDimension; }
    bool IsReadable() const override { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    int GetGLWidth() const { return m_GLWidth; }
    int GetGLHeight() const { return m_GLHeight; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    // The full chain length of the data size when the texture has mips, else 1.
    int CountMipmaps() const;

    // Sizes the texture and gives it a new pixel block (none with kTextureCreateNoData). Mip count
    // -1 lets the texture choose. False, with an error for bad sizes and formats, leaving the
    // texture unchanged.
    bool InitTexture(int width, int height, TextureFormat format, std::int32_t flags = 0, int imageCount = 1,
                     int mipCount = -1);

    // The pixel block; null when the texture keeps no CPU pixels.
    SharedTextureData* GetImageData() { return m_ImageData; }
    const SharedTextureData* GetImageData() const { return m_ImageData; }
    // The pixel block made private first (copy on write); null without one.
    SharedTextureData* GetWritableImageData();

    // True when there are pixels of a non-degenerate size to read; reports once per texture why not.
    bool CheckPixelAccess() const;
    // The colour at (x, y) of level 0 of image, wrapped by the wrap modes; white on failure.
    ColorRGBAf GetPixel(int image, int x, int y) const;
    // Level `level` of image 0 as RGBA32 rows; false when it cannot be read or count is too small.
    bool GetPixels32(int level, ColorRGBA32* colors, int count) const;

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    template <class TransferFunction>
    void TransferRead(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferWrite(TransferFunction& transfer);
    // Replaces the pixel block after a read; false (block dropped) for sizes that cannot be held.
    bool RebuildAfterRead(int width, int height, int imageSize, TextureFormat format, int mipCount,
                          int imageCount, bool allocatePixels);
    void SetImageData(SharedTextureData* data);
    MemLabelIdentifier GetImageDataLabel() const;

    std::int32_t m_TextureDimension = 0;
    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    TextureFormat m_TextureFormat = kTexFormatNone;
    std::int32_t m_CompleteImageSize = 0;
    std::int32_t m_ImageCount = 0;
    std::int32_t m_GLWidth = 0;
    std::int32_t m_GLHeight = 0;
    std::int32_t m_CreationFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_IsReadable = true;
    SharedTextureData* m_ImageData = nullptr;
};

// Meta flags of the stored size fields.
constexpr TransferMetaFlags kTextureSizeMetaFlags = 0x10;
constexpr TransferMetaFlags kTextureFormatMetaFlags = 0x1;

// Attaches the factory (alignment 16, the requested label) to the record of ClassID 28.
bool RegisterTexture2DFactory();
