#pragma once
// A null device that records what the texture code hands it: every 2-D upload with a copy of its
// bytes, the sampler settings per texture id, deleted and named textures and registered native
// textures. Installed as the main device (and the real one) for the life of the object, with
// capabilities the test sets.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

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

    void UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::size_t size, int width,
                         int height, int format, int mipCount, std::uint32_t flags, int usage) override
    {
        uploads.push_back(Upload{texture, dimension, std::vector<std::uint8_t>(data, data + size), width, height,
                                 format, mipCount, flags, usage});
    }
    void SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params) override
    {
        samplers[texture] = params;
        ++samplerCalls;
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }
    void SetTextureName(TextureID texture, const char* name) override { names[texture] = name; }
    void RegisterNativeTexture(TextureID texture, std::intptr_t native, int dimension) override
    {
        natives[texture] = {native, dimension};
    }
    void UnregisterNativeTexture(TextureID texture) override { natives.erase(texture); }
    void ReleaseSharedTextureData(SharedTextureData* data) override
    {
        ++releasedBlocks;
        NullGfxDevice::ReleaseSharedTextureData(data);
    }

    std::vector<Upload> uploads;
    std::map<TextureID, GfxTextureSamplingParams> samplers;
    int samplerCalls = 0;
    std::vector<TextureID> deleted;
    std::map<TextureID, std::string> names;
    std::map<TextureID, std::pair<std::intptr_t, int>> natives;
    int releasedBlocks = 0;

private:
    GraphicsCaps m_SavedCaps;
};
