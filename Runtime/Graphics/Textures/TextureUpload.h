#pragma once
// The road every 2-D upload takes to the device: crunched data is unpacked first, the top mip
// levels the master texture limit asks to skip are left out (the new top level keeps at least 8
// texels in both directions), so are those above the device's size limit, and a texture whose
// smallest level is still too large becomes one grey-blue texel. Runs on whichever thread calls
// it and talks only to the device in the request.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"

class GfxDevice;

struct TextureUploadData
{
    TextureID textureID = 0;
    // Level 0 followed by its mip levels.
    const std::uint8_t* data = nullptr;
    // Bytes from data to the end of the last level.
    std::uint64_t dataSize = 0;
    int width = 0;
    int height = 0;
    int mipCount = 1;
    TextureFormat format = kTexFormatNone;
    // Bit 0 is cleared for data that had to be decrunched.
    std::uint32_t uploadFlags = 0;
    int usage = 0;
    int colorSpace = 0;
    int mipsToSkip = 0;
    GfxDevice* device = nullptr;
};

// False when crunched data is missing or cannot be unpacked, when the levels do not fit in the
// data, or without a device; nothing reaches the device then.
bool UploadTexture2DData(const TextureUploadData& request);

// The device graphics format a texture format uploads as in a colour space: the sRGB member of the
// format's pair in colour space 1, the linear one otherwise and for formats without an sRGB form.
int GetDeviceTextureFormat(TextureFormat format, int colorSpace);
