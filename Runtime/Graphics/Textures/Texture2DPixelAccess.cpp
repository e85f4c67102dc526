// Script pixel access of two-dimensional textures: single pixels wrapped by the texture's wrap
// modes, bilinear reads, and rectangles of float colours read and written on one level, through
// the image-level routines. Block-compressed levels of the DXT and BC families are read by
// decoding only the blocks a read touches; writers leave compressed levels alone.

#include <algorithm>

#include "Runtime/Graphics/Image/ImagePixelAccess.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
int LevelExtent(int size, int level)
{
    return level < 31 ? std::max(1, size >> level) : 1;
}

// One level of one image: its pixels and size; null pixels when the level does not exist.
struct PixelLevel
{
    const std::uint8_t* pixels;
    int width;
    int height;
    TextureFormat format;
};

PixelLevel GetPixelLevel(const SharedTextureData& data, int image, int level)
{
    return {data.GetLevelData(image, level), LevelExtent(data.GetWidth(), level), LevelExtent(data.GetHeight(), level),
            data.GetFormat()};
}
} // namespace

bool Texture2D::CheckPixelImage(int image, const char* call) const
{
    if (!CheckPixelAccess())
        return false;
    if (image >= 0 && image < m_ImageData->GetImageCount())
        return true;
    ErrorStringObject(
        FormatString("%s called on an undefined image (valid values are 0 - %d", call, m_ImageData->GetImageCount() - 1)
            .c_str(),
        GetInstanceID());
    return false;
}

ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckPixelImage(image, "GetPixel"))
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    const PixelLevel level = GetPixelLevel(*m_ImageData, image, 0);
    return GetImagePixel(level.pixels, level.width, level.height, level.format, m_TextureSettings.m_WrapU,
                         m_TextureSettings.m_WrapV, x, y);
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckPixelImage(image, "GetPixelBilinear"))
        return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    const PixelLevel level = GetPixelLevel(*m_ImageData, image, 0);
    return GetImagePixelBilinear(level.pixels, level.width, level.height, level.format, m_TextureSettings.m_WrapU,
                                 m_TextureSettings.m_WrapV, u, v);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int level, ColorRGBAf* colors, int image) const
{
    if (!CheckPixelAccess())
        return false;
    if (level < 0 || level >= m_ImageData->GetMipCount())
    {
        ErrorStringObject(FormatString("Invalid mip level %d", level).c_str(), GetInstanceID());
        return false;
    }
    if (!CheckPixelImage(image, "GetPixels"))
        return false;
    const PixelLevel pixels = GetPixelLevel(*m_ImageData, image, level);
    if (pixels.pixels == nullptr)
        return false;
    return GetImagePixels(pixels.pixels, pixels.width, pixels.height, pixels.format, x, y, width, height, colors);
}

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckPixelImage(image, "SetPixel"))
        return;
    SharedTextureData* data = GetWritableImageData();
    ImageReference view;
    if (data == nullptr || !data->GetImageReference(view, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    SetImagePixel(view, x, y, m_TextureSettings.m_WrapU, m_TextureSettings.m_WrapV, color);
}

bool Texture2D::SetPixels(int x, int y, int width, int height, const ColorRGBAf* colors, int colorCount, int level,
                          int image)
{
    if (!CheckPixelAccess())
        return false;
    if (level < 0 || level >= m_ImageData->GetMipCount())
    {
        ErrorStringObject(FormatString("Invalid mip level %d", level).c_str(), GetInstanceID());
        return false;
    }
    if (!CheckPixelImage(image, "SetPixels"))
        return false;
    SharedTextureData* data = GetWritableImageData();
    const PixelLevel pixels = data != nullptr ? GetPixelLevel(*data, image, level) : PixelLevel{};
    if (pixels.pixels == nullptr)
        return false;
    return SetImagePixels(const_cast<std::uint8_t*>(pixels.pixels), pixels.width, pixels.height, pixels.format, x, y,
                          width, height, colorCount, colors);
}
