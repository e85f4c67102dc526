#pragma once
// A non-owning view of one image's pixels in an uncompressed texture format: rows rowBytes apart
// (negative for a bottom-up view). The pixel pointer is kept only for positive sizes and the
// formats image operations handle, so a view of anything else is invalid (null data) and
// operations leave it alone.

#include <cstdint>

#include "Runtime/Graphics/Textures/TextureFormat.h"

class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    std::uint8_t* GetImageData() const { return m_Data; }
    std::uint8_t* GetRowPtr(int row) const { return m_Data + static_cast<std::intptr_t>(row) * m_RowBytes; }
    bool IsValid() const { return m_Data != nullptr; }

    // The whole image into the whole destination, converting formats on the way. Mode 1 point
    // samples and mode 2 filters bilinearly when the sizes differ; otherwise (and for any other
    // mode) the overlapping top-left rectangle is copied or converted. Silent for empty views;
    // a pair of formats without a conversion is refused with an error.
    void BlitInto(const ImageReference& destination, int mode) const;
    // The image with its top-left pixel at (x, y) of the destination, clipped at every side.
    void BlitIntoAt(const ImageReference& destination, int x, int y) const;
    // Fills every pixel with the colour (bytes R, G, B, A); bit 0 of channelMask writes the colour
    // fields, bit 1 the alpha field, the others keep their bits. Half and float images are refused.
    void ClearImage(const std::uint8_t (&colorRGBA)[4], int channelMask) const;
    // Mirrors the rows in place.
    void FlipImageY() const;

private:
    TextureFormat m_Format = kTexFormatNone;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    std::uint8_t* m_Data = nullptr;
};

enum ImageBlitMode
{
    kImageBlitCopy = 0,
    kImageBlitPointScale = 1,
    kImageBlitBilinearScale = 2,
};

// Bytes of one pixel; 0 for formats without whole pixels.
int ImageBytesPerPixel(TextureFormat format);
// Formats 1-8, 13-23, 62, 63, 1000 and 1002.
bool IsImageReferenceFormat(TextureFormat format);

// Copies source into destination's top-left corner without scaling, converting the format,
// then continues every row to the destination width with its last pixel and the last row down to
// the destination height. Nothing for an invalid view.
void CopyImagePadded(const ImageReference& destination, const ImageReference& source);
// Resamples the whole source to the destination's size, same format: bilinear for formats of
// 8-bit and 32-bit float channels, nearest pixel for packed and half formats. Nothing for an
// invalid view or differing formats.
void ScaleImage(const ImageReference& destination, const ImageReference& source);
