#include "Runtime/Graphics/Textures/TextureCopy.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Textures/CubemapArray.h"
#include "Runtime/Graphics/Textures/Texture2DArray.h"
#include "Runtime/Graphics/Textures/Texture3D.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
void Report(const core::string& message, int instanceID)
{
    ErrorStringObject(message.c_str(), instanceID);
}

void Warn(const core::string& message, int instanceID)
{
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, instanceID, 0, 0);
}

} // namespace

bool CheckCopyTexturesNotNull(const Texture* source, const Texture* destination)
{
    if (source == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (destination == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return true;
}

namespace
{
int LevelSize(int size, int mip)
{
    return mip < 31 ? std::max(1, size >> mip) : 1;
}

// The CPU pixels of one element of a 2-D texture (cube faces included), made private first; other
// classes keep none that copies reach.
struct ElementData
{
    std::uint8_t* pixels = nullptr;
    std::uint64_t size = 0; // bytes of the element
    TextureFormat format = kTexFormatNone;
    int width = 0;
    int height = 0;
};

ElementData GetTextureElementData(Texture& texture, int element)
{
    ElementData result;
    if (texture.IsDerivedFrom<Texture2DArray>())
    {
        // One slice of the array: its whole mip chain.
        auto& array = static_cast<Texture2DArray&>(texture);
        if (array.GetPixelData() == nullptr || element < 0 || element >= array.GetSliceCount())
            return result;
        result.size = array.GetSliceSize();
        result.pixels = array.GetPixelData() + static_cast<std::uint64_t>(element) * result.size;
        result.format = array.GetTextureFormat();
        result.width = texture.GetDataWidth();
        result.height = texture.GetDataHeight();
        return result;
    }
    // Volumes keep no per-element chains (a level holds every layer of its size): their CPU copy
    // is left alone and only the device copies.
    if (!texture.IsDerivedFrom<Texture2D>())
        return result;
    auto& texture2D = static_cast<Texture2D&>(texture);
    SharedTextureData* data = texture2D.GetWritableImageData();
    if (data == nullptr || data->GetData() == nullptr || element < 0 || element >= data->GetImageCount())
        return result;
    result.size = data->GetImageSize();
    result.pixels = data->GetData() + static_cast<std::uint64_t>(element) * result.size;
    result.format = texture2D.GetTextureFormat();
    result.width = texture.GetDataWidth();
    result.height = texture.GetDataHeight();
    return result;
}

// All the CPU pixels of a texture and the family whose members copy them whole: 1 the 2-D family
// (cubes included, made private first), 2 arrays, 3 volumes; 0 for classes without CPU pixels.
struct WholePixels
{
    int family = 0;
    std::uint8_t* pixels = nullptr;
    std::uint64_t size = 0;
};

WholePixels GetWholePixels(Texture& texture)
{
    WholePixels result;
    if (texture.IsDerivedFrom<Texture2D>())
    {
        result.family = 1;
        if (SharedTextureData* data = static_cast<Texture2D&>(texture).GetWritableImageData())
        {
            result.pixels = data->GetData();
            result.size = data->GetImageSize() * static_cast<std::uint64_t>(data->GetImageCount());
        }
    }
    else if (texture.IsDerivedFrom<Texture2DArray>() || texture.IsDerivedFrom<Texture3D>())
    {
        auto& block = static_cast<PixelBlockTexture&>(texture);
        result.family = texture.IsDerivedFrom<Texture2DArray>() ? 2 : 3;
        result.pixels = block.GetPixelData();
        result.size = block.GetDataSize();
    }
    return result;
}

} // namespace

bool ValidateCopyTextureElements(const Texture& source, int sourceElement, int sourceMip,
                                 const Texture& destination, int destinationElement, int destinationMip)
{
    const int sourceID = source.GetInstanceID();
    const int destinationID = destination.GetInstanceID();
    if (sourceMip < 0 || sourceMip >= source.CountMipmaps())
    {
        Report(
            FormatString("Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)",
                         sourceMip, source.CountMipmaps()),
            sourceID);
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destination.CountMipmaps())
    {
        Report(FormatString(
                   "Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)",
                   destinationMip, destination.CountMipmaps()),
               destinationID);
        return false;
    }
    const int sourceSlices = source.GetSliceCount();
    if (sourceElement < 0 || sourceElement >= sourceSlices)
    {
        Report(FormatString("Graphics.CopyTexture called with invalid source element index (got %i, have %i "
                            "elements/layers)",
                            sourceElement, sourceSlices),
               sourceID);
        return false;
    }
    const int destinationSlices = destination.GetSliceCount();
    if (destinationElement < 0 || destinationElement >= destinationSlices)
    {
        Report(FormatString(
                   "Graphics.CopyTexture called with invalid destination element index (got %i, have %i "
                   "elements/layers)",
                   destinationElement, destinationSlices),
               destinationID);
        return false;
    }
    if (source.GetTextureID() == destination.GetTextureID() && sourceElement == destinationElement &&
        sourceMip == destinationMip)
    {
        Report(FormatString(
                   "Graphics.CopyTexture called with identical source and destination element (srcElement "
                   "%i, srcMip %i, dstElement %i, dstMip %i).",
                   sourceElement, sourceMip, destinationElement, destinationMip),
               sourceID);
        return false;
    }
    return true;
}

namespace
{
// Block-compressed formats, whose rectangles the CPU copy cannot cut.
bool IsCompressedForRegionCopy(TextureFormat format)
{
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 36) || (format >= 41 && format <= 59);
}

GfxDevice* Device()
{
    return GetCurrentGfxDeviceOrMain();
}
} // namespace

bool CopyTextureFull(Texture* source, Texture* destination)
{
    if (!CheckCopyTexturesNotNull(source, destination))
        return false;
    const int id = source->GetInstanceID();
    if (source->GetDimension() != destination->GetDimension())
    {
        Report(FormatString("Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)",
                            source->GetDimension(), destination->GetDimension()),
               id);
        return false;
    }
    const int sourceSlices = source->GetSliceCount();
    const int destinationSlices = destination->GetSliceCount();
    if (source->GetGLWidth() != destination->GetGLWidth() ||
        source->GetGLHeight() != destination->GetGLHeight() || sourceSlices != destinationSlices)
    {
        Report(FormatString(
                   "Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
                   source->GetGLWidth(), source->GetGLHeight(), sourceSlices, destination->GetGLWidth(),
                   destination->GetGLHeight(), destinationSlices),
               id);
        return false;
    }
    if (source->CountMipmaps() != destination->CountMipmaps())
    {
        Report(FormatString("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                            source->CountMipmaps(), destination->CountMipmaps()),
               id);
        return false;
    }
    if (source->GetTextureID() == destination->GetTextureID())
    {
        Report("Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.",
               id);
        return false;
    }
    const WholePixels from = GetWholePixels(*source);
    const WholePixels to = GetWholePixels(*destination);
    if (from.family != 0 && from.family == to.family && from.pixels != nullptr && to.pixels != nullptr)
    {
        if (from.size != to.size)
        {
            Report(FormatString("Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats "
                                "are incompatible? (srcsize=%i dstsize=%i)",
                                static_cast<int>(from.size), static_cast<int>(to.size)),
                   id);
            return false;
        }
        std::memcpy(to.pixels, from.pixels, static_cast<std::size_t>(from.size));
    }
    if (GfxDevice* device = Device())
        device->CopyTexture(source->GetTextureID(), destination->GetTextureID());
    return true;
}

bool CopyTextureElement(Texture* source, int sourceElement, int sourceMip, Texture* destination,
                        int destinationElement, int destinationMip)
{
    if (!CheckCopyTexturesNotNull(source, destination) ||
        !ValidateCopyTextureElements(*source, sourceElement, sourceMip, *destination, destinationElement,
                                     destinationMip))
        return false;
    const int id = source->GetInstanceID();
    const int sourceWidth = LevelSize(source->GetGLWidth(), sourceMip);
    const int sourceHeight = LevelSize(source->GetGLHeight(), sourceMip);
    const int destinationWidth = LevelSize(destination->GetGLWidth(), destinationMip);
    const int destinationHeight = LevelSize(destination->GetGLHeight(), destinationMip);
    if (sourceWidth != destinationWidth || sourceHeight != destinationHeight)
    {
        Report(FormatString("Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)",
                            sourceWidth, sourceHeight, destinationWidth, destinationHeight),
               id);
        return false;
    }
    const ElementData from = GetTextureElementData(*source, sourceElement);
    const ElementData to = GetTextureElementData(*destination, destinationElement);
    if (from.pixels != nullptr && to.pixels != nullptr)
    {
        const std::uint64_t fromOffset =
            CalculateMipChainSize(from.width, from.height, from.format, sourceMip);
        const std::uint64_t toOffset = CalculateMipChainSize(to.width, to.height, to.format, destinationMip);
        const std::uint64_t fromLength = CalculateImageSize(LevelSize(from.width, sourceMip),
                                                            LevelSize(from.height, sourceMip), from.format);
        const std::uint64_t toLength = CalculateImageSize(LevelSize(to.width, destinationMip),
                                                          LevelSize(to.height, destinationMip), to.format);
        if (fromLength != toLength)
        {
            Report(FormatString(
                       "Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are "
                       "incompatible? (srcsize=%i dstsize=%i)",
                       static_cast<int>(fromLength), static_cast<int>(toLength)),
                   id);
            return false;
        }
        // A level past the element's stored levels (the device has more than the CPU copy) is
        // left to the device.
        if (fromOffset + fromLength <= from.size && toOffset + toLength <= to.size)
            std::memcpy(to.pixels + toOffset, from.pixels + fromOffset, static_cast<std::size_t>(fromLength));
    }
    if (GfxDevice* device = Device())
        device->CopyTextureElement(source->GetTextureID(), sourceElement, sourceMip, source->CountMipmaps(),
                                   destination->GetTextureID(), destinationElement, destinationMip,
                                   destination->CountMipmaps());
    return true;
}

bool CopyTextureElementAllMips(Texture* source, int sourceElement, Texture* destination,
                               int destinationElement)
{
    if (!CheckCopyTexturesNotNull(source, destination) ||
        !ValidateCopyTextureElements(*source, sourceElement, 0, *destination, destinationElement, 0))
        return false;
    if (source->CountMipmaps() != destination->CountMipmaps())
    {
        Report(FormatString("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                            source->CountMipmaps(), destination->CountMipmaps()),
               source->GetInstanceID());
        return false;
    }
    for (int mip = 0; mip < source->CountMipmaps(); ++mip)
        if (!CopyTextureElement(source, sourceElement, mip, destination, destinationElement, mip))
            return false;
    return true;
}

namespace
{
bool RegionFits(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                std::int64_t levelWidth, std::int64_t levelHeight)
{
    return y <= levelHeight && x <= levelWidth && x + width <= levelWidth && y + height <= levelHeight;
}

// The rectangle of the source level converted into the one of the destination level.
void CopyRegionOnCPU(const ElementData& from, int sourceMip, int sourceX, int sourceY, int width, int height,
                     const ElementData& to, int destinationMip, int destinationX, int destinationY)
{
    const int fromWidth = LevelSize(from.width, sourceMip);
    const int fromHeight = LevelSize(from.height, sourceMip);
    const int toWidth = LevelSize(to.width, destinationMip);
    const int toHeight = LevelSize(to.height, destinationMip);
    // The CPU copy is of the data size, which may be smaller than the device size the region was
    // checked against: the rectangle is clipped to both levels.
    width = std::min({width, fromWidth - sourceX, toWidth - destinationX});
    height = std::min({height, fromHeight - sourceY, toHeight - destinationY});
    if (width <= 0 || height <= 0)
        return;
    const std::uint64_t fromOffset = CalculateMipChainSize(from.width, from.height, from.format, sourceMip);
    const std::uint64_t toOffset = CalculateMipChainSize(to.width, to.height, to.format, destinationMip);
    if (fromOffset + CalculateImageSize(fromWidth, fromHeight, from.format) > from.size ||
        toOffset + CalculateImageSize(toWidth, toHeight, to.format) > to.size)
        return;
    const int fromPixel = ImageBytesPerPixel(from.format);
    const int toPixel = ImageBytesPerPixel(to.format);
    const int fromRow = fromWidth * fromPixel;
    const int toRow = toWidth * toPixel;
    const ImageReference region(width, height, fromRow, from.format,
                                from.pixels + fromOffset + static_cast<std::uint64_t>(sourceY) * fromRow +
                                    static_cast<std::uint64_t>(sourceX) * fromPixel);
    const ImageReference target(width, height, toRow, to.format,
                                to.pixels + toOffset + static_cast<std::uint64_t>(destinationY) * toRow +
                                    static_cast<std::uint64_t>(destinationX) * toPixel);
    region.BlitInto(target, kImageBlitCopy);
}
} // namespace

bool CopyTextureRegion(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                       int height, Texture* destination, int destinationElement, int destinationMip,
                       int destinationX, int destinationY)
{
    if (!CheckCopyTexturesNotNull(source, destination) ||
        !ValidateCopyTextureElements(*source, sourceElement, sourceMip, *destination, destinationElement,
                                     destinationMip))
        return false;
    const int id = source->GetInstanceID();
    if (sourceX < 0 || sourceY < 0 || width < 0 || height < 0 || destinationX < 0 || destinationY < 0)
    {
        Report(FormatString(
                   "Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, "
                   "srcWidth %i, srcHeight %i, dstX %i, dstY %i)",
                   sourceX, sourceY, width, height, destinationX, destinationY),
               id);
        return false;
    }
    if (!RegionFits(sourceX, sourceY, width, height, LevelSize(source->GetGLWidth(), sourceMip),
                    LevelSize(source->GetGLHeight(), sourceMip)))
    {
        Report(FormatString(
                   "Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, "
                   "srcWidth %i, srcHeight %i, srcMip %i)",
                   sourceX, sourceY, width, height, sourceMip),
               id);
        return false;
    }
    if (!RegionFits(destinationX, destinationY, width, height,
                    LevelSize(destination->GetGLWidth(), destinationMip),
                    LevelSize(destination->GetGLHeight(), destinationMip)))
    {
        Report(FormatString(
                   "Graphics.CopyTexture called with region not fitting in destination element (dstX %i, "
                   "dstY %i, srcWidth %i, srcHeight %i, dstMip %i)",
                   destinationX, destinationY, width, height, destinationMip),
               id);
        return false;
    }
    const ElementData from = GetTextureElementData(*source, sourceElement);
    const ElementData to = GetTextureElementData(*destination, destinationElement);
    if (from.pixels != nullptr && to.pixels != nullptr)
    {
        if (IsCompressedForRegionCopy(from.format))
            Warn(FormatString(
                     "Graphics.CopyTexture with a region will not copy readable texture data for compressed "
                     "formats (source texture format %i)",
                     from.format),
                 id);
        else if (IsCompressedForRegionCopy(to.format))
            Warn(FormatString(
                     "Graphics.CopyTexture with a region will not copy readable texture data for compressed "
                     "formats (destination texture format %i)",
                     to.format),
                 destination->GetInstanceID());
        else
            CopyRegionOnCPU(from, sourceMip, sourceX, sourceY, width, height, to, destinationMip,
                            destinationX, destinationY);
    }
    // Depth surfaces copy only whole levels: a full region becomes an element copy.
    if (source->GetRenderTargetFlag())
    {
        const bool wholeLevel = sourceX == 0 && sourceY == 0 && width == LevelSize(source->GetGLWidth(), sourceMip) &&
                                height == LevelSize(source->GetGLHeight(), sourceMip) && destinationX == 0 &&
                                destinationY == 0;
        if (!wholeLevel)
        {
            Report("Graphics.CopyTexture called with depth resource with region not fitting whole subresource", id);
            return false;
        }
        if (GfxDevice* device = Device())
            device->CopyTextureElement(source->GetTextureID(), sourceElement, sourceMip, source->CountMipmaps(),
                                       destination->GetTextureID(), destinationElement, destinationMip,
                                       destination->CountMipmaps());
        return true;
    }
    if (GfxDevice* device = Device())
        device->CopyTextureRegion(source->GetTextureID(), sourceElement, sourceMip, sourceX, sourceY, width,
                                  height, destination->GetTextureID(), destinationElement, destinationMip,
                                  destinationX, destinationY);
    return true;
}
