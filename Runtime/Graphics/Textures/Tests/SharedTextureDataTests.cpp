// The CPU pixel block of a texture: the fill pattern, where each image and level lies,
// and the per-level views (none for block-compressed formats or without pixels).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "Runtime/Graphics/Textures/SharedTextureData.h"

namespace
{
struct Released
{
    void operator()(SharedTextureData* data) const { data->Release(); }
};
using Block = std::unique_ptr<SharedTextureData, Released>;

Block Make(int width, int height, TextureFormat format, int imageCount, int mipCount, bool allocate,
           bool fill)
{
    const std::uint64_t imageSize = CalculateMipChainSize(width, height, format, mipCount);
    return Block(SharedTextureData::Create(kMemTexture, width, height, format, imageSize, imageCount,
                                           mipCount, allocate, fill));
}

TEST(SharedTextureData, AFilledBlockHoldsItsImagesInThePattern)
{
    const Block data = Make(4, 4, kTexFormatRGBA32, 1, 3, true, true);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetImageSize(), 84u) << "64 + 16 + 4";
    EXPECT_EQ(data->GetDataSize(), 84u);
    EXPECT_EQ(data->GetRefCount(), 1);
    for (std::uint64_t i = 0; i < data->GetDataSize(); ++i)
        ASSERT_EQ(data->GetData()[i], 0xCD) << i;

    const Block sizesOnly = Make(4, 4, kTexFormatRGBA32, 1, 3, false, false);
    EXPECT_EQ(sizesOnly->GetData(), nullptr);
    EXPECT_EQ(sizesOnly->GetDataSize(), 0u);
    ImageReference view;
    EXPECT_FALSE(sizesOnly->GetImageReference(view, 0, 0)) << "no pixels, no view";
}

TEST(SharedTextureData, ViewsOfEachImageAndLevel)
{
    const Block data = Make(8, 2, kTexFormatRGBA32, 2, 4, true, false);
    ASSERT_NE(data, nullptr);
    const struct
    {
        int image;
        int level;
        int width;
        int height;
        std::uint64_t offset;
    } cases[] = {
        {0, 0, 8, 2, 0}, {0, 1, 4, 1, 64}, {0, 3, 1, 1, 88}, {1, 0, 8, 2, 92}, {1, 2, 2, 1, 92 + 80},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "image " << c.image << " level " << c.level);
        ImageReference view;
        ASSERT_TRUE(data->GetImageReference(view, c.image, c.level));
        EXPECT_EQ(view.GetWidth(), c.width);
        EXPECT_EQ(view.GetHeight(), c.height);
        EXPECT_EQ(view.GetRowBytes(), c.width * 4);
        EXPECT_EQ(view.GetFormat(), kTexFormatRGBA32);
        EXPECT_EQ(static_cast<const std::uint8_t*>(view.GetImageData()), data->GetData() + c.offset);
    }
    ImageReference view;
    EXPECT_FALSE(data->GetImageReference(view, 2, 0)) << "past the images";
    EXPECT_FALSE(data->GetImageReference(view, 0, 4)) << "past the levels";

    const Block compressed = Make(8, 8, kTexFormatDXT5, 1, 2, true, false);
    EXPECT_FALSE(compressed->GetImageReference(view, 0, 0)) << "block-compressed levels have no view";
}
} // namespace
