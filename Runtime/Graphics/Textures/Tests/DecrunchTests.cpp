#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Kits/Crunch/Crunch.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Textures/Decrunch.h"
#include "Runtime/Graphics/Textures/SharedTextureData.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A stand-in decoder behind the four calls: its "files" are five words (width, height, levels,
// faces, format); each unpacked level is filled with the byte 16 x level + face, and every call
// is recorded.
struct FakeFile
{
    std::uint32_t width, height, levels, faces, format;
};

struct LevelCall
{
    std::uint32_t level;
    std::vector<std::uint8_t*> destinations;
    std::uint32_t size;
    std::uint32_t pitch;
};
std::vector<LevelCall> s_LevelCalls;
int s_OpenContexts = 0;

bool ReadFake(const void* data, std::uint32_t size, FakeFile& file)
{
    if (size < sizeof(FakeFile) || std::memcmp(data, "FAKE", 4) != 0)
        return false;
    std::memcpy(&file, static_cast<const std::uint8_t*>(data) + 4, sizeof(FakeFile));
    return true;
}

const crunch::Decoder kFakeDecoder = {
    [](const void* data, std::uint32_t size) -> void* {
        FakeFile file;
        if (!ReadFake(data, size, file))
            return nullptr;
        ++s_OpenContexts;
        return new FakeFile(file);
    },
    [](const void* data, std::uint32_t size, crunch::TextureInfo* info) {
        FakeFile file;
        if (!ReadFake(data, size, file))
            return false;
        info->width = file.width;
        info->height = file.height;
        info->levels = file.levels;
        info->faces = file.faces;
        info->format = file.format;
        return true;
    },
    [](void* context, void** destinations, std::uint32_t size, std::uint32_t pitch, std::uint32_t level) {
        const FakeFile& file = *static_cast<FakeFile*>(context);
        LevelCall call{level, {}, size, pitch};
        for (std::uint32_t face = 0; face < file.faces; ++face)
        {
            auto* destination = static_cast<std::uint8_t*>(destinations[face]);
            call.destinations.push_back(destination);
            std::memset(destination, static_cast<int>(16 * level + face), size);
        }
        s_LevelCalls.push_back(call);
        return true;
    },
    [](void* context) {
        --s_OpenContexts;
        delete static_cast<FakeFile*>(context);
    },
};

std::vector<std::uint8_t> FakeData(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                   std::uint32_t faces, std::uint32_t format)
{
    std::vector<std::uint8_t> data(4 + sizeof(FakeFile));
    std::memcpy(data.data(), "FAKE", 4);
    const FakeFile file{width, height, levels, faces, format};
    std::memcpy(data.data() + 4, &file, sizeof(file));
    return data;
}

class DecrunchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_LevelCalls.clear();
        s_OpenContexts = 0;
        crunch::SetCrunchDecoder(&kFakeDecoder);
    }
    void TearDown() override
    {
        crunch::SetCrunchDecoder(nullptr);
        EXPECT_EQ(s_OpenContexts, 0) << "every exit ends the unpacking context";
    }

    std::uint8_t* Decrunch(const std::vector<std::uint8_t>& data, std::uint64_t& size, TextureFormat& format,
                           int mips, int width, int height, int images)
    {
        size = data.size();
        return DecrunchTexture(data.data(), size, format, mips, width, height, images, kMemTempAlloc);
    }
};

TEST_F(DecrunchTest, LevelsOfEveryImageLieInFullChainsWhateverTheMipCount)
{
    const struct
    {
        int width;
        int mips;
        int images;
        std::uint32_t crunchFormat;
        TextureFormat format;
        std::uint64_t chain;
        std::uint32_t pitch0;
    } cases[] = {
        {256, 9, 1, crunch::kFormatDXT5, 12, 87408, 64 * 16},
        {256, 3, 1, crunch::kFormatDXT5, 12, 87408, 64 * 16},
        {64, 7, 6, crunch::kFormatDXT1, 10, 2744, 16 * 8},
        {8, 4, 1, crunch::kFormatDXT3, 11, 64 + 16 + 16 + 16, 2 * 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " mips " << c.mips << " images " << c.images);
        s_LevelCalls.clear();
        std::uint64_t size = 0;
        TextureFormat format = kTexFormatDXT5Crunched;
        std::uint8_t* buffer = Decrunch(FakeData(c.width, c.width, 9, c.images, c.crunchFormat), size, format, c.mips,
                                        c.width, c.width, c.images);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % 16, 0u);
        EXPECT_EQ(size, c.chain * c.images);
        EXPECT_EQ(format, c.format);
        ASSERT_EQ(s_LevelCalls.size(), static_cast<std::size_t>(c.mips));
        std::uint64_t levelOffset = 0;
        int levelWidth = c.width;
        for (int level = 0; level < c.mips; ++level)
        {
            const LevelCall& call = s_LevelCalls[level];
            EXPECT_EQ(call.level, static_cast<std::uint32_t>(level));
            EXPECT_EQ(call.size, CalculateImageSize(levelWidth, levelWidth, c.format));
            EXPECT_EQ(call.pitch, (static_cast<std::uint32_t>(levelWidth) + 3) / 4 * (c.format == 10 ? 8u : 16u));
            for (int image = 0; image < c.images; ++image)
            {
                EXPECT_EQ(call.destinations[image] - buffer,
                          static_cast<std::ptrdiff_t>(c.chain * image + levelOffset));
                EXPECT_EQ(buffer[c.chain * image + levelOffset], 16 * level + image);
            }
            levelOffset += call.size;
            levelWidth = std::max(1, levelWidth / 2);
        }
        EXPECT_EQ(s_LevelCalls[0].pitch, c.pitch0);
        FreeWithLabel(buffer, kMemTempAlloc);
    }
}

TEST_F(DecrunchTest, RefusalsCarryTheirMessagesAndLeaveNoBuffer)
{
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> data;
        int mips;
        int width;
        int images;
        const char* message;
    } cases[] = {
        {"not a crunched file", std::vector<std::uint8_t>(32, 0x11), 1, 16, 1, "Failed getting crunch texture info."},
        // The file's own sizes must agree with the texture's, or the decoder would write by them.
        {"file larger than the texture", FakeData(512, 512, 10, 1, 0), 1, 16, 1, "Failed unpacking crunch mip level."},
        {"fewer levels than asked", FakeData(16, 16, 2, 1, 0), 5, 16, 1, "Failed unpacking crunch mip level."},
        {"more faces than the texture has", FakeData(16, 16, 5, 6, 0), 5, 16, 1,
         "Failed unpacking crunch mip level."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_LevelCalls.clear();
        LogCapture log;
        std::uint64_t size = 0;
        TextureFormat format = kTexFormatDXT1Crunched;
        EXPECT_EQ(Decrunch(c.data, size, format, c.mips, c.width, c.width, c.images), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].instanceID, 0);
        EXPECT_EQ(format, kTexFormatDXT1Crunched) << "the caller's format is left alone";
        EXPECT_TRUE(s_LevelCalls.empty());
    }
}

TEST_F(DecrunchTest, NoLevelsStillGiveTheBuffer)
{
    std::uint64_t size = 0;
    TextureFormat format = kTexFormatDXT1Crunched;
    std::uint8_t* buffer = Decrunch(FakeData(16, 16, 5, 1, 0), size, format, 0, 16, 16, 1);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 128u + 32u + 8u + 8u + 8u);
    EXPECT_TRUE(s_LevelCalls.empty());
    FreeWithLabel(buffer, kMemTempAlloc);
}

TEST_F(DecrunchTest, ABlockBecomesItsUnpackedCopy)
{
    const std::vector<std::uint8_t> file = FakeData(8, 8, 4, 1, crunch::kFormatDXT5);
    SharedTextureData* source =
        SharedTextureData::Create(kMemTexture, 8, 8, kTexFormatDXT5Crunched, file.size(), 1, 4, true, false);
    ASSERT_NE(source, nullptr);
    std::memcpy(source->GetData(), file.data(), file.size());
    SharedTextureData* unpacked = SharedTextureData::Create(kMemTexture, 0, 0, kTexFormatNone, 0, 0, 1, false, false);
    ASSERT_TRUE(unpacked->Decrunch(*source));
    EXPECT_EQ(unpacked->GetFormat(), 12);
    EXPECT_EQ(unpacked->GetWidth(), 8);
    EXPECT_EQ(unpacked->GetMipCount(), 4);
    EXPECT_EQ(unpacked->GetImageSize(), 64u + 16u + 16u + 16u);
    EXPECT_EQ(unpacked->GetLevelData(0, 3)[0], 16 * 3);

    SharedTextureData* broken = SharedTextureData::Create(kMemTexture, 0, 0, kTexFormatNone, 0, 0, 1, false, false);
    std::memset(source->GetData(), 0, file.size());
    LogCapture log;
    EXPECT_FALSE(broken->Decrunch(*source));
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[1].message, "Decrunching failed.");
    broken->Release();
    unpacked->Release();
    source->Release();
}
} // namespace
