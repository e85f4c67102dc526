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
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Math/Color.h"

class Texture2DArray : public Texture
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Texture2DArray, Texture, 187)

    explicit Texture2DArray(MemLabelIdentifier label);
    ~Texture2DArray() override;

    void Reset() override;
    void CleanupBeforeDelete() override;
    // Uploads the pixels unless they come from a resource file; nothing for modes 0 and 4 without
    // pixels.
    void AwakeFromLoad(int awakeMode) override;
    // Queues the asynchronous upload of streamed pixels.
    void AwakeFromLoadThreaded() override;
    std::uint64_t GetRuntimeMemorySize() const override { return m_DataSize; }

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return kTexDim2DArray; }
    int GetSliceCount() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    bool IsReadable() const override { return m_IsReadable; }
    bool IsUploaded() const { return m_Uploaded; }
    bool CanUploadMipLimited() const override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    void FillAsyncUploadCommand(AsyncUploadRequest& command, int mipValue) override;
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
    // After a script's Apply with makeNoLongerReadable: scripts may no longer touch the pixels and
    // the device texture is neither unloaded (unless forced) nor uploaded again.
    void MakeNoLongerReadable();
    void UploadToDevice();

    const std::uint8_t* GetPixelData() const { return m_Data; }
    std::uint64_t GetDataSize() const { return m_DataSize; }
    std::uint64_t GetSliceSize() const { return m_SliceSize; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    template <class TransferFunction>
    void TransferRead(TransferFunction& transfer);
    void DeleteDeviceTexture();
    // The pixels hold every element with the chain the sizes describe.
    bool HoldsAllElements() const;
    bool CanUpload() const;
    bool CheckPixelCall(const void* colors, int count, int element, int mip) const;
    std::uint8_t* LevelAddress(int element, int mip) const;

    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    std::int32_t m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    std::uint8_t* m_Data = nullptr;
    std::uint64_t m_DataSize = 0;
    std::uint64_t m_SliceSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_KeepOnDevice = false;
};

// Attaches the factory to the record of ClassID 187.
bool RegisterTexture2DArrayFactory();
