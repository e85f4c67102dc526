#include "Runtime/Graphics/Packing/TexturePacking.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageBufferUtilities.h"
#include "Runtime/Graphics/Packing/PackingNode.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kMaxShrinkRounds = 100;

enum CompressionClass
{
    kCompressNone,
    kCompressDXT1,
    kCompressDXT5,
};

struct PackEntry
{
    Texture2D* texture;
    int width; // the packed size, halved or shrunk from the data size
    int height;
    float x = 0.0f;
    float y = 0.0f;
};

int NextPowerOfTwo(std::int64_t value)
{
    int power = 1;
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

int LevelExtent(int size, int level)
{
    return level < 31 ? std::max(1, size >> level) : 1;
}

TextureFormat KnownFormat(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetImageData();
    const TextureFormat format = data != nullptr ? data->GetFormat() : texture.GetTextureFormat();
    return format > 0 ? format : kTexFormatARGB32;
}

int MipCount(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetImageData();
    return data != nullptr ? data->GetMipCount() : 1;
}

// The three placement orders: larger area first, wider first, taller first.
void SortEntries(dynamic_array<int>& order, const dynamic_array<PackEntry>& entries, int sortOrder)
{
    std::sort(order.begin(), order.end(), [&entries, sortOrder](int a, int b) {
        const PackEntry& l = entries[a];
        const PackEntry& r = entries[b];
        switch (sortOrder)
        {
        case 0:
            return static_cast<std::int64_t>(l.width) * l.height > static_cast<std::int64_t>(r.width) * r.height;
        case 1:
            return l.width != r.width ? l.width > r.width : l.height > r.height;
        default:
            return l.height != r.height ? l.height > r.height : l.width > r.width;
        }
    });
}

// One placement try in a fresh page: true with every entry's corner set.
bool TryPlacement(dynamic_array<PackEntry>& entries, const dynamic_array<int>& order, int width, int height,
                  bool alignTo4, float padding)
{
    PackingNode root;
    root.width = static_cast<float>(width);
    root.height = static_cast<float>(height);
    root.edgeFlags = PackingNode::kEdgeMinX | PackingNode::kEdgeMaxX | PackingNode::kEdgeMinY | PackingNode::kEdgeMaxY;
    for (int index : order)
    {
        PackEntry& entry = entries[index];
        float w = static_cast<float>(entry.width), h = static_cast<float>(entry.height);
        const PackingNode* leaf = root.Insert(w, h, alignTo4, false, padding, padding);
        if (leaf == nullptr)
            return false;
        entry.x = leaf->x;
        entry.y = leaf->y;
    }
    return true;
}

TextureFormat ChooseAtlasFormat(CompressionClass compression, bool sixteenBit)
{
    if (compression == kCompressDXT1)
        return kTexFormatDXT1;
    if (compression == kCompressDXT5)
        return kTexFormatDXT5;
    const GraphicsCaps* caps = GetGraphicsCaps();
    if (sixteenBit && caps->sampledFormatTable[kTexFormatARGB4444])
        return kTexFormatARGB4444;
    if (sixteenBit && caps->sampledFormatTable[kTexFormatRGBA4444])
        return kTexFormatRGBA4444;
    return kTexFormatARGB32;
}

void CopyCompressed(Texture2D& atlas, const dynamic_array<PackEntry>& entries, const dynamic_array<int>& order,
                    CompressionClass compression)
{
    SharedTextureData* data = atlas.GetWritableImageData();
    const int atlasWidth = data->GetWidth(), atlasHeight = data->GetHeight();
    const int blockBytes = compression == kCompressDXT1 ? 8 : 16;
    for (int index : order)
    {
        const PackEntry& entry = entries[index];
        const SharedTextureData* source = entry.texture->GetImageData();
        if (source == nullptr || source->GetData() == nullptr)
        {
            ErrorString(FormatString("Could not read texture data for texture '%s'. Make sure that Read/Write access "
                                     "is enabled in the texture importer advanced settings\n",
                                     entry.texture->GetName())
                            .c_str());
            continue;
        }
        const int levels = std::min(data->GetMipCount(), source->GetMipCount());
        int x = static_cast<int>(entry.x), y = static_cast<int>(entry.y), w = entry.width, h = entry.height;
        for (int level = 0; level < levels; ++level)
        {
            if (x % 4 != 0 || y % 4 != 0 || w < 4 || h < 4)
                break;
            const std::uint8_t* from = source->GetLevelData(0, level);
            std::uint8_t* to = const_cast<std::uint8_t*>(data->GetLevelData(0, level));
            if (from == nullptr || to == nullptr)
                break;
            const int levelWidth = std::max(4, LevelExtent(atlasWidth, level));
            const int levelHeight = std::max(4, LevelExtent(atlasHeight, level));
            if (x + w > levelWidth || y + h > levelHeight)
                break;
            const std::size_t rowBytes = static_cast<std::size_t>((levelWidth + 3) / 4) * blockBytes;
            std::uint8_t* corner = to + static_cast<std::size_t>(y / 4) * rowBytes + static_cast<std::size_t>(x / 4) * blockBytes;
            if (source->GetFormat() == data->GetFormat())
                CopyCompressedImageBlocks(data->GetFormat(), from, w, h, corner, levelWidth, h, false);
            else
                ConvertDXT1ToDXT5Blocks(from, w, h, corner, levelWidth);
            x /= 2, y /= 2, w /= 2, h /= 2;
        }
    }
}

void CopyUncompressed(Texture2D& atlas, const dynamic_array<PackEntry>& entries, const dynamic_array<int>& order)
{
    SharedTextureData* data = atlas.GetWritableImageData();
    Image scratch;
    for (int index : order)
    {
        const PackEntry& entry = entries[index];
        const SharedTextureData* source = entry.texture->GetImageData();
        const int levels = std::min(data->GetMipCount(), MipCount(*entry.texture));
        for (int level = 0; level < levels; ++level)
        {
            ImageReference atlasLevel;
            if (!data->GetImageReference(atlasLevel, 0, level))
                break;
            const ImageReference target =
                atlasLevel.ClipImage(static_cast<int>(entry.x) >> level, static_cast<int>(entry.y) >> level,
                                     LevelExtent(entry.width, level), LevelExtent(entry.height, level));
            ImageReference from;
            if (source == nullptr || !source->GetImageReference(from, 0, level))
            {
                scratch.ReformatImage(target.GetWidth(), target.GetHeight(), kTexFormatRGBA32, false);
                if (!entry.texture->ExtractImage(scratch, kImageBlitBilinearScale, true, 0))
                    continue;
                from = scratch;
            }
            const bool sameSize = from.GetWidth() == target.GetWidth() && from.GetHeight() == target.GetHeight();
            target.BlitImage(0, 0, from, 0, sameSize ? kImageBlitCopy : kImageBlitBilinearScale, false);
        }
    }
}
} // namespace

void FinishAtlasTexture(Texture2D& atlas, bool makeNoLongerReadable)
{
    const SharedTextureData* data = atlas.GetImageData();
    if (data != nullptr && !IsCompressedTextureFormat(data->GetFormat()) && atlas.HasMipMap())
        atlas.RebuildMipmaps();
    if (makeNoLongerReadable)
    {
        atlas.SetIsReadable(false);
        atlas.SetDataDiscarded(true);
    }
    atlas.AwakeFromLoad(0);
}

bool PackTextures(Texture2D& atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* outRects, int padding,
                  bool apply, bool makeNoLongerReadable)
{
    // Distinct textures in list order; slot[i] is entry i's index among them.
    dynamic_array<PackEntry> entries(kMemTempAlloc);
    dynamic_array<int> slot(static_cast<std::size_t>(std::max(count, 0)), -1, kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        outRects[i] = Rectf();
        if (textures[i] == nullptr)
            continue;
        for (int j = 0; j < i && slot[i] < 0; ++j)
            if (textures[j] == textures[i])
                slot[i] = slot[j];
        if (slot[i] < 0)
        {
            slot[i] = static_cast<int>(entries.size());
            entries.push_back(PackEntry{textures[i], textures[i]->GetDataWidth(), textures[i]->GetDataHeight()});
        }
    }
    if (entries.empty())
    {
        if (apply)
            FinishAtlasTexture(atlas, makeNoLongerReadable);
        return true;
    }

    const int maxSize = NextPowerOfTwo(std::max(8, std::min(maxAtlasSize, GetGraphicsCaps()->textureSizeLimit)));
    CompressionClass compression = kCompressDXT1;
    bool sixteenBit = true;
    bool anyMips = false, anyWithoutMips = false;
    std::int64_t area = 0;
    int largestWidth = 0, largestHeight = 0;
    for (PackEntry& entry : entries)
    {
        bool halved = false;
        entry.width = std::max(entry.width, 0);
        entry.height = std::max(entry.height, 0);
        while (entry.width > maxSize && entry.width > 4)
            entry.width /= 2, halved = true;
        while (entry.height > maxSize && entry.height > 4)
            entry.height /= 2, halved = true;
        const TextureFormat format = KnownFormat(*entry.texture);
        if (halved || (format != kTexFormatDXT1 && format != kTexFormatDXT5))
            compression = kCompressNone;
        else if (format == kTexFormatDXT5 && compression == kCompressDXT1)
            compression = kCompressDXT5;
        sixteenBit = sixteenBit && (format == kTexFormatRGBA4444 || format == kTexFormatARGB4444);
        (MipCount(*entry.texture) > 1 ? anyMips : anyWithoutMips) = true;
        area += static_cast<std::int64_t>(entry.width) * entry.height;
        largestWidth = std::max(largestWidth, entry.width);
        largestHeight = std::max(largestHeight, entry.height);
    }
    if (anyMips && anyWithoutMips)
        compression = kCompressNone;

    int width = std::min<std::int64_t>(
        maxSize, NextPowerOfTwo(std::max<std::int64_t>(static_cast<std::int64_t>(std::sqrt(static_cast<double>(area))),
                                                       largestWidth)));
    int height = std::min<std::int64_t>(maxSize, NextPowerOfTwo(std::max<std::int64_t>(area / width, largestHeight)));
    dynamic_array<int> order(entries.size(), kMemTempAlloc);
    bool placed = false;
    for (int shrinkRounds = 0; !placed;)
    {
        for (int sortOrder = 0; sortOrder < 3 && !placed; ++sortOrder)
        {
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<int>(i);
            SortEntries(order, entries, sortOrder);
            placed = TryPlacement(entries, order, width, height, compression != kCompressNone,
                                  static_cast<float>(padding));
        }
        if (placed)
            break;
        if (width < maxSize)
        {
            if (height == maxSize || width < height)
                width *= 2;
            else
                height *= 2;
        }
        else if (height < maxSize)
            height *= 2;
        else
        {
            if (++shrinkRounds > kMaxShrinkRounds)
                return false;
            for (PackEntry& entry : entries)
                if (entry.width > 4 && entry.height > 4)
                    entry.width = (entry.width * 3) >> 2, entry.height = (entry.height * 3) >> 2;
            compression = kCompressNone;
        }
    }

    const float atlasWidth = static_cast<float>(width), atlasHeight = static_cast<float>(height);
    for (int i = 0; i < count; ++i)
    {
        if (slot[i] < 0)
            continue;
        const PackEntry& entry = entries[slot[i]];
        const float x0 = entry.x / atlasWidth, y0 = entry.y / atlasHeight;
        outRects[i] = Rectf{x0, y0, (entry.x + entry.width) / atlasWidth - x0, (entry.y + entry.height) / atlasHeight - y0};
    }

    const TextureFormat format = ChooseAtlasFormat(compression, sixteenBit);
    if (!atlas.InitTexture(width, height, format, anyMips ? kTextureCreateMipmaps : 0, 1))
    {
        ErrorString("Unable to init atlas texture");
        return false;
    }
    SharedTextureData* data = atlas.GetWritableImageData();
    if (data == nullptr || data->GetData() == nullptr)
    {
        ErrorString("Unable to init atlas texture");
        return false;
    }
    std::memset(data->GetData(), 0, static_cast<std::size_t>(data->GetDataSize()));
    if (compression != kCompressNone)
        CopyCompressed(atlas, entries, order, compression);
    else
        CopyUncompressed(atlas, entries, order);
    if (apply)
        FinishAtlasTexture(atlas, makeNoLongerReadable);
    return true;
}
