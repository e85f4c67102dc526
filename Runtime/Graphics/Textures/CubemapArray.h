#pragma once
// CubemapArray (ClassID 188): an array of cube maps of one face size and format, every face with
// its mip chain, kept in one CPU buffer and uploaded as one device texture of dimension 6. Face f
// of cube map e starts at (f + 6 e) face sizes into the buffer; inside a face the levels follow
// each other from level 0. Scripts create it with InitTexture, read and write single faces and
// levels, and push changes with Apply; stored ones carry their pixels inline or in a resource
// file (uploaded by the asynchronous upload). Main thread only (the asynchronous upload is
// scheduled on the loading thread).

#include <cstdint>

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Textures/PixelBlockTexture.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Math/Color.h"

class CubemapArray : public PixelBlockTexture
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(CubemapArray, PixelBlockTexture, 188)

    explicit CubemapArray(MemLabelIdentifier label);
    ~CubemapArray() override;

    void Reset() override;

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Width; }
    int GetDimension() const override { return kTexDimCubeArray; }
    int GetSliceCount() const override { return 6 * m_CubemapCount; }
    int GetCubemapCount() const { return m_CubemapCount; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int fillArgument) override;
    // Face 0 of cube map 0, level 0, blitted into destination; false without pixels.
    bool ExtractImage(const ImageReference& destination, int blitMode, bool pickMipBySize,
                      int image) const override;

    // Sizes the texture (width x width faces; height only has to be in range) and fills its pixels
    // with 0xFF bytes. False, with an error, for a device without cube arrays, a bad format, sizes
    // or count out of the device's range, or more than 2 GB of pixels; the texture is then unchanged.
    bool InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipmaps);

    // Pixels of one level of one face: the whole s x s level, s = max(1, width >> mip). Each does
    // nothing for a null array or a count of 0 and reports a texture without pixels and a face,
    // cube map or mip outside the texture.
    void SetPixels(int colorCount, const ColorRGBAf* colors, int face, int cubemap, int mip);
    // The count must be s x s.
    void SetPixels32(int colorCount, const ColorRGBA32* colors, int face, int cubemap, int mip);
    // The buffer must hold at least s x s colours.
    bool GetPixels(int bufferCount, ColorRGBAf* colors, int face, int cubemap, int mip) const;
    bool GetPixels32(int bufferCount, ColorRGBA32* colors, int face, int cubemap, int mip) const;

    // Rebuilds the mips when asked (uncompressed formats only), then uploads.
    void Apply(bool updateMipmaps);
    void Upload();

    std::uint32_t GetFaceSize() const { return m_FaceSize; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    template <class TransferFunction>
    void TransferRead(TransferFunction& transfer);
    // Frees the pixels and deletes the device texture.
    void ReleasePixels();
    // The pixels hold every face with the chain the sizes describe.
    bool HoldsAllFaces() const;
    bool CanUpload() const override;
    void UploadPixels() override;
    // The checks shared by the pixel calls; false (reported) when they fail.
    bool CheckPixelCall(const void* colors, int count, int face, int cubemap, int mip) const;
    // The view of one level of one face; invalid for block-compressed formats.
    ImageReference LevelView(int face, int cubemap, int mip) const;
    void RebuildMipmaps();

    std::int32_t m_Width = 0;
    std::int32_t m_CubemapCount = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    std::uint32_t m_FaceSize = 0;
};

// Attaches the factory to the record of ClassID 188.
bool RegisterCubemapArrayFactory();
