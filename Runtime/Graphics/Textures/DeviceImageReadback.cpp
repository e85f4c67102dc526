#include "Runtime/Graphics/Textures/DeviceImageReadback.h"

#include "Runtime/Graphics/Image/ImageReference.h"

bool WriteDeviceReadbackPixels(ImageReference& image, int destX, int destY, const void* pixels,
                               bool floatPixels, int width, int height)
{
    if (!image.IsValid() || pixels == nullptr || width <= 0 || height <= 0)
        return false;
    if (destX >= image.GetWidth() || destY >= image.GetHeight() || destX + width <= 0 || destY + height <= 0)
        return false;
    const int pixelBytes = floatPixels ? 16 : 4;
    const ImageReference source(width, height, width * pixelBytes,
                                floatPixels ? kTexFormatRGBAFloat : kTexFormatRGBA32,
                                const_cast<void*>(pixels));
    if (!source.IsValid())
        return false;
    source.BlitIntoAt(image, destX, destY);
    return true;
}
