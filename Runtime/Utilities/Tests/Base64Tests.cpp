#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Base64.h"
#include "Runtime/Utilities/ScrambledHex.h"

namespace
{
std::string Encode(const std::string& bytes, int lineLength, const char* separator)
{
    core::string out("previous content that must go", kMemUtility);
    Base64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out, lineLength,
                 core::string(separator));
    EXPECT_EQ(out.get_memory_label(), kMemUtility);
    return std::string(out.c_str(), out.size());
}

std::string Decode(const std::string& text, size_t capacity = 64)
{
    std::vector<std::uint8_t> out(capacity + 1, 0xEE);
    const size_t written = Base64Decode(text.data(), text.size(), out.data(), capacity);
    EXPECT_EQ(out[capacity], 0xEE) << "wrote past the capacity";
    return std::string(out.begin(), out.begin() + static_cast<long>(written));
}

TEST(Base64, EncodesRfc4648VectorsAndLines)
{
    const struct
    {
        const char* bytes;
        const char* text;
    } vectors[] = {{"", ""},
                   {"f", "Zg=="},
                   {"fo", "Zm8="},
                   {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="},
                   {"fooba", "Zm9vYmE="},
                   {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors)
    {
        EXPECT_EQ(Encode(v.bytes, 0, "\n"), v.text);
        EXPECT_EQ(Decode(v.text), v.bytes);
    }
    EXPECT_EQ(Encode("", 8, "\n"), "");
    EXPECT_EQ(Encode("\xff\xfe\xfd", 0, ""), "//79");
    const std::string twelve = "abcdefghijkl";
    EXPECT_EQ(Encode(twelve, 8, "|"), "YWJjZGVm|Z2hpamts|");
    EXPECT_EQ(Encode(twelve, 10, "|"), "YWJjZGVm|Z2hpamts|");
    EXPECT_EQ(Encode(twelve, 16, "\r\n"), "YWJjZGVmZ2hpamts\r\n");
}

TEST(Base64, DecoderSkipsNoiseAndStopsAtPartialBlocks)
{
    EXPECT_EQ(Decode("Zm9v\r\nYm Fy\x80\xff"), "foobar");
    EXPECT_EQ(Decode("Zg=Zm9v"), "f");        // a two-character block ends the decoding
    EXPECT_EQ(Decode("Z=Zm9v"), "foo");       // a lone value is dropped
    EXPECT_EQ(Decode("Zm9vYmFy", 4), "foob"); // truncated to the capacity
    EXPECT_EQ(Decode("Zm9vYmFy", 0), "");
    EXPECT_EQ(Decode("Zm9"), "fo");
}

TEST(ScrambledHex, RoundTripsWithTheKey)
{
    const core::string key("key");
    std::string input;
    for (int i = 0; i < 300; ++i)
        input.push_back(static_cast<char>(i * 7));
    core::string text(input.data(), input.size());
    core::string hex;
    ASSERT_TRUE(ScrambleToHex(key, text, hex));
    EXPECT_EQ(hex.size(), 2 * input.size());
    EXPECT_EQ(std::string(hex.c_str()).find_first_not_of("0123456789abcdef"), std::string::npos);
    core::string back;
    ASSERT_TRUE(UnscrambleFromHex(key, hex, back));
    EXPECT_EQ(std::string(back.c_str(), back.size()), input);

    // Byte i is XORed with i + key[i mod keyLength].
    core::string one;
    ASSERT_TRUE(ScrambleToHex(core::string("\x01"), core::string("\0\0\x05", 3), one));
    EXPECT_EQ(std::string(one.c_str()), "010206");
    core::string upper;
    ASSERT_TRUE(UnscrambleFromHex(core::string("\x01"), core::string("010206F"), upper));
    EXPECT_EQ(std::string(upper.c_str(), upper.size()), std::string("\0\0\x05", 3));
    ASSERT_TRUE(UnscrambleFromHex(core::string("k"), core::string("ABab"), upper));
    core::string lower;
    ASSERT_TRUE(UnscrambleFromHex(core::string("k"), core::string("abab"), lower));
    EXPECT_EQ(upper, lower);
}

TEST(ScrambledHex, StackAndTemporaryBuffersAgree)
{
    const core::string key("0123456789");
    for (size_t size : {size_t(1999), size_t(2000), size_t(2001)})
    {
        std::string input(size, 'q');
        core::string hex;
        ASSERT_TRUE(ScrambleToHex(key, core::string(input.data(), size), hex));
        core::string shorter;
        ASSERT_TRUE(ScrambleToHex(key, core::string(input.data(), 1998), shorter));
        EXPECT_EQ(std::string(hex.c_str(), 2 * 1998), std::string(shorter.c_str()));
        core::string back;
        ASSERT_TRUE(UnscrambleFromHex(key, hex, back));
        EXPECT_EQ(std::string(back.c_str(), back.size()), input);
    }
}

TEST(ScrambledHex, RefusesAnEmptyKey)
{
    LogCapture capture;
    core::string out("untouched");
    EXPECT_FALSE(ScrambleToHex(core::string(), core::string("abc"), out));
    EXPECT_FALSE(UnscrambleFromHex(core::string(), core::string("abcd"), out));
    char bytes[2];
    EXPECT_FALSE(ScrambleBytes("", 0, "ab", 2, bytes));
    EXPECT_EQ(std::string(out.c_str()), "untouched");
    EXPECT_EQ(capture.Entries().size(), 3u);
}
} // namespace
