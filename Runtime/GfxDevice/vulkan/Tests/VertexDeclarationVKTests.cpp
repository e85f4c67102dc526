#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/vulkan/VertexDeclarationVK.h"

namespace
{
// Position (3 floats), normal (3 floats) and the first texture coordinates (2 floats) of one
// stream; every other channel unfed.
VertexDeclarationKey PositionNormalUVLayout()
{
    VertexDeclarationKey key = {};
    key.channels[0] = VertexChannelLayout{0, 0, 0, 3};
    key.channels[1] = VertexChannelLayout{0, 12, 0, 3};
    key.channels[4] = VertexChannelLayout{0, 24, 0, 2};
    key.wantedChannels = 0x13;
    return key;
}
} // namespace

TEST(VertexDeclarationVK, TheMaskHasOneBitPerFedChannel)
{
    struct Case
    {
        int channel;
        std::uint8_t dimension;
        std::uint32_t mask;
    };
    const Case cases[] = {{0, 3, 0x01}, {7, 4, 0x80}, {3, 1, 0x08}, {5, 0, 0x00}};
    for (const Case& c : cases)
    {
        VertexDeclarationKey key = {};
        key.channels[c.channel].dimension = c.dimension;
        EXPECT_EQ(ComputeVertexChannelMask(key), c.mask) << "channel " << c.channel;
    }
}

TEST(VertexDeclarationVK, TheCacheGivesOneDeclarationPerLayout)
{
    VertexDeclarationCacheVK cache;
    const VertexDeclarationKey layout = PositionNormalUVLayout();
    auto* declaration = static_cast<VertexDeclarationVK*>(cache.GetVertexDeclaration(layout));
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration->channelMask, 0x13u);
    EXPECT_EQ(std::memcmp(&declaration->key, &layout, sizeof(layout)), 0) << "the layout is kept unchanged";
    EXPECT_EQ(cache.GetVertexDeclaration(layout), declaration);

    VertexDeclarationKey moved = layout;
    moved.channels[4].offset = 28;
    VertexDeclaration* other = cache.GetVertexDeclaration(moved);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, declaration) << "a channel at another offset is another layout";
    EXPECT_EQ(static_cast<VertexDeclarationVK*>(other)->channelMask, 0x13u);
}
