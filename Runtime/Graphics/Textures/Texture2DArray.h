#pragma once
// Texture2DArray (ClassID 187): depth images (elements) of one size and format, each with the same
// mip chain, kept in one CPU block and uploaded as one device texture of dimension 5. Element e
// starts at e slice sizes into the block (a slice is one element's whole chain); inside an element
// the levels follow each other from level 0. Scripts size it with AllocateStorage, read and write
// whole levels of single elements and push changes with Apply; stored ones carry their pixels
// inline or in a resource file (uploaded by the asynchronous upload). Main thread only (the
// asynchronous upload is scheduled on the loading thread).

#include <cstdint>

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Textures/PixelBlockTexture.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Math/Color.h"

class Texture2DArray : public PixelBlockTexture
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Texture2DArray, PixelBlockTexture, 187)

    explicit Texture2DArray(MemLabelIdentifier label);
    ~Texture2DArray() override;

    void Reset() override;

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return kTexDim2DArray; }
    int GetSliceCount() const override { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int fillArgument) override;
    // Element 0, level 0, blitted into destination; false without pixels.
    bool ExtractImage(const ImageReference& destination, int blitMode, bool pickMipBySize,
                      int image) const override;

    // Sizes the texture and fills its pixels with 0xFF bytes. False, with an error, for a device
    // without 2-D arrays, a bad format, sizes or depth out of the device's range, or more than
    // 2 GB of pixels; the pixels are then as they were.
    bool AllocateStorage(int width, int height, int depth, TextureFormat format, bool mipmaps);
    // Frees the pixels and deletes the device texture.
    void ReleaseStorage();
    // True for an element and level inside the texture; reported otherwise.
    bool ValidateElementAndMip(int element, int mip) const;

    // Pixels of one whole level of one element (w x h, halved per level). Each does nothing for a
    // null array or a count of 0 and reports a texture without pixels and an element or level
    // outside the texture.
    // At least w x h colours; block-compressed formats are refused.
    void SetPixels(int colorCount, const ColorRGBAf* colors, int element, int mip);
    // Exactly w x h colours.
    void SetPixels32(int colorCount, const ColorRGBA32* colors, int element, int mip);
    // The buffer must hold at least w x h colours; DXT and BC levels are decoded.
    bool GetPixels(int bufferCount, ColorRGBAf* colors, int element, int mip) const;
    bool GetPixels32(int bufferCount, ColorRGBA32* colors, int element, int mip) const;

    // Rebuilds the mips when asked (uncompressed formats only), then uploads.
    void Apply(bool updateMipmaps);
    void RebuildMipMaps();
    void UploadToDevice();

    std::uint64_t GetSliceSize() const { return m_SliceSize; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    template <class TransferFunction>
    void TransferRead(TransferFunction& transfer);
    // The pixels hold every element with the chain the sizes describe.
    bool HoldsAllElements() const;
    bool CanUpload() const override;
    void UploadPixels() override;
    bool CheckPixelCall(const void* colors, int count, int element, int mip) const;
    std::uint8_t* LevelAddress(int element, int mip) const;

    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    std::int32_t m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    std::uint64_t m_SliceSize = 0;
};

// Attaches the factory to the record of ClassID 187.
bool RegisterTexture2DArrayFactory();
