#include "Runtime/Graphics/Image/MipMapGeneration.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::size_t SliceBytes(int width, int height, int bpp)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(bpp);
}

void ScaleSlice(const std::uint8_t* source, int width, int height, std::uint8_t* destination, int newWidth,
                int newHeight, TextureFormat format, int bpp)
{
    const ImageReference from(width, height, width * bpp, format, const_cast<std::uint8_t*>(source));
    const ImageReference to(newWidth, newHeight, newWidth * bpp, format, destination);
    to.BlitImage(0, 0, from, 0, kImageBlitBilinearScale, false);
}

// destination := the average of destination and other, per value of the format.
void AverageSlices(std::uint8_t* destination, const std::uint8_t* other, std::size_t bytes, TextureFormat format)
{
    if (IsHalfFloatTextureFormat(format))
    {
        for (std::size_t i = 0; i + 2 <= bytes; i += 2)
        {
            std::uint16_t a, b;
            std::memcpy(&a, destination + i, 2);
            std::memcpy(&b, other + i, 2);
            const std::uint16_t mean = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(destination + i, &mean, 2);
        }
        return;
    }
    if (IsFloatTextureFormat(format))
    {
        for (std::size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, destination + i, 4);
            std::memcpy(&b, other + i, 4);
            const float mean = (a + b) * 0.5f;
            std::memcpy(destination + i, &mean, 4);
        }
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i)
        destination[i] = static_cast<std::uint8_t>((destination[i] + other[i]) >> 1);
}
} // namespace

void CreateMipMap(std::uint8_t* data, int width, int height, int depth, TextureFormat format)
{
    CreateMipMapLevels(data, width, height, depth, format, CalculateMipMapCount3D(width, height, std::max(depth, 1)));
}

void CreateMipMapLevels(std::uint8_t* data, int width, int height, int depth, TextureFormat format, int levelCount)
{
    if (width <= 0 || height <= 0)
    {
        WarningString(
            FormatString("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height).c_str());
        return;
    }
    depth = std::max(depth, 1);
    const int levels = std::min(levelCount, CalculateMipMapCount3D(width, height, depth));
    if (levels < 2 || data == nullptr || !IsImageReferenceFormat(format))
        return;
    const int bpp = ImageBytesPerPixel(format);
    std::uint8_t* scratch = nullptr;
    int w = width, h = height, d = depth;
    std::uint8_t* source = data;
    for (int level = 1; level < levels; ++level)
    {
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        std::uint8_t* destination = source + SliceBytes(w, h, bpp) * static_cast<std::size_t>(d);
        if (d < 2)
            ScaleSlice(source, w, h, destination, nw, nh, format, bpp);
        else
        {
            if (scratch == nullptr)
            {
                // The largest halved slice is the first level's; later ones reuse the buffer.
                scratch = static_cast<std::uint8_t*>(
                    MOXEL_MALLOC_NULL(kMemTempAlloc, (SliceBytes(nw, nh, 1) + 1) * static_cast<std::size_t>(bpp)));
                if (scratch == nullptr)
                    return;
            }
            const std::size_t sourceSlice = SliceBytes(w, h, bpp);
            const std::size_t slice = SliceBytes(nw, nh, bpp);
            for (int j = 0; j < nd; ++j)
            {
                std::uint8_t* out = destination + slice * static_cast<std::size_t>(j);
                ScaleSlice(source + sourceSlice * (2 * static_cast<std::size_t>(j)), w, h, out, nw, nh, format, bpp);
                ScaleSlice(source + sourceSlice * (2 * static_cast<std::size_t>(j) + 1), w, h, scratch, nw, nh, format,
                           bpp);
                AverageSlices(out, scratch, slice, format);
            }
        }
        source = destination;
        w = nw, h = nh, d = nd;
    }
    FreeWithLabel(scratch, kMemTempAlloc);
}
