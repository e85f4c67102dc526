#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Kits/SmolV/SmolV.h"

namespace
{
std::vector<std::uint8_t> ReadModule(const char* name)
{
    std::ifstream file(std::string(MOXEL_SMOLV_TEST_MODULES) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> EncodeModule(const std::vector<std::uint8_t>& module)
{
    std::vector<std::uint8_t> encoded(smolv::GetEncodedBufferSizeBound(module.size()));
    encoded.resize(smolv::Encode(module.data(), module.size(), encoded.data(), encoded.size()));
    return encoded;
}

// Decodes into an exactly sized buffer (so that the sanitizer sees any write past it); empty when
// the data is refused.
std::vector<std::uint8_t> DecodeModule(const std::vector<std::uint8_t>& encoded)
{
    const std::size_t size = smolv::GetDecodedBufferSize(encoded.data(), encoded.size());
    if (size == 0)
        return {};
    std::vector<std::uint8_t> decoded(size);
    if (!smolv::Decode(encoded.data(), encoded.size(), decoded.data(), decoded.size()))
        return {};
    return decoded;
}

const char* const kModules[] = {"Transform.vert.spv", "Textured.frag.spv", "Scatter.comp.spv", "Patch.tesc.spv"};
} // namespace

TEST(SmolV, GlslangModulesComeBackWordForWordAndSmaller)
{
    for (const char* name : kModules)
    {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> module = ReadModule(name);
        ASSERT_GT(module.size(), 20u);
        const std::vector<std::uint8_t> encoded = EncodeModule(module);
        ASSERT_FALSE(encoded.empty());
        EXPECT_LT(encoded.size(), module.size() * 3 / 4);
        EXPECT_EQ(smolv::GetDecodedBufferSize(encoded.data(), encoded.size()), module.size());
        EXPECT_EQ(DecodeModule(encoded), module);
    }
}

TEST(SmolV, EveryTruncationIsRefused)
{
    const std::vector<std::uint8_t> encoded = EncodeModule(ReadModule("Textured.frag.spv"));
    ASSERT_FALSE(encoded.empty());
    for (std::size_t length = 0; length < encoded.size(); ++length)
    {
        const std::vector<std::uint8_t> prefix(encoded.begin(), encoded.begin() + length);
        EXPECT_TRUE(DecodeModule(prefix).empty()) << "length " << length;
    }
}

TEST(SmolV, DamagedHeadersAndStreamsAreRefusedOrStayInBounds)
{
    const std::vector<std::uint8_t> encoded = EncodeModule(ReadModule("Transform.vert.spv"));
    ASSERT_FALSE(encoded.empty());
    struct HeaderDamage
    {
        const char* what;
        std::size_t offset;
        std::uint32_t word;
    };
    const HeaderDamage damages[] = {
        {"magic", 0, 0x07230203u},
        {"encoding version", 4, 0x02010000u},
        {"size not in words", 20, 1001},
        {"size below the header", 20, 16},
        {"size beyond what the data can hold", 20, 0x7FFFFFF0u},
        {"size one word too large", 20, 0},
    };
    for (const HeaderDamage& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        std::vector<std::uint8_t> damaged = encoded;
        std::uint32_t word = damage.word;
        if (damage.offset == 20 && word == 0)
        {
            std::memcpy(&word, damaged.data() + 20, 4);
            word += 4;
        }
        std::memcpy(damaged.data() + damage.offset, &word, 4);
        EXPECT_TRUE(DecodeModule(damaged).empty());
    }

    // A varint that never ends, and one beyond 32 bits.
    std::vector<std::uint8_t> endless(encoded.begin(), encoded.begin() + smolv::kHeaderSize);
    endless.insert(endless.end(), 6, 0xFF);
    EXPECT_TRUE(DecodeModule(endless).empty());
    std::vector<std::uint8_t> wide(encoded.begin(), encoded.begin() + smolv::kHeaderSize);
    wide.insert(wide.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_TRUE(DecodeModule(wide).empty());

    // Any single flipped byte of the stream: refused, or decoded within the announced size.
    for (std::size_t at = smolv::kHeaderSize; at < encoded.size(); ++at)
    {
        std::vector<std::uint8_t> damaged = encoded;
        damaged[at] ^= 0xA5;
        const std::vector<std::uint8_t> decoded = DecodeModule(damaged);
        if (!decoded.empty())
        {
            EXPECT_EQ(decoded.size(), smolv::GetDecodedBufferSize(encoded.data(), encoded.size()));
        }
    }
}

TEST(SmolV, EncoderRefusesWhatIsNoModule)
{
    std::vector<std::uint8_t> module = ReadModule("Scatter.comp.spv");
    ASSERT_GT(module.size(), 24u);
    std::vector<std::uint8_t> out(smolv::GetEncodedBufferSizeBound(module.size()));
    EXPECT_EQ(smolv::Encode(module.data(), module.size() - 2, out.data(), out.size()), 0u);
    EXPECT_EQ(smolv::Encode(module.data(), 16, out.data(), out.size()), 0u);
    EXPECT_EQ(smolv::Encode(module.data(), module.size(), out.data(), 40), 0u);
    // An instruction whose word count runs past the end of the module.
    std::vector<std::uint8_t> overlong = module;
    const std::uint32_t bigInstruction = (0xFFFFu << 16) | 8u;
    std::memcpy(overlong.data() + 20, &bigInstruction, 4);
    EXPECT_EQ(smolv::Encode(overlong.data(), overlong.size(), out.data(), out.size()), 0u);
    std::vector<std::uint8_t> wrongMagic = module;
    wrongMagic[0] ^= 1;
    EXPECT_EQ(smolv::Encode(wrongMagic.data(), wrongMagic.size(), out.data(), out.size()), 0u);
}
