#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/VersionedIndexAllocator.h"

namespace
{
Hash128 SequenceHash()
{
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<std::uint8_t>(0x10 * i + 0x0f - i);
    return Hash128(bytes, 16);
}

TEST(Hash128, TextRoundTripAndCase)
{
    EXPECT_EQ(Hash128ToString(Hash128()), core::string("00000000000000000000000000000000"));
    const Hash128 hash = SequenceHash();
    const core::string text = Hash128ToString(hash);
    EXPECT_EQ(text, core::string("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
    EXPECT_EQ(text.get_memory_label(), kMemString);
    EXPECT_EQ(StringToHash128(text), hash);
    EXPECT_EQ(StringToHash128("0F1E2D3C4B5A69788796A5B4C3D2E1F0", 32), hash);
    EXPECT_TRUE(Hash128WordsToString(1, 0, 0, 0).compare("01000000000000000000000000000000") == 0);
}

TEST(Hash128, ParserLengthsAndBadDigits)
{
    const char* full = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    const Hash128 hash = SequenceHash();
    const Hash128 odd = StringToHash128(full, 31); // 15 bytes, the odd character ignored
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(odd.GetByte(i), hash.GetByte(i));
    EXPECT_EQ(odd.GetByte(15), 0);
    const core::string longer = core::string(full) + "ffffffff";
    EXPECT_EQ(StringToHash128(longer), hash);
    EXPECT_EQ(StringToHash128("f", 1), Hash128());
    EXPECT_EQ(StringToHash128("zf", 2).GetByte(0), 0x0f);
}

TEST(Hash128, BytesConstructorAndFold)
{
    const std::uint8_t bytes[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const Hash128 cut(bytes, 20);
    EXPECT_EQ(cut.GetByte(15), 16);
    const Hash128 padded(bytes, 3);
    EXPECT_EQ(padded.GetByte(2), 3);
    EXPECT_EQ(padded.GetByte(3), 0);
    EXPECT_EQ(FoldHash128To32(cut), 0x04030201u ^ 0x08070605u ^ 0x0c0b0a09u ^ 0x100f0e0du);
}

TEST(Hash128, SpookyHashFillsTheHalves)
{
    Hash128 hash;
    SpookyHash128("", 0, &hash.u64[0], &hash.u64[1]);
    EXPECT_EQ(hash.GetWord(0), 0x6bf50919u);
}

TEST(VersionedIndexAllocator, HandsOutIndicesAndVersions)
{
    VersionedIndexAllocator allocator(kMemUtility);
    EXPECT_FALSE(allocator.IsValid(0));
    const std::uint32_t first = allocator.AllocateHandle();
    EXPECT_EQ(first, (1u << 24) | 1u);
    EXPECT_EQ(allocator.Allocate(), 2u);
    EXPECT_FALSE(allocator.IsValid((1u << 24) | 3u)); // never handed out
    EXPECT_TRUE(allocator.IsValid(first));
    EXPECT_TRUE(allocator.FreeHandle(first));
    EXPECT_FALSE(allocator.IsValid(first));
    const std::uint32_t again = allocator.AllocateHandle();
    EXPECT_EQ(again, (2u << 24) | 1u);
    EXPECT_FALSE(allocator.IsValid(first));
    EXPECT_TRUE(allocator.IsValid(again));
    allocator.Destroy();
}

TEST(VersionedIndexAllocator, VersionWrapsAfter256Reuses)
{
    VersionedIndexAllocator allocator(kMemUtility);
    const std::uint32_t handle = allocator.AllocateHandle();
    std::uint32_t current = handle;
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_TRUE(allocator.FreeHandle(current));
        current = allocator.AllocateHandle();
        ASSERT_EQ(current & 0xFFFFFFu, 1u);
    }
    EXPECT_EQ(current, handle);
    allocator.Destroy();
}

TEST(VersionedIndexAllocator, FreeAllInvalidatesAndReusesHighestFirst)
{
    VersionedIndexAllocator allocator(kMemUtility);
    std::uint32_t handles[4];
    for (std::uint32_t& handle : handles)
        handle = allocator.AllocateHandle();
    EXPECT_TRUE(allocator.Free(2));
    allocator.FreeAll();
    for (std::uint32_t handle : handles)
        EXPECT_FALSE(allocator.IsValid(handle));
    EXPECT_EQ(allocator.AllocateHandle(), (2u << 24) | 4u);
    EXPECT_EQ(allocator.Allocate(), 3u);
    EXPECT_EQ(allocator.Allocate(), 1u);
    EXPECT_EQ(allocator.AllocateHandle(), (2u << 24) | 2u); // already free: FreeAll left it alone
    EXPECT_EQ(allocator.GetEntryCount(), 5u);
    allocator.Destroy();
}

TEST(VersionedIndexAllocator, RefusesFreeingWhatIsNotAllocated)
{
    LogCapture capture;
    VersionedIndexAllocator allocator(kMemUtility);
    const std::uint32_t a = allocator.Allocate();
    const std::uint32_t b = allocator.Allocate();
    EXPECT_TRUE(allocator.Free(a));
    EXPECT_FALSE(allocator.Free(a)); // twice
    EXPECT_FALSE(allocator.Free(0));
    EXPECT_FALSE(allocator.Free(99));
    EXPECT_EQ(capture.Entries().size(), 3u);
    // The free list is intact: a comes back once, then a fresh index.
    EXPECT_EQ(allocator.Allocate(), a);
    EXPECT_EQ(allocator.Allocate(), b + 1);
    allocator.Destroy();
    EXPECT_EQ(allocator.Allocate(), 0u);
    EXPECT_EQ(capture.Entries().size(), 4u);
}
} // namespace
