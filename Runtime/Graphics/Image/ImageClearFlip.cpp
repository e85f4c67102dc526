// In-place clear and vertical flip. The clear builds one pixel value and one keep mask from the
// format's field masks, so a partial clear is a single AND/OR per pixel.

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Image/FloatImageBlit.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Textures/PixelLayout.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::uint32_t FieldMask(const PixelLayoutChannel& channel)
{
    return static_cast<std::uint32_t>(channel.third);
}

// The top bits of a colour byte placed in a field: the byte's highest bit on the mask's highest.
std::uint32_t FieldValue(std::uint8_t byte, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int highest = 31 - __builtin_clz(mask);
    const std::uint32_t value = highest >= 7 ? static_cast<std::uint32_t>(byte) << (highest - 7)
                                             : static_cast<std::uint32_t>(byte) >> (7 - highest);
    return value & mask;
}

template <int kBytes>
void FillRow(std::uint8_t* row, int count, std::uint32_t value, std::uint32_t keep)
{
    for (int i = 0; i < count; ++i)
    {
        std::uint8_t* pixel = row + static_cast<std::size_t>(i) * kBytes;
        std::uint32_t old = 0;
        for (int b = 0; b < kBytes; ++b)
            old |= static_cast<std::uint32_t>(pixel[b]) << (8 * b);
        const std::uint32_t result = value | (old & keep);
        for (int b = 0; b < kBytes; ++b)
            pixel[b] = static_cast<std::uint8_t>(result >> (8 * b));
    }
}

using FillRowFunction = void (*)(std::uint8_t*, int, std::uint32_t, std::uint32_t);
constexpr FillRowFunction kFillRows[4] = {&FillRow<1>, &FillRow<2>, &FillRow<3>, &FillRow<4>};

template <class Unit>
void SwapRows(std::uint8_t* a, std::uint8_t* b, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Unit ua, ub;
        std::memcpy(&ua, a + i * sizeof(Unit), sizeof(Unit));
        std::memcpy(&ub, b + i * sizeof(Unit), sizeof(Unit));
        std::memcpy(a + i * sizeof(Unit), &ub, sizeof(Unit));
        std::memcpy(b + i * sizeof(Unit), &ua, sizeof(Unit));
    }
}

struct Unit24
{
    std::uint8_t bytes[3];
};
} // namespace

void ImageReference::ClearImage(const std::uint8_t (&colorRGBA)[4], int channelMask) const
{
    if (IsHalfFloatTextureFormat(m_Format) || IsFloatTextureFormat(m_Format))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    if (!IsValid())
        return;
    const TexturePixelLayout& layout = GetTexturePixelLayout(m_Format);
    const int bytes = ImageBytesPerPixel(m_Format);
    if (bytes < 1 || bytes > 4)
        return;
    const std::uint32_t a = FieldMask(layout.alpha), r = FieldMask(layout.red), g = FieldMask(layout.green),
                        b = FieldMask(layout.blue);
    const std::uint32_t write = ((channelMask & 1) != 0 ? (r | g | b) : 0u) | ((channelMask & 2) != 0 ? a : 0u);
    const std::uint32_t value = (FieldValue(colorRGBA[0], r) | FieldValue(colorRGBA[1], g) |
                                 FieldValue(colorRGBA[2], b) | FieldValue(colorRGBA[3], a)) &
                                write;
    const FillRowFunction fill = kFillRows[bytes - 1];
    for (int y = 0; y < m_Height; ++y)
        fill(GetRowPtr(y), m_Width, value, ~write);
}

void ImageReference::FlipImageY() const
{
    if (!IsValid())
        return;
    const int bytes = ImageBytesPerPixel(m_Format);
    std::uint8_t* top = m_Data;
    std::uint8_t* bottom = GetRowPtr(m_Height - 1);
    for (int y = 0; y < m_Height / 2; ++y)
    {
        if (IsHalfFloatTextureFormat(m_Format))
            SwapRows<std::uint16_t>(top, bottom, m_Width * bytes / 2);
        else if (IsFloatTextureFormat(m_Format))
            SwapRows<std::uint32_t>(top, bottom, m_Width * bytes / 4);
        else if (bytes == 1)
            SwapRows<std::uint8_t>(top, bottom, m_Width);
        else if (bytes == 2)
            SwapRows<std::uint16_t>(top, bottom, m_Width);
        else if (bytes == 3)
            SwapRows<Unit24>(top, bottom, m_Width);
        else
            SwapRows<std::uint32_t>(top, bottom, m_Width * bytes / 4);
        top += m_RowBytes;
        bottom -= m_RowBytes;
    }
}
