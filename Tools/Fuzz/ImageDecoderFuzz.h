#pragma once
// One decode of outside bytes through an image decoder: the header, then the pixels into a buffer
// of the size the header declares (RGBA32, flipped as textures take them). The decoder's own
// limits bound that size; the harness checks them.

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Image/ImageDecoder.h"
#include "Tools/Fuzz/FuzzSupport.h"

template <class Decoder>
void DecodeImageBytes(const std::uint8_t* data, std::size_t size, TextureFormat format, int pixelBytes)
{
    Decoder decoder;
    decoder.OpenMemory(data, size);
    if (decoder.IsFailed())
    {
        FUZZ_CHECK(decoder.GetWidth() == 0 && decoder.GetHeight() == 0);
        return;
    }
    const int width = decoder.GetWidth();
    const int height = decoder.GetHeight();
    FUZZ_CHECK(width >= 0 && height >= 0);
    // Sizes a texture refuses are never decoded into one; large legal sizes take too long here.
    if (width > kMaxDecodedImageSide || height > kMaxDecodedImageSide ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > (std::uint64_t(1) << 22))
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(pixelBytes);
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height) + 1, 0);
    decoder.Decode(pixels.data(), static_cast<int>(rowBytes), true, format);
    FUZZ_CHECK(pixels.back() == 0);
}
