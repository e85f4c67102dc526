#include "Runtime/Graphics/Textures/TexturePixelBlock.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kPixelAlignment = 32;
constexpr const char* kUnsupportedFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
} // namespace

std::uint8_t* AllocateTexturePixels(std::uint64_t bytes)
{
    if (bytes > SIZE_MAX)
        return nullptr;
    return static_cast<std::uint8_t*>(AllocateWithLabel(static_cast<std::size_t>(bytes), kPixelAlignment,
                                                        kMemTexture, kAllocNullOnFailure, __FILE__,
                                                        __LINE__));
}

void FreeTexturePixels(std::uint8_t*& pixels)
{
    if (pixels != nullptr)
        FreeWithLabel(pixels, kMemTexture);
    pixels = nullptr;
}

int MipLevelSize(int size, int mip)
{
    return mip < 31 ? std::max(1, size >> mip) : 1;
}

ImageReference ColorArrayView(const void* colors, int width, int height, TextureFormat format)
{
    return ImageReference(width, height, width * ImageBytesPerPixel(format), format, const_cast<void*>(colors));
}

bool BlitPixelLevel(const ImageReference& from, const ImageReference& to, int instanceID)
{
    if (!from.IsValid() || !to.IsValid())
    {
        ErrorStringObject(kUnsupportedFormatMessage, instanceID);
        return false;
    }
    from.BlitInto(to, kImageBlitCopy);
    return true;
}
