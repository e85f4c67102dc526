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
    // A view without pixels whose row bytes are width x bytes per pixel.
    ImageReference(int width, int height, TextureFormat format);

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

    // The single blit entry, this image the destination. With (x, y) other than (0, 0) the source
    // is copied with its top-left corner there, clipped, whatever the mode; otherwise mode 0 copies,
    // 1 point-scales, 2 bilinear-scales and 3 resamples with the filtered resizer (colorSpace 0
    // linear, any other sRGB), each converting formats. flipY reads the source bottom row first.
    // Nothing for a view without pixels or a mode outside 0-3.
    void BlitImage(int x, int y, const ImageReference& source, int colorSpace, int mode, bool flipY) const;
    // The same rows walked bottom-up (negative row bytes); no pixels stays no pixels.
    ImageReference FlippedView() const;

    // A view of the rectangle, its origin clamped into the image first and its size measured from
    // there; without pixels when nothing of it lies inside.
    ImageReference ClipImage(int x, int y, int width, int height) const;
    // Only the top-left usedWidth x usedHeight pixels hold data: every row continues with its last
    // used pixel, and the rows below repeat the last used row, so filtering at the edges of the
    // used area reads no garbage. Nothing unless 1 <= usedWidth <= width and 1 <= usedHeight <= height.
    void PadImageBorder(int usedWidth, int usedHeight) const;
    // Same sizes, row bytes and format, and either both without pixels or the same bytes.
    bool Equals(const ImageReference& other) const;
    // False only when all three equal the view's.
    bool NeedsReformat(int width, int height, TextureFormat format) const;
    // Colour times alpha / 255 (rounded down) for "RGBA 32 bit" and "ARGB 32 bit"; other formats
    // log "Unsupported".
    void PremultiplyAlpha() const;

protected:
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
    kImageBlitHighQualityResize = 3,
};

// The whole-image and offset forms of BlitImage (the offset form always copies).
void BlitImage(const ImageReference& destination, const ImageReference& source, int mode);
void BlitImageAt(const ImageReference& destination, int x, int y, const ImageReference& source);

// Same-format resample of the whole source into the whole destination with the separable
// resampler; the format must be one of 1, 3, 4, 5, 6, 8, 14, 20, 23. False when refused.
bool ResizeImageHighQuality(const ImageReference& source, const ImageReference& destination, int colorSpace);
// Mode 3's working format for a pair, 0 when there is none.
TextureFormat ChooseHighQualityResizeFormat(TextureFormat source, TextureFormat destination);

// Bytes of one pixel; 0 for formats without whole pixels.
int ImageBytesPerPixel(TextureFormat format);
// Formats 1-8, 13-23, 62, 63, 1000 and 1002.
bool IsImageReferenceFormat(TextureFormat format);
// width x bytes per pixel, 0 when that is negative or does not fit an int.
int ClampedRowBytes(int width, TextureFormat format);
// Positive sizes and an image format.
bool IsValidImage(int width, int height, TextureFormat format);

// Copies source into destination's top-left corner without scaling, converting the format,
// then continues every row to the destination width with its last pixel and the last row down to
// the destination height. Nothing for an invalid view.
void CopyImagePadded(const ImageReference& destination, const ImageReference& source);
// Resamples the whole source to the destination's size, same format: bilinear for formats of
// 8-bit and 32-bit float channels, nearest pixel for packed and half formats. Nothing for an
// invalid view or differing formats.
void ScaleImage(const ImageReference& destination, const ImageReference& source);
