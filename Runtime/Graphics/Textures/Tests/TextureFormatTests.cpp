// The texture-format table against the per-operation lists (each predicate, size rule and mapping
// stated apart from the table), over every value 0-63, the internal image formats and values far
// past the table; the byte sizes of levels and chains; and the mapping to device graphics formats
// and back.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <set>
#include <utility>

#include "Runtime/Graphics/Textures/TextureFormat.h"

namespace
{
// Values the table has rows for, the internal formats and a spread of values past both.
std::set<int> AllProbedValues()
{
    std::set<int> values{INT_MIN, -1000, -2, -1, 999, 1000, 1001, 1002, 1003, 4096, INT_MAX};
    for (int v = 0; v <= 70; ++v)
        values.insert(v);
    return values;
}

std::set<int> Ranges(std::initializer_list<std::pair<int, int>> ranges)
{
    std::set<int> values;
    for (const auto& [first, last] : ranges)
        for (int v = first; v <= last; ++v)
            values.insert(v);
    return values;
}

constexpr const char* kNames[kTextureFormatTableSize] = {
    "Unsupported",
    "Alpha 8",
    "ARGB 16 bit",
    "RGB 24 bit",
    "RGBA 32 bit",
    "ARGB 32 bit",
    "ARGB float",
    "RGB 16 bit",
    "BGR 24 bit",
    "Alpha 16 bit",
    "RGB Compressed DXT1",
    "RGBA Compressed DXT3",
    "RGBA Compressed DXT5",
    "RGBA 16 bit",
    "BGRA 32 bit",
    "R Half",
    "RG Half",
    "RGBA Half",
    "R Float",
    "RG Float",
    "RGBA Float",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "RGB HDR Compressed BC6H",
    "RGB(A) Compressed BC7",
    "R Compressed BC4",
    "RG Compressed BC5",
    "RGB Crunched DXT1",
    "RGBA Crunched DXT5",
    "RGB Compressed PVRTC 2 bits",
    "RGBA Compressed PVRTC 2 bits",
    "RGB Compressed PVRTC 4 bits",
    "RGBA Compressed PVRTC 4 bits",
    "RGB Compressed ETC 4 bits",
    "RGB Compressed ATC 4 bits",
    "RGBA Compressed ATC 8 bits",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "Unsupported",
    "11-bit R Compressed EAC 4 bit",
    "11-bit signed R Compressed EAC 4 bit",
    "11-bit RG Compressed EAC 8 bit",
    "11-bit signed RG Compressed EAC 8 bit",
    "RGB Compressed ETC2 4 bits",
    "RGB + 1-bit Alpha Compressed ETC2 4 bits",
    "RGBA Compressed ETC2 8 bits",
    "RGB Compressed ASTC 4x4 block",
    "RGB Compressed ASTC 5x5 block",
    "RGB Compressed ASTC 6x6 block",
    "RGB Compressed ASTC 8x8 block",
    "RGB Compressed ASTC 10x10 block",
    "RGB Compressed ASTC 12x12 block",
    "RGBA Compressed ASTC 4x4 block",
    "RGBA Compressed ASTC 5x5 block",
    "RGBA Compressed ASTC 6x6 block",
    "RGBA Compressed ASTC 8x8 block",
    "RGBA Compressed ASTC 10x10 block",
    "RGBA Compressed ASTC 12x12 block",
    "RGB Compressed ETC 4 bits (3DS)",
    "RGBA Compressed ETC 8 bits (3DS)",
    "Unsupported",
    "Unsupported",
};

constexpr int kBytesPerPixel[kTextureFormatTableSize] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 2, 4, 8, 4, 8, 16, 2, 4, 12, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  0, 0, 0, 0, 0, 0, 2, 1,
};

const char* ExpectedFamily(int v)
{
    if (v >= 48 && v <= 59)
        return "ASTC";
    switch (v)
    {
    case 10:
        return "DXT1";
    case 11:
        return "DXT3";
    case 12:
        return "DXT5";
    case 24:
        return "BC6H";
    case 25:
        return "BC7";
    case 26:
        return "BC4";
    case 27:
        return "BC5";
    case 28:
    case 29:
        return "Crunch";
    case 30:
    case 31:
    case 32:
    case 33:
        return "PVRTC";
    case 34:
        return "ETC1";
    case 35:
    case 36:
        return "ATC";
    case 41:
    case 42:
    case 43:
    case 44:
        return "EAC";
    case 45:
    case 46:
    case 47:
        return "ETC2";
    case 60:
    case 61:
        return "ETC1 (3DS)";
    default:
        return "Uncompressed";
    }
}

TEST(TextureFormatTable, NamesFamiliesAndBytesPerPixelOfEveryValue)
{
    for (int v : AllProbedValues())
    {
        const bool inTable = v >= 0 && v < kTextureFormatTableSize;
        EXPECT_STREQ(GetTextureFormatName(v), inTable ? kNames[v] : "Unsupported") << v;
        EXPECT_STREQ(GetTextureFormatFamilyName(v), ExpectedFamily(v)) << v;
        int bytes = inTable ? kBytesPerPixel[v] : 0;
        if (v == 1000)
            bytes = 4;
        else if (v == 1001)
            bytes = 1;
        else if (v == 1002)
            bytes = 2;
        EXPECT_EQ(TextureFormatBytesPerPixel(v), bytes) << v;
        if (v >= 0 && v < 1'000'000)
        {
            EXPECT_EQ(TextureFormatRowBytes(7, v), 7 * bytes) << v;
        }
        EXPECT_EQ(ImageAllocationGuardBytes(v), 16) << v;
    }
}

TEST(TextureFormatTable, EveryPredicateHoldsForExactlyItsFormats)
{
    const std::set<int> known = Ranges({{1, 36}, {41, 63}});
    const std::set<int> alpha{1,  2,  4,  5,  6,  9,  11, 12, 13, 14, 17, 20, 25,
                              29, 31, 33, 36, 46, 47, 54, 55, 56, 57, 58, 59, 61};
    const std::set<int> compressed = Ranges({{10, 12}, {24, 36}, {41, 59}});
    const std::set<int> crunched{28, 29};
    const std::set<int> halfFloat{15, 16, 17};
    const std::set<int> floats{6, 18, 19, 20, 23};
    const std::set<int> highRange{6, 15, 16, 17, 18, 19, 20, 22, 23, 24};
    for (int v : AllProbedValues())
    {
        EXPECT_EQ(IsKnownTextureFormat(v), known.count(v) == 1) << v;
        EXPECT_EQ(HasAlphaTextureFormat(v), alpha.count(v) == 1) << v;
        EXPECT_EQ(IsAlpha8TextureFormat(v), v == 1) << v;
        EXPECT_EQ(IsCompressedTextureFormat(v), compressed.count(v) == 1) << v;
        EXPECT_EQ(IsCrunchedTextureFormat(v), crunched.count(v) == 1) << v;
        EXPECT_EQ(IsHalfFloatTextureFormat(v), halfFloat.count(v) == 1) << v;
        EXPECT_EQ(IsFloatTextureFormat(v), floats.count(v) == 1) << v;
        EXPECT_EQ(IsHighRangeTextureFormat(v), highRange.count(v) == 1) << v;
        EXPECT_EQ(TextureDataGuardBytes(v), compressed.count(v) == 1 ? 0 : TextureFormatBytesPerPixel(v))
            << v;
    }
}

TEST(TextureFormatTable, GranularityMinimumMipSizesAndAlphaVariants)
{
    const std::set<int> granularity4 = Ranges({{10, 12}, {24, 29}, {34, 36}, {41, 47}});
    const std::set<int> blocks4 = Ranges({{10, 12}, {24, 27}, {34, 36}, {41, 47}});
    const std::set<int> variants{3, 8, 7, 34, 10, 30, 32, 35, 45, 60};
    for (int v : AllProbedValues())
    {
        EXPECT_EQ(TextureFormatSizeGranularity(v), granularity4.count(v) == 1 ? 4 : 1) << v;
        int width = 1;
        int height = 1;
        if (v == 30 || v == 31)
            width = 16, height = 8;
        else if (v == 32 || v == 33 || v == 60 || v == 61)
            width = height = 8;
        else if (blocks4.count(v) == 1)
            width = height = 4;
        EXPECT_EQ(TextureFormatMinimumMipSize(v), width) << v;
        EXPECT_EQ(TextureFormatMinimumMipWidth(v), width) << v;
        EXPECT_EQ(TextureFormatMinimumMipHeight(v), height) << v;
        if (variants.count(v) == 0)
        {
            EXPECT_EQ(AlphaVariantOfTextureFormat(v), v) << v;
        }
    }
    const std::pair<int, int> pairs[] = {{3, 5},   {8, 5},   {7, 2},   {34, 2},  {10, 12},
                                         {30, 31}, {32, 33}, {35, 36}, {45, 47}, {60, 61}};
    for (const auto& [format, variant] : pairs)
        EXPECT_EQ(AlphaVariantOfTextureFormat(format), variant) << format;
}

TEST(TextureFormatTable, ReadPixelsTargetsColourSpaceNamesAndRenderTextureClasses)
{
    for (int v : AllProbedValues())
        for (int renderer = 0; renderer < 23; ++renderer)
        {
            bool expected = v == 3 || v == 4 || v == 5 || v == 6 || v == 17 || v == 20;
            if (v == 1)
                expected = renderer == 8 || renderer == 11 || renderer == 16;
            EXPECT_EQ(CanReadPixelsIntoFormat(v, renderer), expected) << v << " on " << renderer;
        }
    EXPECT_STREQ(GetColorSpaceName(0), "Linear");
    EXPECT_STREQ(GetColorSpaceName(1), "sRGB");
    EXPECT_STREQ(GetColorSpaceName(2), "Unsupported");
    EXPECT_STREQ(GetColorSpaceName(-1), "Unsupported");
    for (int v = -3; v <= 30; ++v)
    {
        EXPECT_EQ(IsDepthRTFormat(v), v == 1 || v == 3) << v;
        EXPECT_EQ(IsHalfFloatRTFormat(v), v == 2 || v == 13 || v == 15) << v;
        EXPECT_EQ(IsFloatRTFormat(v), v == 11 || v == 12 || v == 14) << v;
        EXPECT_EQ(IsHighRangeRTFormat(v), v == 2 || (v >= 11 && v <= 15) || v == 22) << v;
    }
}

TEST(TextureFormatSizes, LevelsCountWholeBlocksOverTheirMinimumSize)
{
    const struct
    {
        int width;
        int height;
        TextureFormat format;
        std::uint64_t bytes;
    } cases[] = {
        {4, 4, 4, 64},
        {0, 4, 4, 0},
        {4, -1, 4, 0},
        {2, 2, 9, 8},     // Alpha 16: two bytes a pixel
        {3, 3, 23, 108},  // three floats
        {2, 2, 1000, 16}, // the internal 4-byte format
        {1, 1, 10, 8},    // one DXT1 block
        {5, 5, 12, 64},   // four DXT5 blocks
        {5, 5, 34, 32},   // four ETC blocks, not 13 bytes: a decoder reads whole blocks
        {1, 1, 30, 32},   // PVRTC 2 bits over 16 x 8
        {17, 8, 30, 48},  // three 8 x 4 blocks a row
        {1, 1, 32, 32},   // PVRTC 4 bits over 8 x 8
        {1, 1, 48, 16},   // one ASTC 4x4 block: ASTC has no minimum
        {13, 13, 53, 64}, // 2 x 2 ASTC 12x12 blocks
        {1, 1, 60, 8},    // the 3DS ETC formats store ETC blocks
        {1, 1, 61, 16},
        {3, 3, 28, 0}, // crunched data has no size of its own
        {16384, 16384, 20, 4294967296ull},
        {4, 4, 0, 0},
        {4, 4, 37, 0},
        {4, 4, INT_MAX, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.bytes)
            << c.width << " x " << c.height << " of " << c.format;
}

TEST(TextureFormatSizes, ChainsSumTheirLevelsAndAreEmptyWithoutPixels)
{
    EXPECT_EQ(CalculateMipChainSize(4, 4, 4, 3), 84u);
    EXPECT_EQ(CalculateMipChainSize(8, 2, 4, 4), 64u + 16u + 8u + 4u) << "levels never drop below 1";
    EXPECT_EQ(CalculateMipChainSize(8, 8, 10, 4), 32u + 8u + 8u + 8u) << "small DXT levels take a block";
    EXPECT_EQ(CalculateMipChainSize(0, 4, 4, 2), 0u);
    EXPECT_EQ(CalculateMipChainSize(4, 0, 4, 2), 0u);
    EXPECT_EQ(CalculateMipChainSize(4, 4, 4, 0), 0u);
    EXPECT_EQ(CalculateMipChainSize(1, 1, 4, 40), 160u) << "levels past the 31st are 1 x 1";
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(300, 200, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(4, 8, 64), 7);
}

// The formats whose device formats belong to another texture format: crunched data uploads as
// DXT, RGB ASTC as RGBA ASTC, the 3DS ETC formats as ETC and ETC2, and ETC's sRGB form is ETC2's.
int SharedEquivalent(int format, bool sRGB)
{
    if (format == 28)
        return 10;
    if (format == 29)
        return 12;
    if (format >= 54 && format <= 59)
        return format - 6;
    if (format == 60)
        return 34;
    if (format == 61)
        return 47;
    if (format == 34 && sRGB)
        return 45;
    // The one- and two-channel sRGB formats stand for no texture format.
    if ((format == 62 || format == 63) && sRGB)
        return 0;
    return format;
}

TEST(TextureGraphicsFormats, EveryTextureFormatMapsToADeviceFormatThatMapsBack)
{
    const struct
    {
        TextureFormat format;
        GraphicsFormat linear;
        GraphicsFormat sRGB;
    } pairs[] = {
        {1, 61, 0},     {2, 75, 0},     {3, 7, 3},      {4, 8, 4},      {5, 81, 80},    {6, 82, 0},
        {7, 53, 0},     {8, 65, 63},    {9, 62, 0},     {10, 90, 89},   {11, 92, 91},   {12, 94, 93},
        {13, 55, 0},    {14, 66, 64},   {15, 45, 0},    {16, 46, 0},    {17, 48, 0},    {18, 49, 0},
        {19, 50, 0},    {20, 52, 0},    {21, 136, 0},   {22, 59, 0},    {23, 51, 0},    {24, 99, 0},
        {25, 102, 101}, {26, 95, 0},    {27, 97, 0},    {28, 90, 89},   {29, 94, 93},   {30, 104, 103},
        {31, 108, 107}, {32, 106, 105}, {33, 110, 109}, {34, 113, 114}, {35, 111, 0},   {36, 112, 0},
        {41, 120, 0},   {42, 121, 0},   {43, 122, 0},   {44, 123, 0},   {45, 115, 114}, {46, 117, 116},
        {47, 119, 118}, {48, 125, 124}, {49, 127, 126}, {50, 129, 128}, {51, 131, 130}, {52, 133, 132},
        {53, 135, 134}, {54, 125, 124}, {55, 127, 126}, {56, 129, 128}, {57, 131, 130}, {58, 133, 132},
        {59, 135, 134}, {60, 113, 0},   {61, 119, 0},   {62, 6, 2},     {63, 5, 1},
    };
    std::set<int> listed;
    for (const auto& p : pairs)
    {
        listed.insert(p.format);
        EXPECT_EQ(GetTextureGraphicsFormat(p.format, false), p.linear) << p.format;
        EXPECT_EQ(GetTextureGraphicsFormat(p.format, true), p.sRGB != 0 ? p.sRGB : p.linear) << p.format;
        EXPECT_EQ(GetEquivalentTextureFormat(p.linear), SharedEquivalent(p.format, false)) << p.format;
        if (p.sRGB != 0)
        {
            EXPECT_EQ(GetEquivalentTextureFormat(p.sRGB), SharedEquivalent(p.format, true)) << p.format;
            EXPECT_TRUE(IsSRGBFormat(p.sRGB)) << p.format;
        }
        EXPECT_FALSE(IsSRGBFormat(p.linear)) << p.format;
    }
    for (int v : AllProbedValues())
        if (listed.count(v) == 0)
        {
            EXPECT_EQ(GetTextureGraphicsFormat(v, false), kFormatNone) << v;
            EXPECT_EQ(GetTextureGraphicsFormat(v, true), kFormatNone) << v;
        }
}

TEST(TextureGraphicsFormats, EveryDeviceFormatWithATextureFormatSizesItAlike)
{
    for (GraphicsFormat format = 0; format < kGraphicsFormatCount; ++format)
    {
        if (!HasTextureFormat(format))
            continue;
        const TextureFormat texture = GetEquivalentTextureFormat(format);
        ASSERT_TRUE(IsKnownTextureFormat(texture)) << format;
        EXPECT_EQ(IsCompressedFormat(format), IsCompressedTextureFormat(texture)) << format;
        // Sizes above every block's minimum, where the two tables' minimum sizes do not matter.
        for (int side : {16, 48, 256})
            EXPECT_EQ(ComputeImageSize(side, side, format), CalculateImageSize(side, side, texture))
                << format << " at " << side;
    }
}
} // namespace
