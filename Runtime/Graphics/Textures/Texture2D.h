#pragma once
// Texture2D (ClassID 28): a two-dimensional texture owning the CPU copy of its pixels in a shared
// SharedTextureData block (one or more images, each with its mip chain). InitTexture sizes a new
// texture; the stored form carries the pixels as "image data" or points at a resource file.
// Pixel reads (GetPixel, GetPixels32) work on the CPU copy only.
//
// The device size is the data size rounded to the format's block granularity and, where the
// device cannot sample other sizes, to powers of two. Up to two device textures: the main one
// under the texture id, and a second one of padded data used when the data had to be padded for
// the device (the main one then holds the data resampled to the device size). Textures whose
// pixels are streamed from a resource file are uploaded by the asynchronous upload instead. Main
// thread only (the asynchronous upload is scheduled on the loading thread).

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

// The device size of one side: rounded up to the format's granularity, then to the next power of
// two unless the device's non-power-of-two support covers the texture.
int GetGLTextureSize(int size, bool hasMips, TextureFormat format);
// Full non-power-of-two support for textures with mips; any support for those without.
bool IsNonPowerOfTwoAllowed(bool hasMips);

struct AsyncUploadRequest;

class Texture2D : public Texture
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Texture2D, Texture, 28)

    explicit Texture2D(MemLabelIdentifier label);
    ~Texture2D() override;

    void Reset() override;
    // Deletes the device textures and gives the second texture id back before the base clean-up.
    void CleanupBeforeDelete() override;
    // Uploads the pixels (or waits for their asynchronous upload); nothing with mode bit 0x20.
    void AwakeFromLoad(int awakeMode) override;
    // Queues the asynchronous upload of streamed pixels.
    void AwakeFromLoadThreaded() override;
    std::uint64_t GetRuntimeMemorySize() const override { return sizeof(Texture2D); }

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return m_TextureDimension; }
    bool IsReadable() const override { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    // Its images (six for a cube), at least 1.
    int GetSliceCount() const override { return m_ImageCount > 1 ? m_ImageCount : 1; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    // The full chain length of the data size when the texture has mips, else 1.
    int CountMipmaps() const override;
    // The second texture id while the padded texture is the one in use, else the main id.
    TextureID GetTextureID() const override;
    TextureID GetMainTextureID() const { return m_TexID; }
    TextureID GetSecondTextureID() const { return m_SecondTexID; }
    bool IsUploaded() const { return m_Uploaded; }
    bool UsesSecondTexture() const { return m_UsesSecondTexture; }
    // 1 over the data size while the padded texture is in use, else the stored texel size.
    Vector2f GetTexelSize() const override;
    bool SupportsNonPowerOfTwo() const override;
    bool CanUploadMipLimited() const override;
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ReloadToGfxDevice() override;
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int fillArgument) override;
    bool ExtractImage(const ImageReference& destination, int blitMode, bool pickMipBySize, int image) const override;

    // Uploads the CPU data: padded or resampled first when the device needs it. "No texture data
    // available to upload" without a block; nothing for a block of no size. A non-readable texture
    // gives its CPU pixels up afterwards.
    virtual void UploadImageData();
    // The images one upload hands to the device: the main texture's and the second texture's
    // blocks, each with a reference the caller gives back. Null outputs when memory ran out.
    void PrepareUploadImages(SharedTextureData*& uploadData, SharedTextureData*& secondData);
    // A new block of the device size in format with the texture's image count, filled with 0xCD.
    SharedTextureData* CreateDeviceSizedData(TextureFormat format) const;
    // Marks the CPU pixels as given up by a script: the texture can no longer be uploaded again.
    void SetDataDiscarded(bool discarded) { m_DataDiscarded = discarded; }

    // Sizes the texture and gives it a new pixel block (none with kTextureCreateNoData). Mip count
    // -1 lets the texture choose. False, with an error for bad sizes and formats or a float or half
    // format the device cannot sample, leaving the texture unchanged. A native texture handle
    // (non-zero) is registered under the main id and the texture keeps no CPU data.
    virtual bool InitTexture(int width, int height, TextureFormat format, std::int32_t flags = 0,
                             int imageCount = 1, int mipCount = -1, std::intptr_t nativeTexture = 0);

    // The pixel block; null when the texture keeps no CPU pixels.
    SharedTextureData* GetImageData() { return m_ImageData; }
    const SharedTextureData* GetImageData() const { return m_ImageData; }
    // The pixel block made private first (copy on write); null without one.
    SharedTextureData* GetWritableImageData();

    // True when there are pixels of a non-degenerate size to read; reports once per texture why not.
    bool CheckPixelAccess() const;
    // The colour at (x, y) of level 0 of image, wrapped by the wrap modes; white on failure.
    ColorRGBAf GetPixel(int image, int x, int y) const;
    // Bilinear at (u x width, v x height) of level 0 of image, wrapped; white on failure.
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    // A width x height rectangle at (x, y) of level `level` of image `image`, row by row; false
    // (logged, colors untouched) for rectangles outside the level and formats without a reader.
    bool GetPixels(int x, int y, int width, int height, int level, ColorRGBAf* colors, int image = 0) const;
    // Level 0 of image at (x, y), wrapped, from a float colour.
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    // A width x height rectangle of level `level` of image `image` from colorCount colours, row by row.
    bool SetPixels(int x, int y, int width, int height, const ColorRGBAf* colors, int colorCount, int level,
                   int image = 0);
    // Level `level` of image 0 as RGBA32 rows; false when it cannot be read or count is too small.
    bool GetPixels32(int level, ColorRGBA32* colors, int count) const;
    // Level `level` of image 0 from RGBA32 rows of the level's width, converted to the format; the
    // count must be the level's pixel count. Block-compressed levels are left alone.
    void SetPixels32(int level, const ColorRGBA32* colors, int count);
    // A block of width x height RGBA32 colours at (x, y) of level `level` of image 0; the block must
    // lie inside the level.
    void SetPixels32Block(int x, int y, int width, int height, const ColorRGBA32* colors, int level);
    // Reads the device's current target at (sourceX, sourceY) into level 0 of image `image` at
    // (destinationX, destinationY), clipped to the texture; flipped upside down when asked, mips
    // rebuilt when asked and the texture has them. Nothing is uploaded.
    void ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destinationX,
                    int destinationY, bool flip, bool rebuildMipmaps);
    // Replaces image 0 with the first image-size bytes; false without a block or with fewer bytes.
    bool LoadRawTextureData(const void* bytes, std::size_t byteCount);

    // Rebuilds the mips of an uncompressed texture when asked, then uploads; makeNoLongerReadable
    // gives the CPU pixels up after the upload.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // Regenerates every image's stored levels from level 0, each a filtered halving of the one
    // before; nothing without mips, an error for block-compressed formats.
    virtual void RebuildMipmaps();
    // Re-creates the texture at a new size and format (pixels not kept); false for a non-readable
    // texture or a block-compressed format.
    bool Resize(int width, int height, TextureFormat format, std::int32_t flags);
    // Turns an uncompressed readable texture into DXT1, or DXT5 when its format has alpha, with
    // every level of its chain, and uploads it. Nothing when the device lacks DXT5.
    void Compress(bool highQuality);

    MOXEL_DECLARE_OBJECT_SERIALIZE();

protected:
    // Deletes the device textures (and forgets a registered native texture).
    void Unload();

private:
    template <class TransferFunction>
    void TransferRead(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferWrite(TransferFunction& transfer);
    // Replaces the pixel block after a read; false (block dropped) for sizes that cannot be held.
    bool RebuildAfterRead(int width, int height, int imageSize, TextureFormat format, int mipCount,
                          int imageCount, bool allocatePixels);
    MemLabelIdentifier GetImageDataLabel() const;
    void ApplySettingsForUpload(TextureID id, const SharedTextureData& uploaded);
    // CheckPixelAccess and an image index in range ("<call> called on an undefined image").
    bool CheckPixelImage(int image, const char* call) const;
    // GetPixels32 of a block-compressed (or crunched) level, decoded on the CPU.
    bool GetCompressedPixels32(int level, ColorRGBA32* colors, int count) const;

protected:
    // The format of the data, else the stored one with none read as ARGB32.
    TextureFormat GetEffectiveFormat() const;
    void SetImageData(SharedTextureData* data);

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
    bool m_Uploaded = false;
    bool m_UsesSecondTexture = false;
    bool m_IsReadable = true;
    bool m_DataDiscarded = false;
    TextureID m_SecondTexID = 0;
    SharedTextureData* m_ImageData = nullptr;
};

// Meta flags of the stored size fields.
constexpr TransferMetaFlags kTextureSizeMetaFlags = 0x10;
constexpr TransferMetaFlags kTextureFormatMetaFlags = 0x1;

// Attaches the factory (alignment 16, the requested label) to the record of ClassID 28.
bool RegisterTexture2DFactory();
