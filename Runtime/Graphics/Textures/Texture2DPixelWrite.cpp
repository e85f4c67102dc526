// Writes into a texture's CPU pixels: 32-bit colours, render-target read-back and raw bytes. Every
// writer makes the pixel block private first, so a block shared with a pending upload keeps its
// old pixels; none uploads.

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr const char* kInvalidPixelCountMessage = "SetPixels32 called with invalid number of pixels in the array";

ImageReference ColorsView(const ColorRGBA32* colors, int width, int height)
{
    return ImageReference(width, height, width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors));
}

} // namespace

void Texture2D::SetPixels32(int level, const ColorRGBA32* colors, int count)
{
    SharedTextureData* data = GetWritableImageData();
    ImageReference view;
    if (data == nullptr || !data->GetImageReference(view, 0, level))
        return;
    if (count < 0 || static_cast<std::int64_t>(count) !=
                         static_cast<std::int64_t>(view.GetWidth()) * view.GetHeight())
    {
        ErrorStringObject(kInvalidPixelCountMessage, GetInstanceID());
        return;
    }
    ColorsView(colors, view.GetWidth(), view.GetHeight()).BlitInto(view, kImageBlitCopy);
}

void Texture2D::SetPixels32Block(int x, int y, int width, int height, const ColorRGBA32* colors, int level)
{
    if (width < 1 || height < 1 || m_ImageData == nullptr)
        return;
    SharedTextureData* data = GetWritableImageData();
    ImageReference view;
    if (data == nullptr || !data->GetImageReference(view, 0, level))
        return;
    if (x < 0 || y < 0 || width > view.GetWidth() - x || height > view.GetHeight() - y)
    {
        ErrorStringObject(kInvalidPixelCountMessage, GetInstanceID());
        return;
    }
    ColorsView(colors, width, height).BlitIntoAt(view, x, y);
}

void Texture2D::ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destinationX,
                           int destinationY, bool flip, bool rebuildMipmaps)
{
    if (destinationX < 0 || destinationY < 0 || destinationX >= GetDataWidth() || destinationY >= GetDataHeight())
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    if (!device->IsInsideFrame() && device->IsRenderingToBackBuffer())
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
                          "frame.",
                          GetInstanceID());
    const int imageCount = m_ImageData != nullptr ? m_ImageData->GetImageCount() : 0;
    if (image < 0 || image >= imageCount)
    {
        ErrorStringObject(
            FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", image, imageCount - 1)
                .c_str(),
            GetInstanceID());
        return;
    }
    if (!CanReadPixelsIntoFormat(m_ImageData->GetFormat(), device->GetRenderer()))
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat "
                          "or RGBAHalf",
                          GetInstanceID());
        return;
    }
    SharedTextureData* data = GetWritableImageData();
    ImageReference view;
    if (data == nullptr || !data->GetImageReference(view, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    // The rectangle is clipped to the level here, so the device writes only inside it; a source
    // beyond the render target is the device's to clip.
    if (sourceX < 0)
    {
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0)
    {
        height += sourceY;
        sourceY = 0;
    }
    width = std::min(width, view.GetWidth() - destinationX);
    height = std::min(height, view.GetHeight() - destinationY);
    if (width <= 0 || height <= 0)
        return;
    device->ReadbackImage(view, sourceX, sourceY, width, height, destinationX, destinationY);
    if (flip)
    {
        const int pixelBytes = ImageBytesPerPixel(view.GetFormat());
        const ImageReference written(width, height, view.GetRowBytes(), view.GetFormat(),
                                     view.GetRowPtr(destinationY) + static_cast<std::size_t>(destinationX) * pixelBytes);
        written.FlipImageY();
    }
    if (rebuildMipmaps && ((m_CreationFlags & kTextureCreateMipmaps) != 0 || HasMipMap()))
        RebuildMipmaps();
}

bool Texture2D::LoadRawTextureData(const void* bytes, std::size_t byteCount)
{
    // A crunched file's size is its own, not the block's; loading one needs the texture re-sized
    // to it, which is not done here, so such data is refused rather than cut to the old size.
    if (m_ImageData == nullptr || bytes == nullptr || IsCrunchedTextureFormat(m_ImageData->GetFormat()))
        return false;
    const std::uint64_t imageSize = m_ImageData->GetImageSize();
    if (byteCount < imageSize)
        return false;
    SharedTextureData* data = GetWritableImageData();
    if (data == nullptr || data->GetData() == nullptr)
        return false;
    std::memcpy(data->GetData(), bytes, static_cast<std::size_t>(imageSize));
    return true;
}
