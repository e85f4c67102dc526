#include "Runtime/Graphics/Textures/ImageConversion.h"

#include "Runtime/Graphics/Image/ImageEncoding.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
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
