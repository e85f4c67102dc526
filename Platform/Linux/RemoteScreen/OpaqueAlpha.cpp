#include "Platform/Linux/RemoteScreen/OpaqueAlpha.h"

#include <cstring>

void SetAlphaOpaque(std::uint8_t* rgba32, std::size_t pixelCount)
{
    // Whole pixels as little-endian words, so the loop runs through vector registers.
    for (std::size_t i = 0; i < pixelCount; ++i)
    {
        std::uint32_t pixel;
        std::memcpy(&pixel, rgba32 + i * 4, 4);
        pixel |= 0xff000000u;
        std::memcpy(rgba32 + i * 4, &pixel, 4);
    }
}
