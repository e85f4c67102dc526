#include "Runtime/Graphics/Textures/ImageConversion.h"

#include <array>
#include <cstring>

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Graphics/Image/ImageDecoder.h"
#include "Runtime/Graphics/Image/ImageEncoding.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr std::uint8_t kPlaceholderRedColumns[8] = {
    // Bit c set: column c of that row is red (row 0 is the bottom row).
    0x18, 0x18, 0x00, 0x18, 0x30, 0x66, 0x66, 0x3C,
};

constexpr std::array<std::uint8_t, 8 * 8 * 3> MakePlaceholderPixels()
{
    std::array<std::uint8_t, 8 * 8 * 3> pixels{};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
        {
            const bool red = (kPlaceholderRedColumns[row] >> column & 1) != 0;
            const int p = (row * 8 + column) * 3;
            pixels[p] = 255;
            pixels[p + 1] = red ? 0 : 255;
            pixels[p + 2] = red ? 0 : 255;
        }
    return pixels;
}

// The texture sized for a width x height image in format with level 0 to decode into: its own
// pixels reused when they already match, else a new unfilled block.
bool PrepareTextureForDecode(Texture2D& texture, TextureFormat format, int width, int height, ImageReference& image)
{
    const SharedTextureData* current = texture.GetImageData();
    const bool reusable = current != nullptr && current->GetData() != nullptr && texture.GetDataWidth() == width &&
                          texture.GetDataHeight() == height && current->GetFormat() == format;
    if (!reusable)
    {
        const std::int32_t flags = (texture.HasMipMap() ? kTextureCreateMipmaps : 0) | kTextureCreateNoFill;
        if (!texture.InitTexture(width, height, format, flags))
            return false;
    }
    SharedTextureData* data = texture.GetWritableImageData();
    return data != nullptr && data->GetImageReference(image, 0, 0);
}

// Each further level resampled from the one above it, so that no level keeps unfilled memory.
void FillMipLevelsFromLevelZero(Texture2D& texture)
{
    SharedTextureData* data = texture.GetWritableImageData();
    if (data == nullptr)
        return;
    ImageReference above;
    if (!data->GetImageReference(above, 0, 0))
        return;
    for (int level = 1; level < data->GetMipCount(); ++level)
    {
        ImageReference below;
        if (!data->GetImageReference(below, 0, level))
            return;
        ScaleImage(below, above);
        above = below;
    }
}

template <class Decoder>
bool DecodeIntoTexture(Texture2D& texture, const void* data, std::size_t size, TextureFormat format)
{
    Decoder decoder;
    decoder.OpenMemory(data, size);
    if (decoder.IsFailed())
        return false;
    ImageReference image;
    if (!PrepareTextureForDecode(texture, format, decoder.GetWidth(), decoder.GetHeight(), image))
        return false;
    decoder.Decode(image.GetImageData(), image.GetRowBytes(), true, format);
    if (decoder.IsFailed())
        return false;
    FillMipLevelsFromLevelZero(texture);
    return true;
}

bool MakePlaceholder(Texture2D& texture)
{
    if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1, 0))
        return false;
    SharedTextureData* data = texture.GetWritableImageData();
    if (data == nullptr || data->GetData() == nullptr)
        return false;
    std::memcpy(data->GetData(), kMissingImagePlaceholder.data(), kMissingImagePlaceholder.size());
    return true;
}

TextureFormat EncodedSourceFormat(const Texture2D& texture)
{
    if (const SharedTextureData* data = texture.GetImageData())
        return data->GetFormat();
    return texture.GetTextureFormat() == kTexFormatNone ? kTexFormatARGB32 : texture.GetTextureFormat();
}
} // namespace

bool EncodeTexture2D(Texture2D& texture, dynamic_array<std::uint8_t>& output, ImageEncodeFormat format, int argument)
{
    const TextureFormat sourceFormat = EncodedSourceFormat(texture);
    if (IsCompressedTextureFormat(sourceFormat))
    {
        ErrorStringObject("Unsupported texture format - Texture2D::EncodeTo functions do not support compressed "
                          "texture formats.",
                          texture.GetInstanceID());
        return false;
    }
    ImageReference image;
    SharedTextureData* data = texture.GetWritableImageData();
    if (data == nullptr || !data->GetImageReference(image, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", texture.GetInstanceID());
        return false;
    }
    switch (format)
    {
    case kImageEncodePNG:
        if (EncodeImageToPNG(image, output))
            return true;
        ErrorStringObject("Failed to encode to PNG", texture.GetInstanceID());
        return false;
    case kImageEncodeJPG:
        if (EncodeImageToJPG(image, output, argument))
            return true;
        ErrorStringObject("Failed to encode to JPG", texture.GetInstanceID());
        return false;
    case kImageEncodeEXR:
        if (!IsHighRangeTextureFormat(sourceFormat))
        {
            ErrorStringObject("Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR "
                              "texture format.",
                              texture.GetInstanceID());
            return false;
        }
        if (EncodeImageToEXR(image, output, argument))
            return true;
        ErrorStringObject("Failed to encode to EXR", texture.GetInstanceID());
        return false;
    }
    return false;
}

const std::array<std::uint8_t, 8 * 8 * 3> kMissingImagePlaceholder = MakePlaceholderPixels();

bool LoadImageIntoTexture(Texture2D& texture, const void* data, std::size_t size, bool markNonReadable)
{
    texture.GetWritableImageData();
    bool decoded = false;
    if (data != nullptr && size != 0)
    {
        const std::uint8_t first = *static_cast<const std::uint8_t*>(data);
        if (first == 0xFF)
            decoded = DecodeIntoTexture<JPEGImageDecoder>(texture, data, size, kTexFormatRGB24);
        else if (first == 0x89)
            decoded = DecodeIntoTexture<PNGImageDecoder>(texture, data, size, kTexFormatARGB32);
    }
    if (!decoded)
    {
        // Data that cannot be shown is reported as such; the placeholder marks it on screen.
        ErrorStringObject("LoadImage: the data is not a PNG or JPEG image that can be decoded",
                          texture.GetInstanceID());
        MakePlaceholder(texture);
    }
    if (markNonReadable)
        texture.SetIsReadable(false);
    return decoded;
}

bool LoadImageIntoTextureAndUpload(Texture2D& texture, const void* data, std::size_t size, bool markNonReadable)
{
    const bool decoded = LoadImageIntoTexture(texture, data, size, markNonReadable);
    if (texture.GetImageData() != nullptr)
        texture.UploadImageData();
    return decoded;
}

Texture2D* CreateTexture2DFromImageData(const void* data, std::size_t size, bool markNonReadable)
{
    // Made by the factory itself: producing would give it an instance ID at once.
    const TypeInfo* type = TypeOf<Texture2D>();
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    auto* texture = static_cast<Texture2D*>(type->factory(kMemBaseObject, kCreateObjectUnregistered));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetColorSpaceNoApply(1);
    if (!LoadImageIntoTexture(*texture, data, size, markNonReadable))
    {
        DeleteObject(texture);
        return nullptr;
    }
    return texture;
}

void FinishTexture2DFromImageData(Texture2D& texture)
{
    Object::AllocateAndRegisterInstanceID(&texture);
    // Awaking uploads the pixels.
    texture.AwakeFromLoad(2);
}
