#pragma once
// The device upload of a cube map's six faces, shared by the cube map's own upload and the
// asynchronous upload: crunched data is decrunched first, the device format follows the colour
// space. Any thread that may talk to the device.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"

class GfxDevice;

// Faces of faceSize bytes lie one after another in data (dataSize bytes). For crunched data the
// faces are decrunched into a temporary buffer (faceSize = its size / 6, upload flag bit 0 cleared);
// false when that fails, with nothing uploaded.
bool UploadCubemapImageData(TextureID texture, const std::uint8_t* data, std::uint64_t dataSize,
                            std::uint64_t faceSize, int width, int height, int mipCount, TextureFormat format,
                            std::uint32_t uploadFlags, int colorSpace, GfxDevice& device);
