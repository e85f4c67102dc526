// Static vertex formats: handles registered by channel mask resolve to the shared format of the
// single-stream layout of their channels, one format per distinct layout; a full list refuses
// further handles without overrunning; the formats going away leave no handle pointing at them.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormatManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
struct ExpectedChannel
{
    int channel;
    int offset;
    int format;
    int dimension;
};

struct MaskCase
{
    std::uint32_t mask;
    std::vector<ExpectedChannel> channels; // every channel of the mask, in stream 0
};

// Position and normal as three floats, colour as four bytes, texture coordinates as two floats,
// tangent as four floats, packed one after the other in channel order.
const MaskCase kMaskCases[] = {
    {0x0D, {{0, 0, kChannelFormatFloat, 3}, {2, 12, kChannelFormatColor, 4}, {3, 16, kChannelFormatFloat, 2}}},
    {0x8F,
     {{0, 0, kChannelFormatFloat, 3},
      {1, 12, kChannelFormatFloat, 3},
      {2, 24, kChannelFormatColor, 4},
      {3, 28, kChannelFormatFloat, 2},
      {7, 36, kChannelFormatFloat, 4}}},
    {0x09, {{0, 0, kChannelFormatFloat, 3}, {3, 12, kChannelFormatFloat, 2}}},
    {0x02, {{1, 0, kChannelFormatFloat, 3}}},
    {0x9F,
     {{0, 0, kChannelFormatFloat, 3},
      {1, 12, kChannelFormatFloat, 3},
      {2, 24, kChannelFormatColor, 4},
      {3, 28, kChannelFormatFloat, 2},
      {4, 36, kChannelFormatFloat, 2},
      {7, 44, kChannelFormatFloat, 4}}},
};

TEST(StaticVertexFormat, HandlesResolveToTheSingleStreamLayoutOfTheirChannels)
{
    VertexFormatManager manager;
    StaticVertexFormatList list = {};
    std::vector<StaticVertexFormat> handles(std::size(kMaskCases));
    for (size_t i = 0; i < handles.size(); ++i)
    {
        ASSERT_TRUE(list.Register(&handles[i], kMaskCases[i].mask));
        EXPECT_EQ(handles[i].format, nullptr) << "nothing is resolved before the graphics start";
    }
    list.Resolve(manager);
    for (size_t i = 0; i < handles.size(); ++i)
    {
        const MaskCase& c = kMaskCases[i];
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << c.mask);
        const VertexFormat* format = handles[i].format;
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->GetChannelMask(), c.mask);
        EXPECT_EQ(format->GetStreamCount(), 1);
        for (const ExpectedChannel& expected : c.channels)
        {
            const VertexChannelLayout& got = format->GetChannel(expected.channel);
            EXPECT_EQ(got.stream, 0) << "channel " << expected.channel;
            EXPECT_EQ(got.offset, expected.offset) << "channel " << expected.channel;
            EXPECT_EQ(got.format, expected.format) << "channel " << expected.channel;
            EXPECT_EQ(got.dimension, expected.dimension) << "channel " << expected.channel;
        }
    }
}

TEST(StaticVertexFormat, HandlesOfOneMaskShareOneFormatAndResolvingAgainMakesNoNewOnes)
{
    VertexFormatManager manager;
    StaticVertexFormatList list = {};
    StaticVertexFormat sprites, flares, text, lit;
    ASSERT_TRUE(list.Register(&sprites, 0x0D));
    ASSERT_TRUE(list.Register(&flares, 0x0D));
    ASSERT_TRUE(list.Register(&lit, 0x8F));
    ASSERT_TRUE(list.Register(&text, 0x0D));
    list.Resolve(manager);
    EXPECT_EQ(sprites.format, flares.format);
    EXPECT_EQ(sprites.format, text.format);
    EXPECT_NE(sprites.format, lit.format);
    EXPECT_EQ(manager.GetFormatCount(), 2u);
    const VertexFormat* first = sprites.format;
    list.Resolve(manager);
    EXPECT_EQ(sprites.format, first);
    EXPECT_EQ(manager.GetFormatCount(), 2u);

    // A layout asked for directly by its channels meets the same format.
    VertexChannelLayout layout[8] = {};
    layout[0] = {0, 0, kChannelFormatFloat, 3};
    layout[2] = {0, 12, kChannelFormatColor, 4};
    layout[3] = {0, 16, kChannelFormatFloat, 2};
    EXPECT_EQ(manager.GetVertexFormat(layout), first);
    // Another offset is another layout.
    layout[3].offset = 20;
    EXPECT_NE(manager.GetVertexFormat(layout), first);
}

TEST(StaticVertexFormat, AFullListRefusesFurtherHandlesWithAnErrorAndKeepsItsOwn)
{
    VertexFormatManager manager;
    StaticVertexFormatList list = {};
    std::vector<StaticVertexFormat> handles(StaticVertexFormatList::kCapacity + 2);
    for (int i = 0; i < StaticVertexFormatList::kCapacity; ++i)
        ASSERT_TRUE(list.Register(&handles[i], 0x0D));
    LogCapture log;
    EXPECT_FALSE(list.Register(&handles[StaticVertexFormatList::kCapacity], 0x09));
    EXPECT_FALSE(list.Register(&handles[StaticVertexFormatList::kCapacity + 1], 0x09));
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u) << "one error per refused handle";
    for (const LogCapture::Entry& entry : entries)
        EXPECT_EQ(entry.message, "Too many static vertex formats: at most 20 can be registered");
    EXPECT_EQ(list.GetCount(), StaticVertexFormatList::kCapacity);
    list.Resolve(manager);
    for (int i = 0; i < StaticVertexFormatList::kCapacity; ++i)
        EXPECT_NE(handles[i].format, nullptr) << i;
    EXPECT_EQ(handles[StaticVertexFormatList::kCapacity].format, nullptr);
    EXPECT_EQ(handles[StaticVertexFormatList::kCapacity].channelMask, 0x09u);
    EXPECT_EQ(manager.GetFormatCount(), 1u);
}

TEST(StaticVertexFormat, TheEnginesHandlesResolveOnceAndAreResetWhenTheirFormatsGo)
{
    // The vertex data's normals-only handle is registered with the program's statics.
    EXPECT_GE(GetStaticVertexFormatList().GetCount(), 1);
    ResolveStaticVertexFormats();
    const VertexFormat* normals = GetNormalsOnlyVertexFormat();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetChannelMask(), 1u << kShaderChannelNormal);
    EXPECT_EQ(normals->GetChannel(kShaderChannelNormal).dimension, 3);

    // Another manager going away leaves the handles resolved from the engine's one alone.
    {
        VertexFormatManager other;
        StaticVertexFormatList list = {};
        StaticVertexFormat own;
        ASSERT_TRUE(list.Register(&own, 0x0D));
        list.Resolve(other);
    }
    EXPECT_EQ(GetNormalsOnlyVertexFormat(), normals);

    // A manager of its own resolving the engine's list, then destroyed: no handle keeps a format.
    {
        VertexFormatManager manager;
        GetStaticVertexFormatList().Resolve(manager);
        EXPECT_NE(GetNormalsOnlyVertexFormat(), normals);
    }
    EXPECT_EQ(GetNormalsOnlyVertexFormat(), nullptr);
    ResolveStaticVertexFormats();
    EXPECT_EQ(GetNormalsOnlyVertexFormat(), normals) << "the process-wide manager kept its format";
}
} // namespace
