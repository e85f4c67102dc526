#pragma once
// Texture3D (ClassID 117): a volume of width x height x depth pixels of one uncompressed format
// with an optional mip chain, kept in one CPU block and uploaded as one device texture of
// dimension 3. Level m follows the levels before it and holds d_m layers of h_m rows of w_m
// pixels, so a level is also a 2-D image of w_m x (h_m x d_m) pixels. Scripts size it with
// AllocateStorage, read and write whole levels and push changes with Apply; a volume that is not
// readable gives up its CPU copy after each upload. Main thread only (the asynchronous upload is
// scheduled on the loading thread).

#include <cstdint>

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Textures/PixelBlockTexture.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Math/Color.h"

class Texture3D : public PixelBlockTexture
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Texture3D, PixelBlockTexture, 117)

    explicit Texture3D(MemLabelIdentifier label);
    ~Texture3D() override;

    void Reset() override;

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return kTexDim3D; }
    int GetSliceCount() const override { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int fillArgument) override;
    // The first layer of level 0 blitted into destination; false without pixels.
    bool ExtractImage(const ImageReference& destination, int blitMode, bool pickMipBySize,
                      int image) const override;

    // Sizes the volume (each side 0-2048, powers of two unless the device takes others) and fills
    // its pixels with 0xCD bytes. False, with an error, for a bad or compressed format, sides out of
    // range or more than 2 GB of pixels; the pixels are then as they were.
    bool AllocateStorage(int width, int height, int depth, TextureFormat format, bool mipmaps);
    // Frees the pixels and deletes the device texture.
    void ReleaseStorage();

    // Pixels of one whole level (w x h x d colours). Each does nothing for a null array or a count
    // of 0 and reports a volume without pixels and a level outside it.
    // At least w x h x d colours.
    void SetPixels(int colorCount, const ColorRGBAf* colors, int mip);
    // Exactly w x h x d colours.
    void SetPixels32(int colorCount, const ColorRGBA32* colors, int mip);
    // The buffer must hold at least w x h x d colours.
    bool GetPixels(int bufferCount, ColorRGBAf* colors, int mip) const;
    bool GetPixels32(int bufferCount, ColorRGBA32* colors, int mip) const;

    // Rebuilds the mips when asked, then uploads.
    void Apply(bool updateMipmaps);
    void RebuildMipMaps();
    // Uploads the CPU copy (nothing without one), then frees it when the volume is not readable.
    void UploadToDevice();


    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    template <class TransferFunction>
    void TransferRead(TransferFunction& transfer);
    bool HoldsAllLevels() const;
    bool CanUpload() const override;
    void UploadPixels() override;
    // The checks shared by the pixel calls; false (reported) when they fail.
    bool ValidateMip(const void* colors, int count, int mip) const;
    std::uint8_t* LevelAddress(int mip) const;
    // Level mip as a 2-D image of w x (h x d) pixels (its sizes only, for formats a view cannot
    // address).
    ImageReference LevelView(int mip) const;

    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    std::int32_t m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
};

// Bytes of levels 0 to levelCount - 1 of a width x height x depth volume of an uncompressed format.
std::uint64_t CalculateVolumeChainSize(int width, int height, int depth, TextureFormat format, int levelCount);

// Attaches the factory to the record of ClassID 117.
bool RegisterTexture3DFactory();
