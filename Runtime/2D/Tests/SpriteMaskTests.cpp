// The sprite mask's own values: defaults, reset, the consistency rules, its two sorting entries
// through the renderer interface, and its stored form.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/2D/Tests/SpriteMaskTestFixture.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Serialize/Tests/RecordingIDMapping.h"

namespace
{
std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

bool SameEntry(const SortingEntry& entry, std::uint32_t key, std::uint32_t group)
{
    return entry.sortKey == key && entry.sortingGroup == group;
}
} // namespace

TEST_F(SpriteMaskTest, ANewMaskHasNoSpriteTheDefaultCutoffAndTwoEntriesSpanningEveryPosition)
{
    SpriteMask* mask = MakeMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetRendererType(), kRendererTypeSpriteMask);
    EXPECT_EQ(mask->GetSpriteInstanceID(), 0);
    EXPECT_EQ(mask->GetCachedSprite(), nullptr);
    EXPECT_EQ(Bits(mask->GetAlphaCutoff()), 0x3e4ccccdu);
    EXPECT_FALSE(mask->IsCustomRangeActive());
    EXPECT_EQ(mask->GetFrontSortingLayer(), 0);
    EXPECT_EQ(mask->GetBackSortingOrder(), 0);
    Renderer& renderer = *mask;
    ASSERT_EQ(renderer.GetSortingEntryCount(), 2u);
    // Woken when added: without a custom range the back key is 0 and the front key the highest.
    EXPECT_TRUE(SameEntry(renderer.GetSortingEntry(0), 0, 0xFFFFF000u));
    EXPECT_TRUE(SameEntry(renderer.GetSortingEntry(1), 0xFFFFFFFFu, 0xFFFFF000u));
}

TEST_F(SpriteMaskTest, ResetForgetsTheSpriteAndCutoffAndKeepsTheRangeAndEntries)
{
    SpriteMask* mask = MakeMask();
    Sprite* sprite = MakeSprite();
    ASSERT_TRUE(mask != nullptr && sprite != nullptr);
    mask->SetSprite(sprite);
    mask->SetAlphaCutoff(0.7f);
    mask->SetCustomRangeActive(true);
    mask->SetFrontRange(3, 4);
    mask->SetBackRange(1, -2);
    mask->SetSortingGroupID(77, 0);
    const SortingEntry back = mask->GetSortingEntry(0);
    const SortingEntry front = mask->GetSortingEntry(1);
    mask->Reset();
    EXPECT_EQ(mask->GetSpriteInstanceID(), 0);
    EXPECT_EQ(mask->GetCachedSprite(), nullptr);
    EXPECT_EQ(Bits(mask->GetAlphaCutoff()), 0x3e4ccccdu);
    EXPECT_TRUE(mask->IsCustomRangeActive());
    EXPECT_EQ(mask->GetFrontSortingLayer(), 3);
    EXPECT_EQ(mask->GetBackSortingOrder(), -2);
    EXPECT_TRUE(SameEntry(mask->GetSortingEntry(0), back.sortKey, back.sortingGroup));
    EXPECT_TRUE(SameEntry(mask->GetSortingEntry(1), front.sortKey, front.sortingGroup));
    DeleteObject(sprite);
}

TEST_F(SpriteMaskTest, ConsistencyKeepsTheCutoffInRangeAndTheBackNeverAboveTheFront)
{
    struct Case
    {
        float cutoff;
        std::int16_t frontLayer, frontOrder, backLayer, backOrder;
        float cutoffAfter;
        std::int16_t backLayerAfter, backOrderAfter;
    };
    const Case cases[] = {
        {-0.5f, 0, 0, 0, 0, 0.0f, 0, 0},
        {1.7f, 0, 0, 0, 0, 1.0f, 0, 0},
        {0.35f, 0, 0, 0, 0, 0.35f, 0, 0},
        // The back layer lowered to the front one; the layers then equal, the smaller order wins.
        {0.2f, 2, 1, 5, 9, 0.2f, 2, 1},
        {0.2f, 2, 9, 5, 1, 0.2f, 2, 1},
        // Back below front: nothing changes, the orders are compared only for equal layers.
        {0.2f, 5, 1, 2, 9, 0.2f, 2, 9},
        // Equal layers: the back order lowered; signed comparison.
        {0.2f, -3, -7, -3, 4, 0.2f, -3, -7},
        {0.2f, -3, 4, -3, -7, 0.2f, -3, -7},
    };
    SpriteMask* mask = MakeMask();
    ASSERT_NE(mask, nullptr);
    for (const Case& c : cases)
    {
        mask->SetAlphaCutoff(c.cutoff);
        mask->SetFrontRange(c.frontLayer, c.frontOrder);
        mask->SetBackRange(c.backLayer, c.backOrder);
        mask->CheckConsistency();
        EXPECT_EQ(mask->GetAlphaCutoff(), c.cutoffAfter) << c.cutoff;
        EXPECT_EQ(mask->GetBackSortingLayer(), c.backLayerAfter) << c.frontLayer << " " << c.backLayer;
        EXPECT_EQ(mask->GetBackSortingOrder(), c.backOrderAfter) << c.frontOrder << " " << c.backOrder;
        EXPECT_EQ(mask->GetFrontSortingLayer(), c.frontLayer);
        EXPECT_EQ(mask->GetFrontSortingOrder(), c.frontOrder);
    }
}

TEST_F(SpriteMaskTest, TheCustomRangeGivesTheBackAndFrontKeys)
{
    SpriteMask* mask = MakeMask();
    ASSERT_NE(mask, nullptr);
    mask->SetBackRange(-1, 5);
    mask->SetFrontRange(2, -3);
    EXPECT_EQ(mask->GetSortingEntry(0).sortKey, 0u) << "no custom range yet";
    mask->SetCustomRangeActive(true);
    EXPECT_EQ(mask->GetSortingEntry(0).sortKey, (0x7FFFu << 16) | 0x8005u);
    EXPECT_EQ(mask->GetSortingEntry(1).sortKey, (0x8002u << 16) | 0x7FFDu);
    mask->SetCustomRangeActive(false);
    EXPECT_EQ(mask->GetSortingEntry(0).sortKey, 0u);
    EXPECT_EQ(mask->GetSortingEntry(1).sortKey, 0xFFFFFFFFu);
}

TEST_F(SpriteMaskTest, SortingGroupAccessorsReachEachEntryThroughTheRendererInterface)
{
    SpriteMask* mask = MakeMask();
    ASSERT_NE(mask, nullptr);
    Renderer& renderer = *mask;
    renderer.SetSortingGroupOrder(0xABC, 1);
    // The ID's bits above bit 19 are lost; the group order stays.
    renderer.SetSortingGroupID(0x123456, 1);
    EXPECT_EQ(renderer.GetSortingEntry(1).sortingGroup, (0x23456u << 12) | 0xABCu);
    EXPECT_EQ(renderer.GetSortingGroupID(1), 0x23456u);
    EXPECT_EQ(renderer.GetSortingGroupOrder(1), 0xABCu);
    // An order keeps only its low 12 bits and leaves the ID.
    renderer.SetSortingGroupOrder(0x1F0F, 1);
    EXPECT_EQ(renderer.GetSortingEntry(1).sortingGroup, (0x23456u << 12) | 0xF0Fu);
    EXPECT_EQ(renderer.GetSortingEntry(0).sortingGroup, 0xFFFFF000u) << "entry 0 untouched";
    renderer.SetSortingEntry(SortingEntry{0x01020304u, 0x00005006u}, 0);
    EXPECT_TRUE(SameEntry(renderer.GetSortingEntry(0), 0x01020304u, 0x00005006u));
    EXPECT_EQ(renderer.GetSortingGroupID(0), 5u);
    EXPECT_EQ(renderer.GetSortingGroupOrder(0), 6u);
}

TEST_F(SpriteMaskTest, APlainRendererHasOneEntryWhateverTheIndex)
{
    GameObject* go = Make("Box", "BoxRenderer");
    ASSERT_NE(go, nullptr);
    Renderer& renderer = *go->QueryComponent<rendertest::BoxRenderer>();
    EXPECT_EQ(renderer.GetSortingEntryCount(), 1u);
    EXPECT_TRUE(SameEntry(renderer.GetSortingEntry(0), 0x80008000u, 0xFFFFF000u));
    renderer.SetSortingGroupID(9, 1);
    renderer.SetSortingGroupOrder(3, 5);
    EXPECT_TRUE(SameEntry(renderer.GetSortingEntry(0), 0x80008000u, (9u << 12) | 3u));
    renderer.SetSortingOrder(1);
    EXPECT_EQ(renderer.GetSortingEntry(7).sortKey, 0x80008001u) << "the sorting word is the entry's key";
}

TEST_F(SpriteMaskTest, TheRemapperVisitsTheSpriteAfterTheRenderersReferencesAndWritesBackOnlyWhenAsked)
{
    SpriteMask* mask = MakeMask();
    Sprite* sprite = MakeSprite();
    ASSERT_TRUE(mask != nullptr && sprite != nullptr);
    mask->SetSprite(sprite);
    const InstanceID id = sprite->GetInstanceID();
    for (bool writeBack : {false, true})
    {
        RecordingIDMapping mapping;
        PPtrRemapTransfer remapper(kNoTransferFlags, writeBack);
        remapper.SetIDMapping(&mapping);
        mask->VirtualTransferRemap(remapper);
        ASSERT_FALSE(mapping.asked.empty());
        EXPECT_EQ(mapping.asked.back(), id) << "the sprite comes last";
        EXPECT_EQ(mask->GetSpriteInstanceID(), writeBack ? id + 1000 : id);
    }
    DeleteObject(sprite);
}

TEST_F(SpriteMaskTest, TheStoredFormFollowsTheRendererFieldsAndReadsBack)
{
    // Masks of no game object, so the stored owner link is empty on both sides.
    auto produce = []
    { return static_cast<SpriteMask*>(ProduceObject(TypeOf<SpriteMask>(), 0, kMemBaseObject, kCreateObjectDefault)); };
    SpriteMask* mask = produce();
    SpriteMask* copy = produce();
    ASSERT_TRUE(mask != nullptr && copy != nullptr);
    mask->SetAlphaCutoff(0.75f);
    mask->SetFrontRange(3, -4);
    mask->SetBackRange(-5, 6);
    mask->SetCustomRangeActive(true);
    const TestBytes bytes = WriteObjectStream(*mask);
    // The mask's own part follows the renderer's: the sprite link, the cutoff, the front and back
    // layers, the front and back orders (SInt16) and the flag, aligned.
    StreamBytes own(false);
    own.Link(0).U32(Bits(0.75f)).U16(3).U16(static_cast<std::uint16_t>(-5));
    own.U16(static_cast<std::uint16_t>(-4)).U16(6).U8(1).Align();
    const TestBytes& ownBytes = own.Bytes();
    ASSERT_GT(bytes.size(), ownBytes.size());
    EXPECT_EQ(TestBytes(bytes.end() - static_cast<std::ptrdiff_t>(ownBytes.size()), bytes.end()), ownBytes);

    const TestReadResult read = ReadObjectStream(*copy, bytes);
    EXPECT_EQ(read.consumed, bytes.size());
    EXPECT_FALSE(read.outOfBounds);
    copy->AwakeFromLoad(0);
    EXPECT_EQ(copy->GetAlphaCutoff(), 0.75f);
    EXPECT_EQ(copy->GetFrontSortingOrder(), -4);
    EXPECT_EQ(copy->GetBackSortingLayer(), -5);
    EXPECT_TRUE(copy->IsCustomRangeActive());
    EXPECT_EQ(copy->GetSortingEntry(0).sortKey, mask->GetSortingEntry(0).sortKey);
    EXPECT_EQ(copy->GetSortingEntry(1).sortKey, mask->GetSortingEntry(1).sortKey);
    DeleteObject(mask);
    DeleteObject(copy);
}
