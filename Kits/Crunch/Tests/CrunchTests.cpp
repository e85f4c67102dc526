#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Kits/Crunch/Crunch.h"

namespace
{
// A decoder that takes data starting with 'F' and counts its calls.
struct CallCounts
{
    int begins = 0;
    int levels = 0;
    int ends = 0;
};
CallCounts s_Calls;
int s_ContextToken = 0;

const crunch::Decoder kCountingDecoder = {
    [](const void* data, std::uint32_t) -> void* {
        ++s_Calls.begins;
        return static_cast<const char*>(data)[0] == 'F' ? &s_ContextToken : nullptr;
    },
    [](const void* data, std::uint32_t, crunch::TextureInfo* info) {
        if (static_cast<const char*>(data)[0] != 'F')
            return false;
        info->width = info->height = 4;
        info->levels = info->faces = 1;
        info->format = crunch::kFormatDXT1;
        return true;
    },
    [](void*, void**, std::uint32_t, std::uint32_t, std::uint32_t) {
        ++s_Calls.levels;
        return true;
    },
    [](void*) { ++s_Calls.ends; },
};

class CrunchLayerTest : public testing::Test
{
protected:
    void SetUp() override { s_Calls = CallCounts(); }
    void TearDown() override { crunch::SetCrunchDecoder(nullptr); }
};

TEST_F(CrunchLayerTest, WithoutADecoderEveryFileIsRefused)
{
    const std::uint8_t data[8] = {'F'};
    EXPECT_EQ(crunch::UnpackBegin(data, sizeof(data)), nullptr);
    crunch::TextureInfo info{};
    info.structSize = sizeof(info);
    EXPECT_FALSE(crunch::GetTextureInfo(data, sizeof(data), &info));
    EXPECT_FALSE(crunch::UnpackEnd(nullptr));
}

TEST_F(CrunchLayerTest, TheLayerChecksWhatTheDecoderReliesOn)
{
    crunch::SetCrunchDecoder(&kCountingDecoder);
    const std::uint8_t good[8] = {'F'};
    const std::uint8_t bad[8] = {'X'};
    EXPECT_EQ(crunch::UnpackBegin(bad, sizeof(bad)), nullptr);
    EXPECT_EQ(crunch::UnpackBegin(good, 0), nullptr) << "empty data never reaches the decoder";

    crunch::TextureInfo info{};
    info.structSize = 36;
    EXPECT_FALSE(crunch::GetTextureInfo(good, sizeof(good), &info)) << "an info record of another size";
    info.structSize = sizeof(info);
    EXPECT_TRUE(crunch::GetTextureInfo(good, sizeof(good), &info));
    EXPECT_EQ(info.format, crunch::kFormatDXT1);

    crunch::UnpackContext context = crunch::UnpackBegin(good, sizeof(good));
    ASSERT_NE(context, nullptr);
    std::uint8_t level[8];
    void* destinations[1] = {level};
    EXPECT_TRUE(crunch::UnpackLevel(context, destinations, sizeof(level), 8, 15));
    EXPECT_FALSE(crunch::UnpackLevel(context, destinations, sizeof(level), 8, 16)) << "levels stop at 15";
    EXPECT_FALSE(crunch::UnpackLevel(context, nullptr, sizeof(level), 8, 0));
    // A pointer the layer never handed out is refused without reaching the decoder.
    auto* forged = reinterpret_cast<crunch::UnpackContext>(&s_ContextToken);
    EXPECT_FALSE(crunch::UnpackLevel(forged, destinations, sizeof(level), 8, 0));
    EXPECT_FALSE(crunch::UnpackEnd(forged));
    EXPECT_EQ(s_Calls.levels, 1);

    EXPECT_TRUE(crunch::UnpackEnd(context));
    EXPECT_FALSE(crunch::UnpackEnd(context)) << "an ended context is no longer valid";
    EXPECT_FALSE(crunch::UnpackLevel(context, destinations, sizeof(level), 8, 0));
    EXPECT_EQ(s_Calls.ends, 1);
}
} // namespace
