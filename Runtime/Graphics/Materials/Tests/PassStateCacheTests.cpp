// The per-pass recording slots of a material: four keyword sets fill four slots, a fifth takes
// the slot used least recently, a hit moves the slot that hit to the front (the one whose key
// matched, not the one at the hit's position), Clear releases every recording (ASan counts them),
// and a shader variant freed since the entries were made empties the cache.

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"
#include "Runtime/Graphics/Materials/PassStateCache.h"
#include "Runtime/Shaders/ShaderVariantGeneration.h"

namespace
{
GfxDisplayList* NewRecording()
{
    return MOXEL_NEW(GfxDisplayList, kMemGfxDevice, kMemGfxDevice, "", 0, ClientRecordingContext());
}

ShaderKeywordSet Keys(int index)
{
    ShaderKeywordSet set;
    set.Enable(index);
    return set;
}

ShaderSubProgram* Output(std::uintptr_t tag)
{
    return reinterpret_cast<ShaderSubProgram*>(tag);
}

void StoreKey(PassStateCacheEntry& entry, int key)
{
    ShaderSubProgram* output[kPassStateOutputCount] = {};
    output[1] = Output(0x100 + static_cast<std::uintptr_t>(key));
    entry.Store(Keys(key), output, NewRecording());
}

// The slot each order position names, with the valid bit.
std::vector<int> Order(const PassStateCacheEntry& entry)
{
    return {entry.order[0], entry.order[1], entry.order[2], entry.order[3]};
}

TEST(PassStateCacheEntry, SlotsFillInTurnAndAFifthKeyTakesTheLeastRecentlyUsedSlot)
{
    PassStateCacheEntry entry;
    EXPECT_EQ(Order(entry), std::vector<int>({3, 2, 1, 0})) << "a fresh entry, nothing valid";
    EXPECT_EQ(entry.Find(ShaderKeywordSet()), nullptr) << "an empty entry misses";
    for (int key = 0; key < 4; ++key)
        StoreKey(entry, key);
    EXPECT_EQ(Order(entry), std::vector<int>({0x83, 0x82, 0x81, 0x80}));
    for (int key = 0; key < 4; ++key)
    {
        EXPECT_EQ(entry.variants[key].key, Keys(key)) << "insertion k fills slot k";
        EXPECT_NE(entry.variants[key].recording, nullptr);
    }
    StoreKey(entry, 4);
    EXPECT_EQ(entry.variants[0].key, Keys(4)) << "the fifth replaces the first stored";
    EXPECT_EQ(entry.Find(Keys(0)), nullptr);
    ASSERT_NE(entry.Find(Keys(4)), nullptr);
    EXPECT_EQ(entry.Find(Keys(4))->output[1], Output(0x104));
    entry.Reset();
}

TEST(PassStateCacheEntry, AHitMovesTheSlotThatHitToTheFront)
{
    PassStateCacheEntry entry;
    for (int key = 0; key < 4; ++key) // A, B, C, D in slots 0 to 3
        StoreKey(entry, key);
    // B sits in slot 1, named at position 2: that byte moves forward.
    PassStateVariant* hit = entry.Find(Keys(1));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit, &entry.variants[1]);
    EXPECT_EQ(Order(entry), std::vector<int>({0x81, 0x83, 0x82, 0x80}));
    // The next miss replaces A (slot 0), the one used least recently; B stays.
    StoreKey(entry, 7);
    EXPECT_EQ(entry.variants[0].key, Keys(7));
    EXPECT_NE(entry.Find(Keys(1)), nullptr);
    // A hit at the front changes nothing.
    const std::vector<int> before = Order(entry);
    EXPECT_NE(entry.Find(Keys(1)), nullptr);
    EXPECT_EQ(Order(entry), before);
    entry.Reset();
}

TEST(PassStateCache, ClearReleasesEveryRecordingAndKeepsNoEntry)
{
    PassStateCache cache(kMemDynamicArray);
    std::vector<GfxDisplayList*> held;
    for (std::uint64_t pass = 1; pass <= 3; ++pass)
    {
        PassStateCacheEntry* entry = cache.FindOrAdd(pass);
        ASSERT_NE(entry, nullptr);
        for (int key = 0; key < 4; ++key)
            StoreKey(*entry, key);
        for (const PassStateVariant& variant : entry->variants)
        {
            variant.recording->AddRef();
            held.push_back(variant.recording);
        }
    }
    EXPECT_EQ(cache.GetEntryCount(), 3u);
    EXPECT_EQ(cache.FindOrAdd(2), cache.FindOrAdd(2)) << "one entry per pass";
    EXPECT_EQ(cache.GetEntryCount(), 3u);
    cache.Clear();
    EXPECT_EQ(cache.GetEntryCount(), 0u);
    // The cache's twelve references are gone: these releases are the last (a leak otherwise).
    EXPECT_EQ(held.size(), 12u);
    for (GfxDisplayList* recording : held)
        recording->Release();
    PassStateCacheEntry* fresh = cache.FindOrAdd(1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Order(*fresh), std::vector<int>({3, 2, 1, 0}));
    EXPECT_EQ(fresh->variants[0].recording, nullptr);
}

TEST(PassStateCache, AFreedVariantSinceTheEntriesWereMadeEmptiesTheCache)
{
    PassStateCache cache(kMemDynamicArray);
    StoreKey(*cache.FindOrAdd(5), 0);
    ASSERT_NE(cache.FindOrAdd(5)->Find(Keys(0)), nullptr);
    BumpShaderVariantGeneration();
    PassStateCacheEntry* entry = cache.FindOrAdd(5);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Find(Keys(0)), nullptr) << "the slot may name a freed sub-program";
    EXPECT_EQ(cache.GetEntryCount(), 1u);
}
} // namespace
