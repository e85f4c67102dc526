#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/GUIStyleTestHelpers.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/Tests/SerializeMathTestHelpers.h"
#include "Runtime/Serialize/TransferConverters.h"

namespace
{
// The stored form of a style built field by field from its documented layout (references as
// instance ID and a zero path ID, as memory transfers keep them).
TestBytes StyleFixture(const GUIStyle& style, bool bigEndian)
{
    FixtureBytes bytes(bigEndian);
    bytes.I32(static_cast<std::int32_t>(style.m_Name.size()));
    for (char c : style.m_Name)
        bytes.U8(static_cast<std::uint8_t>(c));
    bytes.PadTo4();
    const GUIStyleState* states[] = {&style.m_Normal,   &style.m_Hover,    &style.m_Active,
                                     &style.m_Focused,  &style.m_OnNormal, &style.m_OnHover,
                                     &style.m_OnActive, &style.m_OnFocused};
    for (const GUIStyleState* state : states)
    {
        bytes.I32(state->m_Background.m_InstanceID).U32(0).U32(0);
        bytes.F32(state->m_TextColor.r)
            .F32(state->m_TextColor.g)
            .F32(state->m_TextColor.b)
            .F32(state->m_TextColor.a);
    }
    for (const RectOffset* offset : {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow})
        bytes.I32(offset->m_Left).I32(offset->m_Right).I32(offset->m_Top).I32(offset->m_Bottom);
    bytes.I32(style.m_Font.m_InstanceID).U32(0).U32(0);
    bytes.I32(style.m_FontSize).I32(style.m_FontStyle).I32(style.m_Alignment);
    bytes.U8(style.m_WordWrap).U8(style.m_RichText).PadTo4();
    bytes.I32(style.m_TextClipping).I32(style.m_ImagePosition);
    bytes.F32(style.m_ContentOffset.x)
        .F32(style.m_ContentOffset.y)
        .F32(style.m_FixedWidth)
        .F32(style.m_FixedHeight);
    bytes.U8(style.m_StretchWidth).U8(style.m_StretchHeight).PadTo4();
    return bytes.Bytes();
}

TEST(GUIStyleTransfer, ADefaultStyleWithAnEmptyNameTakes348BytesWithItsFlagBytesInPlace)
{
    GUIStyle style;
    const TestBytes bytes = WriteToBytes(style);
    ASSERT_EQ(bytes.size(), 348u);
    EXPECT_EQ(bytes, StyleFixture(style, false));
    // The text colour of every state starts opaque black.
    EXPECT_EQ(bytes[4 + 12 + 12], 0x00);
    EXPECT_EQ(bytes[4 + 12 + 15], 0x3F);
    // Word wrap and rich text follow the font reference and three ints; the stretch bytes end it.
    const size_t flags = 4 + 8 * 28 + 4 * 16 + 12 + 12;
    EXPECT_EQ(bytes[flags], 0);
    EXPECT_EQ(bytes[flags + 1], 1);
    EXPECT_EQ(bytes[344], 1);
    EXPECT_EQ(bytes[345], 0);
}

TEST(GUIStyleTransfer, AThreeCharacterNameIsFollowedByOnePaddingByte)
{
    GUIStyle style;
    style.m_Name = core::string("abc");
    const TestBytes bytes = WriteToBytes(style);
    ASSERT_EQ(bytes.size(), 352u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 7), "abc");
    EXPECT_EQ(bytes[7], 0);
}

TEST(GUIStyleTransfer, WritesTheDocumentedLayoutAndReadsItBackInBothByteOrders)
{
    GUIStyle style = MakeDistinctStyle();
    EXPECT_EQ(WriteToBytes<StreamWriteTransfer>(style), StyleFixture(style, false));
    EXPECT_EQ(WriteToBytes<SwappedStreamWriteTransfer>(style), StyleFixture(style, true));
    for (bool bigEndian : {false, true})
    {
        for (std::uint64_t blockSize : {4u, 16u, 4096u})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian" : "little-endian") + ", blocks of " +
                         std::to_string(blockSize));
            GUIStyle read;
            read.m_ClipOffset = Vector2f(3.0f, 4.0f);
            const TestBytes fixture = StyleFixture(style, bigEndian);
            const TestReadResult result =
                bigEndian ? ReadFromBytes<SwappedStreamReadTransfer>(read, fixture, blockSize)
                          : ReadFromBytes<StreamReadTransfer>(read, fixture, blockSize);
            EXPECT_FALSE(result.outOfBounds);
            EXPECT_EQ(result.consumed, fixture.size());
            // The name's characters are bytes, never swapped; the target's clip offset is its own.
            GUIStyle expected = style;
            expected.m_ClipOffset = Vector2f(3.0f, 4.0f);
            EXPECT_EQ(DescribeStyleDifferences(read, expected), "");
        }
    }
}

TEST(GUIStyleTransfer, OutsideFilesAReferenceIsReadFromItsFileIDAloneAndItsPathIDDropped)
{
    GUIStyle style = MakeDistinctStyle();
    TestBytes bytes = StyleFixture(style, false);
    // The path ID of the first background and of the font set to values that must be dropped.
    const size_t firstPathID = 4 + 4 + 4;
    const size_t fontPathID = 4 + 4 + 8 * 28 + 4 * 16 + 4;
    for (size_t i = 0; i < 8; ++i)
    {
        bytes[firstPathID + i] = static_cast<std::uint8_t>(0x11 * (i + 1));
        bytes[fontPathID + i] = 0xFF;
    }
    GUIStyle read;
    EXPECT_FALSE(ReadFromBytes(read, bytes).outOfBounds);
    EXPECT_EQ(DescribeStyleDifferences(read, style), "");
}

TEST(GUIStyleTransfer, ATruncatedStreamIsReportedAndKeepsWhatWasRead)
{
    GUIStyle style = MakeDistinctStyle();
    TestBytes bytes = StyleFixture(style, false);
    bytes.resize(4 + 3 + 1 + 28);
    GUIStyle read;
    LogCapture log;
    const TestReadResult result = ReadFromBytes(read, bytes);
    EXPECT_TRUE(result.outOfBounds);
    EXPECT_FALSE(log.Entries().empty());
    EXPECT_EQ(read.m_Name, core::string("box"));
    EXPECT_EQ(read.m_Normal.m_Background.m_InstanceID, 10);

    // A name length far past the data is caught by the range, not allocated.
    TestBytes huge = StyleFixture(style, false);
    huge[3] = 0x7F;
    GUIStyle hugeRead;
    EXPECT_TRUE(ReadFromBytes(hugeRead, huge).outOfBounds);
    EXPECT_LT(hugeRead.m_Name.size(), huge.size());
}

TEST(GUIStyleTransfer, TypeTreeNodesCarryTheirSizesFlagsAndAlignment)
{
    GUIStyle style;
    TypeTree tree;
    ASSERT_TRUE(BuildTypeTree(style, tree));
    const std::vector<std::string> lines = DescribeTree(tree);
    // Style, the string's four nodes, eight states of nine, four offsets of five, the font's three
    // and the fourteen nodes of the settings.
    ASSERT_EQ(lines.size(), 1u + 4 + 8 * 9 + 4 * 5 + 3 + 14);
    EXPECT_EQ(lines[0], "0 Base : GUIStyle v1 size-1 meta8000");
    EXPECT_EQ(lines[1], "1 m_Name : string v1 size-1 metac000");
    EXPECT_EQ(lines[2], "2 Array : Array v1 size-1 meta4001");
    EXPECT_EQ(lines[3], "3 size : int v1 size4 meta1");
    EXPECT_EQ(lines[4], "3 data : char v1 size1 meta1");
    EXPECT_EQ(lines[5], "1 m_Normal : GUIStyleState v1 size28 meta0");
    EXPECT_EQ(lines[6], "2 m_Background : PPtr<Texture2D> v1 size12 meta0");
    EXPECT_EQ(lines[7], "3 m_FileID : int v1 size4 meta1");
    EXPECT_EQ(lines[8], "3 m_PathID : SInt64 v1 size8 meta1");
    EXPECT_EQ(lines[9], "2 m_TextColor : ColorRGBA v1 size16 meta200000");
    EXPECT_EQ(lines[10], "3 r : float v1 size4 meta200001");
    EXPECT_EQ(lines[13], "3 a : float v1 size4 meta200001");
    EXPECT_EQ(lines[5 + 7 * 9], "1 m_OnFocused : GUIStyleState v1 size28 meta0");
    const size_t offsets = 5 + 8 * 9;
    EXPECT_EQ(lines[offsets], "1 m_Border : RectOffset v1 size16 meta0");
    EXPECT_EQ(lines[offsets + 1], "2 m_Left : int v1 size4 meta0");
    EXPECT_EQ(lines[offsets + 15], "1 m_Overflow : RectOffset v1 size16 meta0");
    const size_t font = offsets + 20;
    EXPECT_EQ(lines[font], "1 m_Font : PPtr<Font> v1 size12 meta0");
    EXPECT_EQ(lines[font + 3], "1 m_FontSize : int v1 size4 meta0");
    EXPECT_EQ(lines[font + 5], "1 m_Alignment : int v1 size4 meta0");
    EXPECT_EQ(lines[font + 6], "1 m_WordWrap : bool v1 size1 meta0");
    EXPECT_EQ(lines[font + 7], "1 m_RichText : bool v1 size1 meta4000");
    EXPECT_EQ(lines[font + 8], "1 m_TextClipping : int v1 size4 meta0");
    EXPECT_EQ(lines[font + 10], "1 m_ContentOffset : Vector2f v1 size8 meta200000");
    EXPECT_EQ(lines[font + 11], "2 x : float v1 size4 meta200000");
    EXPECT_EQ(lines[font + 13], "1 m_FixedWidth : float v1 size4 meta0");
    EXPECT_EQ(lines[font + 15], "1 m_StretchWidth : bool v1 size1 meta0");
    EXPECT_EQ(lines[font + 16], "1 m_StretchHeight : bool v1 size1 meta4000");
}

// Maps every ID it is asked about to ID + 1000 and records the order of the questions.
class OffsetMapping : public InstanceIDMapping
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        asked.push_back(oldID);
        return oldID + 1000;
    }
    std::vector<InstanceID> asked;
};

TEST(GUIStyleTransfer, RemappingVisitsTheBackgroundsThenTheFontAndStoresOnlyWithWriteBack)
{
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack ? "write-back" : "collect only");
        GUIStyle style = MakeDistinctStyle();
        OffsetMapping mapping;
        PPtrRemapTransfer remap(kNoTransferFlags, writeBack);
        remap.SetIDMapping(&mapping);
        style.Transfer(remap);
        EXPECT_EQ(mapping.asked, (std::vector<InstanceID>{10, 11, 12, 13, 14, 15, 16, 17, -7}));
        GUIStyle expected = MakeDistinctStyle();
        if (writeBack)
        {
            for (GUIStyleState* state :
                 {&expected.m_Normal, &expected.m_Hover, &expected.m_Active, &expected.m_Focused,
                  &expected.m_OnNormal, &expected.m_OnHover, &expected.m_OnActive, &expected.m_OnFocused})
                state->m_Background.m_InstanceID += 1000;
            expected.m_Font.m_InstanceID += 1000;
        }
        EXPECT_EQ(DescribeStyleDifferences(style, expected), "");
    }
}

class GUIStyleSafeReadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeTypeConverterTable();
        RegisterTypeConverters();
    }
    void TearDown() override { CleanupTypeConverterTable(); }
};

TEST_F(GUIStyleSafeReadTest, ReadsTheCurrentLayoutInBothByteOrders)
{
    GUIStyle stored = MakeDistinctStyle();
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        StoredForm form;
        MakeStoredForm(stored, form, bigEndian);
        GUIStyle read;
        const SafeReadOutcome outcome = SafeReadFromStoredForm(
            read, form.tree, form.bytes, bigEndian ? kTransferSwapEndianess : kNoTransferFlags);
        EXPECT_TRUE(outcome.begun);
        EXPECT_FALSE(outcome.failed);
        EXPECT_FALSE(outcome.outOfBounds);
        EXPECT_EQ(DescribeStyleDifferences(read, stored), "");
    }
}

// An earlier layout: a few members in another order, the font size stored as a 16-bit integer,
// word wrap as an int, and the text colour of the normal state stored as a "Color" of the same members.
struct EarlierTextColor
{
    static const char* GetTypeString() { return "Color"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
    float r = 0.5f, g = 0.25f, b = 0.125f, a = 0.0f;
};
struct EarlierState
{
    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
    EarlierTextColor m_TextColor;
};
struct EarlierStyle
{
    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_Normal, "m_Normal");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
    }
    std::int16_t m_FontSize = 21;
    std::int32_t m_WordWrap = 0;
    EarlierState m_Normal;
    core::string m_Name = core::string("old");
};

TEST_F(GUIStyleSafeReadTest, AnEarlierLayoutIsReadByNameAndAbsentMembersKeepTheirValues)
{
    EarlierStyle stored;
    StoredForm form;
    MakeStoredForm(stored, form);
    GUIStyle read = MakeDistinctStyle();
    const SafeReadOutcome outcome = SafeReadFromStoredForm(read, form.tree, form.bytes);
    EXPECT_FALSE(outcome.failed);
    GUIStyle expected = MakeDistinctStyle();
    expected.m_Name = core::string("old");
    expected.m_FontSize = 21;
    expected.m_WordWrap = false;
    expected.m_Normal.m_TextColor = GUIStyleTextColor(0.5f, 0.25f, 0.125f, 0.0f);
    EXPECT_EQ(DescribeStyleDifferences(read, expected), "");
}
} // namespace
