#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/GradientTransfer.h"
#include "Runtime/Serialize/Tests/SerializeMathTestHelpers.h"

namespace
{
// Stream readers that take the data as the older layout (version 1), as a reader converting old
// data does; the big-endian one carries the swap flag as such readers do.
class VersionOneReadTransfer final : public BasicStreamReadTransfer<VersionOneReadTransfer, false>
{
public:
    bool IsVersionAtMost(int version) const { return version >= 1; }
};

class SwappedVersionOneReadTransfer final
    : public BasicStreamReadTransfer<SwappedVersionOneReadTransfer, true>
{
public:
    BlockCachedReader& SetupRead(TransferFlags flags, MemLabelIdentifier label)
    {
        return BasicStreamReadTransfer::SetupRead(flags | kTransferSwapEndianess, label);
    }
    bool IsVersionAtMost(int version) const { return version >= 1; }
};

// Colour keys red at 0, green at 0.5, blue at 1; alpha 0.25 at 0 and 1 at 1; fixed mode.
Gradient MakeGradient()
{
    const GradientColorKey colors[] = {
        {ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[] = {{0.25f, 0.0f}, {1.0f, 1.0f}};
    Gradient gradient;
    gradient.SetKeys(colors, 3, alphas, 2);
    gradient.SetMode(kGradientModeFixed);
    return gradient;
}

// The stored form of a gradient: eight float keys, sixteen times, mode, counts, padding.
TestBytes GradientFixture(bool bigEndian, const Gradient& gradient, std::uint8_t colorCount,
                          std::uint8_t alphaCount)
{
    FixtureBytes bytes(bigEndian);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        const ColorRGBAf& key = gradient.GetKey(i);
        bytes.F32(key.r).F32(key.g).F32(key.b).F32(key.a);
    }
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        bytes.U16(gradient.GetColorTime(i));
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        bytes.U16(gradient.GetAlphaTime(i));
    bytes.I32(gradient.GetMode()).U8(colorCount).U8(alphaCount).PadTo4();
    return bytes.Bytes();
}

bool SameGradient(const Gradient& a, const Gradient& b)
{
    if (a.GetNumColorKeys() != b.GetNumColorKeys() || a.GetNumAlphaKeys() != b.GetNumAlphaKeys() ||
        a.GetMode() != b.GetMode())
        return false;
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        if (!(a.GetKey(i) == b.GetKey(i)) || a.GetColorTime(i) != b.GetColorTime(i) ||
            a.GetAlphaTime(i) != b.GetAlphaTime(i))
            return false;
    return true;
}

TestReadResult ReadGradient(Gradient& gradient, const TestBytes& bytes, bool bigEndian,
                            std::uint64_t blockSize = 16)
{
    return bigEndian ? ReadFromBytes<SwappedStreamReadTransfer>(gradient, bytes, blockSize)
                     : ReadFromBytes<StreamReadTransfer>(gradient, bytes, blockSize);
}

TEST(GradientTransferTest, CurrentLayoutInBothOrders)
{
    Gradient gradient = MakeGradient();
    for (bool bigEndian : {false, true})
    {
        const TestBytes fixture = GradientFixture(bigEndian, gradient, 3, 2);
        ASSERT_EQ(fixture.size(), 168u);
        for (std::uint64_t blockSize : {16u, 20u, 4096u})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian" : "little-endian") + ", blocks of " +
                         std::to_string(blockSize));
            const TestBytes written = bigEndian
                                          ? WriteToBytes<SwappedStreamWriteTransfer>(gradient, blockSize)
                                          : WriteToBytes<StreamWriteTransfer>(gradient, blockSize);
            EXPECT_EQ(written, fixture);

            Gradient read;
            const TestReadResult result = ReadGradient(read, fixture, bigEndian, blockSize);
            EXPECT_FALSE(result.outOfBounds);
            EXPECT_EQ(result.consumed, 168u);
            EXPECT_TRUE(SameGradient(read, gradient));
            EXPECT_EQ(read.Evaluate(0.25f), ColorRGBAf(0, 1, 0, 1));
        }
    }
}

TEST(GradientTransferTest, VersionOneKeysAreBytesInStreamOrder)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        FixtureBytes bytes(bigEndian);
        // Both orders store a key's bytes red, green, blue, alpha.
        bytes.Raw({255, 0, 0, 255}).Raw({0x33, 0x66, 0x99, 0xCC});
        for (int i = 2; i < Gradient::kMaxKeys; ++i)
            bytes.Raw({0, 0, 0, 0});
        bytes.U16(0).U16(65535).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0);
        bytes.U16(0).U16(32768).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0);
        bytes.I32(kGradientModeBlend).U8(2).U8(2).PadTo4();
        ASSERT_EQ(bytes.Bytes().size(), 72u);

        Gradient gradient;
        const TestReadResult result =
            bigEndian ? ReadFromBytes<SwappedVersionOneReadTransfer>(gradient, bytes.Bytes())
                      : ReadFromBytes<VersionOneReadTransfer>(gradient, bytes.Bytes());
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.consumed, 72u);
        EXPECT_EQ(gradient.GetKey(0), ColorRGBAf(1, 0, 0, 1));
        EXPECT_EQ(gradient.GetKey(1), ColorRGBAf(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0xCC / 255.0f));
        EXPECT_EQ(gradient.GetColorTime(1), 65535);
        EXPECT_EQ(gradient.GetAlphaTime(1), 32768);
        EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    }
}

TEST(GradientTransferTest, StoredKeyCountsAreValidated)
{
    const Gradient source = MakeGradient();
    const struct
    {
        std::uint8_t colorCount;
        std::uint8_t alphaCount;
        int expectedColor;
        int expectedAlpha;
        bool reported;
    } cases[] = {
        {3, 2, 3, 2, false},    {8, 8, 8, 8, false}, {9, 2, 8, 2, true},
        {255, 200, 8, 8, true}, {0, 1, 2, 2, false},
    };
    for (bool bigEndian : {false, true})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian, " : "little-endian, ") +
                         std::to_string(c.colorCount) + " colour and " + std::to_string(c.alphaCount) +
                         " alpha keys");
            const TestBytes fixture = GradientFixture(bigEndian, source, c.colorCount, c.alphaCount);
            LogCapture log;
            Gradient gradient;
            EXPECT_FALSE(ReadGradient(gradient, fixture, bigEndian).outOfBounds);
            EXPECT_EQ(gradient.GetNumColorKeys(), c.expectedColor);
            EXPECT_EQ(gradient.GetNumAlphaKeys(), c.expectedAlpha);
            const std::vector<LogCapture::Entry> entries = log.Entries();
            ASSERT_EQ(entries.size(), c.reported ? 1u : 0u);
            if (c.reported)
            {
                EXPECT_NE(entries[0].message.find("at most 8"), std::string::npos) << entries[0].message;
            }
            // Evaluation and baking stay within the eight keys (checked by the sanitizer builds).
            GradientSampleTable table;
            gradient.BakeSampleTable(table);
            EXPECT_GE(table.count, 1);
            EXPECT_LE(table.count, GradientSampleTable::kMaxSamples);
            (void)gradient.Evaluate(0.75f);
        }
    }
    // A single stored key is completed to two of its colour.
    Gradient one;
    ReadGradient(one, GradientFixture(false, source, 1, 1), false);
    EXPECT_EQ(one.Evaluate(0.9f), ColorRGBAf(1, 0, 0, 0.25f));
}

TEST(GradientTransferTest, AnObjectRangeTooShortIsReportedOnce)
{
    const TestBytes fixture = GradientFixture(false, MakeGradient(), 3, 2);
    LogCapture log;
    Gradient gradient;
    // The object's range ends inside the alpha times; the rest of the bytes lie beyond it.
    EXPECT_TRUE(ReadFromBytes<StreamReadTransfer>(gradient, fixture, 16, 0, 140).outOfBounds);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("corrupted"), std::string::npos) << entries[0].message;
    // Whatever was read, the gradient is usable.
    EXPECT_GE(gradient.GetNumColorKeys(), 2);
    EXPECT_LE(gradient.GetNumColorKeys(), Gradient::kMaxKeys);
}

TEST(GradientTransferTest, TypeTree)
{
    Gradient gradient;
    TypeTree tree;
    ASSERT_TRUE(BuildTypeTree(gradient, tree));
    const std::vector<std::string> lines = DescribeTree(tree);
    ASSERT_EQ(lines.size(), 1u + 8 * 5 + 16 + 3);
    EXPECT_EQ(lines[0], "0 Base : Gradient v2 size166 meta8000");
    EXPECT_EQ(lines[1], "1 key0 : ColorRGBA v1 size16 meta200001");
    EXPECT_EQ(lines[2], "2 r : float v1 size4 meta200001");
    EXPECT_EQ(lines[5], "2 a : float v1 size4 meta200001");
    EXPECT_EQ(lines[36], "1 key7 : ColorRGBA v1 size16 meta200001");
    EXPECT_EQ(lines[41], "1 ctime0 : UInt16 v1 size2 meta1");
    EXPECT_EQ(lines[49], "1 atime0 : UInt16 v1 size2 meta1");
    EXPECT_EQ(lines[57], "1 m_Mode : int v1 size4 meta1");
    EXPECT_EQ(lines[58], "1 m_NumColorKeys : UInt8 v1 size1 meta1");
    EXPECT_EQ(lines[59], "1 m_NumAlphaKeys : UInt8 v1 size1 meta4001");
}
} // namespace
