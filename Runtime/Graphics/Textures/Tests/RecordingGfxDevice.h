#pragma once
// A null device that records what the texture code hands it: every 2-D, cube, cube-array, 2-D array
// and volume upload with a copy of its bytes, the sampler settings per texture id, deleted and named
// textures and registered native textures. Installed as the main device (and the real one) for the life of the object, with
// capabilities the test sets.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Image/ImageReference.h"

class RecordingGfxDevice : public NullGfxDevice
{
public:
    struct Upload
    {
        TextureID texture;
        int dimension;
        std::vector<std::uint8_t> bytes;
        int width;
        int height;
        int format;
        int mipCount;
        std::uint32_t flags;
        int usage;
    };

    RecordingGfxDevice()
    {
        GraphicsCaps& caps = *GetGraphicsCaps();
        m_SavedCaps = caps;
        caps.nonPowerOfTwoTextures = 2;
        caps.textureSizeLimit = 16384;
        for (bool& supported : caps.sampledFormatTable)
            supported = true;
        SetGfxDevice(this);
    }
    ~RecordingGfxDevice() override
    {
        SetGfxDevice(nullptr);
        *GetGraphicsCaps() = m_SavedCaps;
    }

    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }

    void UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::size_t size,
                         int width, int height, int format, int mipCount, std::uint32_t flags,
                         int usage) override
    {
        uploads.push_back(Upload{texture, dimension, std::vector<std::uint8_t>(data, data + size), width,
                                 height, format, mipCount, flags, usage});
    }
    struct CubeUpload
    {
        TextureID texture;
        std::vector<std::uint8_t> bytes;
        std::size_t faceSize;
        int width;
        int format;
        int mipCount;
        std::uint32_t flags;
    };
    void UploadTextureCube(TextureID texture, const std::uint8_t* data, std::size_t size, std::size_t faceSize,
                           int width, int format, int mipCount, std::uint32_t flags) override
    {
        cubeUploads.push_back(
            CubeUpload{texture, std::vector<std::uint8_t>(data, data + size), faceSize, width, format, mipCount, flags});
    }
    struct CubeArrayUpload
    {
        TextureID texture;
        std::vector<std::uint8_t> bytes;
        std::size_t faceSize;
        int width;
        int cubemapCount;
        int format;
        int mipCount;
    };
    // The bytes of every face of every cube map.
    void UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::size_t faceSize, int width,
                                int cubemapCount, int format, int mipCount, std::uint32_t) override
    {
        const std::size_t size = faceSize * 6 * static_cast<std::size_t>(cubemapCount);
        cubeArrayUploads.push_back(CubeArrayUpload{texture, std::vector<std::uint8_t>(data, data + size),
                                                   faceSize, width, cubemapCount, format, mipCount});
    }
    struct LayeredUpload
    {
        TextureID texture;
        int dimension;
        std::vector<std::uint8_t> bytes;
        std::size_t sliceSize;
        int width;
        int height;
        int depth;
        int format;
        int mipCount;
    };
    // The bytes of every element of a 2-D array.
    void UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize, int width,
                              int height, int elementCount, int format, int mipCount, std::uint32_t) override
    {
        const std::size_t size = elementSize * static_cast<std::size_t>(elementCount);
        layeredUploads.push_back(LayeredUpload{texture, 5, std::vector<std::uint8_t>(data, data + size),
                                               elementSize, width, height, elementCount, format, mipCount});
    }
    void UploadTexture3D(TextureID texture, const std::uint8_t* data, std::size_t size, int width, int height,
                         int depth, int format, int mipCount, std::uint32_t) override
    {
        layeredUploads.push_back(LayeredUpload{texture, 3, std::vector<std::uint8_t>(data, data + size), 0, width,
                                               height, depth, format, mipCount});
    }
    // Every device copy as its call's arguments in order.
    void CopyTexture(TextureID source, TextureID destination) override
    {
        copies.push_back({static_cast<int>(source), static_cast<int>(destination)});
    }
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceMipCount,
                            TextureID destination, int destinationElement, int destinationMip,
                            int destinationMipCount) override
    {
        copies.push_back({static_cast<int>(source), sourceElement, sourceMip, sourceMipCount,
                          static_cast<int>(destination), destinationElement, destinationMip,
                          destinationMipCount});
    }
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationX, int destinationY) override
    {
        copies.push_back({static_cast<int>(source), sourceElement, sourceMip, x, y, width, height,
                          static_cast<int>(destination), destinationElement, destinationMip, destinationX,
                          destinationY});
    }
    void SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params) override
    {
        samplers[texture] = params;
        ++samplerCalls;
    }
    // Sparse textures: each creation with its arguments (answered with sparseTileSize) and each tile
    // upload or release.
    struct SparseCreation
    {
        TextureID texture;
        int width, height, format, mipCount;
    };
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format,
                                          int mipCount) override
    {
        sparseCreations.push_back(SparseCreation{texture, width, height, format, mipCount});
        return sparseTileSize;
    }
    struct SparseTile
    {
        TextureID texture;
        int tileX, tileY, mip;
        bool released;
        std::vector<std::uint8_t> bytes;
        std::size_t size;
        int rowPitch;
    };
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const std::uint8_t* data,
                                 std::size_t size, int rowPitch) override
    {
        sparseTiles.push_back(SparseTile{texture, tileX, tileY, mip, data == nullptr,
                                         data != nullptr ? std::vector<std::uint8_t>(data, data + size)
                                                         : std::vector<std::uint8_t>(),
                                         size, rowPitch});
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }
    void SetTextureName(TextureID texture, const char* name) override { names[texture] = name; }
    void RegisterNativeTexture(TextureID texture, std::intptr_t native, int dimension) override
    {
        natives[texture] = {native, dimension};
    }
    void UnregisterNativeTexture(TextureID texture) override { natives.erase(texture); }
    // The current target is an RGBA32 image the test fills (row 0 first); a read-back copies the
    // clipped rectangle of it into the image and records what it was asked.
    struct Readback
    {
        int left, bottom, width, height, destX, destY;
    };
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        readbacks.push_back(Readback{left, bottom, width, height, destX, destY});
        if (left < 0 || bottom < 0 || left + width > targetWidth || bottom + height > targetHeight)
            return false;
        const ImageReference source(width, height, targetWidth * 4, 4,
                                    target.data() +
                                        (static_cast<std::size_t>(bottom) * targetWidth + left) * 4);
        source.BlitIntoAt(image, destX, destY);
        return true;
    }
    bool IsRenderingToBackBuffer() override { return renderingToBackBuffer; }

    void ReleaseSharedTextureData(SharedTextureData* data) override
    {
        ++releasedBlocks;
        NullGfxDevice::ReleaseSharedTextureData(data);
    }

    std::vector<Upload> uploads;
    std::vector<CubeUpload> cubeUploads;
    std::vector<CubeArrayUpload> cubeArrayUploads;
    std::vector<LayeredUpload> layeredUploads;
    std::vector<std::vector<int>> copies;
    std::map<TextureID, GfxTextureSamplingParams> samplers;
    int samplerCalls = 0;
    std::vector<TextureID> deleted;
    std::vector<SparseCreation> sparseCreations;
    std::vector<SparseTile> sparseTiles;
    SparseTextureInfo sparseTileSize{128, 128};
    std::map<TextureID, std::string> names;
    std::map<TextureID, std::pair<std::intptr_t, int>> natives;
    int releasedBlocks = 0;
    std::vector<Readback> readbacks;
    std::vector<std::uint8_t> target;
    int targetWidth = 0;
    int targetHeight = 0;
    bool renderingToBackBuffer = false;

private:
    GraphicsCaps m_SavedCaps;
};
