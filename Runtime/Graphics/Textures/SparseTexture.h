#pragma once
// SparseTexture (ClassID 171): a 2-D texture whose device storage is committed tile by tile. The
// device decides the tile size when the texture is created; scripts upload or release single
// tiles of single mip levels. No CPU copy of the pixels is kept, so nothing uploads the texture
// again: once its device texture is unloaded only another Create makes it. The stored form holds
// the description and the sampler settings, and reading it does not create the device texture.
// Main thread only; device calls go to the current thread's device.

#include <cstdint>

#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"
#include "Runtime/Math/Color.h"

class SparseTexture : public Texture
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(SparseTexture, Texture, 171)

    explicit SparseTexture(MemLabelIdentifier label);
    ~SparseTexture() override;

    void CleanupBeforeDelete() override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return kTexDim2D; }
    // Deletes the device texture whatever the argument; the texture is then not created.
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    // Nothing: there are no pixels to upload.
    void UploadToGfxDevice() override {}
    bool ExtractImage(const ImageReference& destination, int blitMode, bool pickMipBySize,
                      int image) const override;

    // Creates the device texture (mipCount -1: the full chain, 0 or less: 1, else at most the full
    // chain) and learns its tile size. False, with an error and the texture as it was, for an
    // unknown format, a device without sparse textures, sides outside 1-16384 or a format the
    // device cannot sample.
    bool Create(int width, int height, TextureFormat format, int mipCount, int colorSpace);
    // Level mip exists and tile (x, y) lies in level 0's tile grid (the grid of every level);
    // otherwise false with an error.
    bool ValidateTile(int tileX, int tileY, int mip) const;
    // Uploads one tile from colors (count of them, converted to the texture's format), or releases
    // it for null colors. Nothing on a device without sparse textures.
    void UpdateTile(int tileX, int tileY, int mip, const ColorRGBA32* colors, int count);
    // Uploads one tile of bytes already in the texture's format, or releases it for null bytes.
    void UpdateTileRaw(int tileX, int tileY, int mip, const std::uint8_t* data, std::uint64_t size);

    int GetTileWidth() const { return m_TileWidth; }
    int GetTileHeight() const { return m_TileHeight; }
    bool IsCreated() const { return m_Initialized; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    // Pixels of a tile of level mip: the tile size held to the level's size.
    void GetTileSize(int mip, int& width, int& height) const;

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    // The checks shared by both tile calls; false when the call stops.
    bool CanUpdateTile(int tileX, int tileY, int mip) const;
    void UploadTile(int tileX, int tileY, int mip, const void* data, std::uint64_t size);
    void DeleteDeviceTexture();

    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    std::int32_t m_TileWidth = 1;
    std::int32_t m_TileHeight = 1;
    TextureFormat m_Format = kTexFormatARGB32;
    bool m_Initialized = false;
};

// Attaches the factory to the record of ClassID 171.
bool RegisterSparseTextureFactory();
