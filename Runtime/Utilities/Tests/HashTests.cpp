#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <utility>
#include <vector>

#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
// The outside implementations that serve as oracles, loaded from the system libraries so that the
// test executable needs no extra link dependencies.
class OracleLibrary
{
public:
    explicit OracleLibrary(const char* name) : m_Handle(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
    ~OracleLibrary()
    {
        if (m_Handle != nullptr)
            dlclose(m_Handle);
    }
    template <typename Function>
    Function* Lookup(const char* symbol) const
    {
        return m_Handle != nullptr ? reinterpret_cast<Function*>(dlsym(m_Handle, symbol)) : nullptr;
    }

private:
    void* m_Handle;
};

std::vector<char> PatternBytes(size_t size)
{
    std::vector<char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 131 + 7 + (i >> 8));
    return bytes;
}

std::uint32_t CRC32Of(const void* data, size_t length)
{
    return CRC32Finish(CRC32Feed(CRC32Begin(), data, length));
}

TEST(CRC32, CheckValueEmptyInputAndPieces)
{
    EXPECT_EQ(CRC32Of("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(CRC32Finish(CRC32Begin()), 0u);
    EXPECT_EQ(CRC32Feed(0x12345678u, "x", 0), 0x12345678u);
    const std::uint32_t twoPieces = CRC32Finish(CRC32Feed(CRC32Feed(CRC32Begin(), "1234", 4), "56789", 5));
    EXPECT_EQ(twoPieces, 0xCBF43926u);
    EXPECT_EQ(ComputeCRC32OfString("123456789"), 0xCBF43926u);
    EXPECT_EQ(ComputeCRC32OfString(""), 0u);
    EXPECT_EQ(ComputeCRC32OfString(nullptr), 0u);
}

TEST(CRC32, AgreesWithZlib)
{
    OracleLibrary zlib("libz.so.1");
    using Crc32Function = unsigned long(unsigned long, const unsigned char*, unsigned int);
    auto* crc32 = zlib.Lookup<Crc32Function>("crc32");
    ASSERT_NE(crc32, nullptr) << "zlib (zlib1g) is a test dependency";
    const std::vector<char> bytes = PatternBytes(3000);
    for (size_t length :
         {size_t(0), size_t(1), size_t(3), size_t(255), size_t(256), size_t(1000), size_t(3000)})
    {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        EXPECT_EQ(CRC32Of(data, length), crc32(0, data, static_cast<unsigned int>(length))) << length;
    }
}

// The update folds eight bytes per step and the rest one by one: every start offset within a word
// and every split point inside an eight-byte group must give zlib's value.
TEST(CRC32, MisalignedStartsAndSplitsAgreeWithZlib)
{
    OracleLibrary zlib("libz.so.1");
    using Crc32Function = unsigned long(unsigned long, const unsigned char*, unsigned int);
    auto* crc32 = zlib.Lookup<Crc32Function>("crc32");
    ASSERT_NE(crc32, nullptr) << "zlib (zlib1g) is a test dependency";
    const std::vector<char> bytes = PatternBytes(200);
    const auto* base = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t offset = 0; offset < 8; ++offset)
    {
        for (size_t length : {size_t(7), size_t(8), size_t(9), size_t(17), size_t(191)})
        {
            const std::uint32_t expected =
                static_cast<std::uint32_t>(crc32(0, base + offset, static_cast<unsigned int>(length)));
            EXPECT_EQ(CRC32Of(base + offset, length), expected) << offset << " " << length;
            for (size_t split : {size_t(1), size_t(5), length / 2, length - 1})
            {
                const std::uint32_t pieces = CRC32Finish(CRC32Feed(
                    CRC32Feed(CRC32Begin(), base + offset, split), base + offset + split, length - split));
                EXPECT_EQ(pieces, expected) << offset << " " << length << " " << split;
            }
        }
    }
}

// Published SpookyHash V2 results: the low 32 bits of the first word for messages whose byte i is
// i + 128, with both seeds 0.
TEST(SpookyHash, MatchesPublishedShortMessageValues)
{
    const std::uint32_t expected[] = {0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf,
                                      0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233};
    std::uint8_t message[8];
    for (int i = 0; i < 8; ++i)
        message[i] = static_cast<std::uint8_t>(i + 128);
    for (size_t length = 0; length < 8; ++length)
    {
        std::uint64_t hash1 = 0;
        std::uint64_t hash2 = 0;
        SpookyHash128(message, length, &hash1, &hash2);
        EXPECT_EQ(static_cast<std::uint32_t>(hash1), expected[length]) << length;
    }
}

TEST(SpookyHash, FieldByFieldDiffersFromConcatenation)
{
    std::uint64_t fields[2] = {0, 0};
    SpookyHash128("abc", 3, &fields[0], &fields[1]);
    SpookyHash128("def", 3, &fields[0], &fields[1]);
    std::uint64_t joined[2] = {0, 0};
    SpookyHash128("abcdef", 6, &joined[0], &joined[1]);
    EXPECT_FALSE(fields[0] == joined[0] && fields[1] == joined[1]);
}

TEST(SpookyHash, SeedsChangeTheResult)
{
    std::uint64_t a[2] = {0, 0};
    std::uint64_t b[2] = {0, 1};
    const std::vector<char> bytes = PatternBytes(300);
    for (size_t length : {size_t(0), size_t(10), size_t(191), size_t(192), size_t(300)})
    {
        a[0] = 0, a[1] = 0, b[0] = 0, b[1] = 1;
        SpookyHash128(bytes.data(), length, &a[0], &a[1]);
        SpookyHash128(bytes.data(), length, &b[0], &b[1]);
        EXPECT_FALSE(a[0] == b[0] && a[1] == b[1]) << length;
    }
}

// Every byte of the message must reach the result, on both sides of the short/long switch and in
// the zero-padded last block.
TEST(SpookyHash, EveryByteCountsAroundTheBlockBoundaries)
{
    for (size_t length : {size_t(1), size_t(15), size_t(16), size_t(31), size_t(32), size_t(191), size_t(192),
                          size_t(193), size_t(287), size_t(288), size_t(289)})
    {
        std::vector<char> bytes = PatternBytes(length);
        std::uint64_t base[2] = {1, 2};
        SpookyHash128(bytes.data(), length, &base[0], &base[1]);
        for (size_t i = 0; i < length; ++i)
        {
            bytes[i] ^= 1;
            std::uint64_t changed[2] = {1, 2};
            SpookyHash128(bytes.data(), length, &changed[0], &changed[1]);
            bytes[i] ^= 1;
            ASSERT_FALSE(changed[0] == base[0] && changed[1] == base[1])
                << "length " << length << " byte " << i;
        }
    }
}

TEST(SpookyHash, IncrementalEqualsOneShot)
{
    const std::vector<char> bytes = PatternBytes(1000);
    struct Case
    {
        std::vector<size_t> pieces;
    };
    const Case cases[] = {
        {{100, 300}},     {{0}},
        {{50, 60}},       {{191}},
        {{192}},          {{193}},
        {{95, 1, 1, 95}}, {{191, 1}},
        {{191, 2}},       {{1, 191, 1}},
        {{96, 96, 96}},   {{200, 0, 300, 500}},
        {{7, 290, 301}},  {{192, 192, 1, 95}},
    };
    for (const Case& c : cases)
    {
        SpookyHash state;
        state.Init(11, 22);
        size_t total = 0;
        for (size_t piece : c.pieces)
        {
            state.Update(bytes.data() + total, piece);
            total += piece;
        }
        std::uint64_t incremental[2];
        state.Final(&incremental[0], &incremental[1]);
        std::uint64_t oneShot[2] = {11, 22};
        SpookyHash128(bytes.data(), total, &oneShot[0], &oneShot[1]);
        EXPECT_EQ(incremental[0], oneShot[0]) << "total " << total;
        EXPECT_EQ(incremental[1], oneShot[1]) << "total " << total;
    }
}

TEST(SpookyHash, ReadsUnalignedInput)
{
    const std::vector<char> bytes = PatternBytes(400);
    std::vector<char> shifted(401);
    std::memcpy(shifted.data() + 1, bytes.data(), 400);
    for (size_t length : {size_t(37), size_t(250)})
    {
        std::uint64_t a[2] = {0, 0};
        std::uint64_t b[2] = {0, 0};
        SpookyHash128(bytes.data(), length, &a[0], &a[1]);
        SpookyHash128(shifted.data() + 1, length, &b[0], &b[1]);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
    }
}

// farmhash's "cc" variant is CityHash 1.1.1 for the 32- and 128-bit hashes.
class CityHashOracle : public testing::Test
{
protected:
    using Hash32Function = std::uint32_t(const char*, size_t);
    using Hash128Function = std::pair<std::uint64_t, std::uint64_t>(const char*, size_t);
    using Hash128SeedFunction =
        std::pair<std::uint64_t, std::uint64_t>(const char*, size_t, std::pair<std::uint64_t, std::uint64_t>);

    OracleLibrary m_Library{"libfarmhash.so.0"};
    Hash32Function* m_Hash32 = m_Library.Lookup<Hash32Function>("_ZN10farmhashcc6Hash32EPKcm");
    Hash128Function* m_Hash128 = m_Library.Lookup<Hash128Function>("_ZN10farmhashcc14Fingerprint128EPKcm");
    Hash128SeedFunction* m_Hash128WithSeed =
        m_Library.Lookup<Hash128SeedFunction>("_ZN10farmhashcc19CityHash128WithSeedEPKcmSt4pairImmE");
};

TEST_F(CityHashOracle, ThirtyTwoAndOneTwentyEightBitHashesAgreeForEveryLengthUpTo600)
{
    ASSERT_TRUE(m_Hash32 != nullptr && m_Hash128 != nullptr && m_Hash128WithSeed != nullptr)
        << "farmhash (libfarmhash-dev) is a test dependency";
    const std::vector<char> bytes = PatternBytes(600);
    for (size_t length = 0; length <= 600; ++length)
    {
        ASSERT_EQ(CityHash32(bytes.data(), length), m_Hash32(bytes.data(), length)) << length;
        const CityHashUInt128 ours = CityHash128(bytes.data(), length);
        const auto theirs = m_Hash128(bytes.data(), length);
        ASSERT_EQ(ours.low, theirs.first) << length;
        ASSERT_EQ(ours.high, theirs.second) << length;
        const CityHashUInt128 seeded = CityHash128WithSeed(bytes.data(), length, {0x1234, 0x5678});
        const auto seededTheirs = m_Hash128WithSeed(bytes.data(), length, {0x1234, 0x5678});
        ASSERT_EQ(seeded.low, seededTheirs.first) << length;
        ASSERT_EQ(seeded.high, seededTheirs.second) << length;
    }
}

TEST(CityHash, SixtyFourBitPathsUseEveryByte)
{
    // The empty input hashes to the third constant of the algorithm.
    EXPECT_EQ(CityHash64("", 0), 0x9ae16a3b2f90404full);
    for (size_t length : {size_t(1), size_t(4), size_t(8), size_t(16), size_t(17), size_t(32), size_t(33),
                          size_t(64), size_t(65), size_t(128), size_t(129), size_t(200)})
    {
        std::vector<char> bytes = PatternBytes(length);
        const std::uint64_t base = CityHash64(bytes.data(), length);
        for (size_t i = 0; i < length; ++i)
        {
            bytes[i] ^= 0x10;
            ASSERT_NE(CityHash64(bytes.data(), length), base) << "length " << length << " byte " << i;
            bytes[i] ^= 0x10;
        }
    }
}

TEST(CityHash, SeededSixtyFourBitHashesFoldTheSeeds)
{
    const std::vector<char> bytes = PatternBytes(100);
    for (size_t length : {size_t(0), size_t(16), size_t(17), size_t(64), size_t(65)})
    {
        EXPECT_EQ(CityHash64WithSeed(bytes.data(), length, 77),
                  CityHash64WithSeeds(bytes.data(), length, 0x9ae16a3b2f90404full, 77));
        EXPECT_NE(CityHash64WithSeeds(bytes.data(), length, 1, 2),
                  CityHash64WithSeeds(bytes.data(), length, 1, 3));
        EXPECT_NE(CityHash64WithSeed(bytes.data(), length, 5), CityHash64(bytes.data(), length));
    }
}
} // namespace
