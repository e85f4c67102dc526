// The graphics-format table: every row's name from the name builder against the names it must
// give, the family rule of rows 1-52, the class predicates over all values, the size rules and
// the multisample-count helpers; values past the table read row 0.

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "Runtime/Graphics/Textures/GraphicsFormat.h"

namespace
{
const char* const kFamilySuffixes[13] = {" sRGB", " UNorm", " SNorm", " UInt", " SInt",   " UNorm", " SNorm",
                                         " UInt", " SInt",  " UInt",  " SInt", " SFloat", " SFloat"};
constexpr int kFamilyBits[13] = {8, 8, 8, 8, 8, 16, 16, 16, 16, 32, 32, 16, 32};

struct NamedFormat
{
    GraphicsFormat format;
    const char* name;
};
constexpr NamedFormat kNamesFrom53[] = {
    {53, "R5G6B5 UNorm"},
    {54, "RGB5A1 UNorm"},
    {55, "RGBA4 UNorm"},
    {56, "RGB10A2 UNorm"},
    {57, "RGB10A2 UInt"},
    {58, "RGB10A2 SInt"},
    {59, "RGB9E5 UFloat"},
    {60, "RG11B10 UFloat"},
    {61, "Alpha8 UNorm"},
    {62, "Alpha16 UNorm"},
    {63, "BGR8 sRGB"},
    {64, "BGRA8 sRGB"},
    {65, "BGR8 UNorm"},
    {66, "BGRA8 UNorm"},
    {67, "BGR8 SNorm"},
    {68, "BGRA8 SNorm"},
    {69, "BGR8 UInt"},
    {70, "BGRA8 UInt"},
    {71, "BGR8 SInt"},
    {72, "BGRA8 SInt"},
    {73, "B5G6R5 UNorm"},
    {74, "BGR5A1 UNorm"},
    {75, "BGRA4 UNorm"},
    {76, "BGR10A2 UNorm"},
    {77, "BGR10A2 UInt"},
    {78, "BGR10A2XR sRGB"},
    {79, "BGR10A2XR UNorm"},
    {80, "ARGB8 sRGB"},
    {81, "ARGB8 UNorm"},
    {82, "ARGB32 SFloat"},
    {83, "D16 UInt"},
    {84, "D24 UInt"},
    {85, "D24 UInt S8 UInt"},
    {86, "D32 SFloat"},
    {87, "D32 SFloat S8 UInt"},
    {88, "S8 UInt"},
    {89, "RGB Compressed DXT1 sRGB"},
    {90, "RGB Compressed DXT1 UNorm"},
    {91, "RGBA Compressed DXT3 sRGB"},
    {92, "RGBA Compressed DXT3 UNorm"},
    {93, "RGBA Compressed DXT5 sRGB"},
    {94, "RGBA Compressed DXT5 UNorm"},
    {95, "R Compressed BC4 UNorm"},
    {96, "R Compressed BC4 SNorm"},
    {97, "RG Compressed BC5 UNorm"},
    {98, "RG Compressed BC5 SNorm"},
    {99, "RGB Compressed BC6H UFloat"},
    {100, "RGB Compressed BC6H SFloat"},
    {101, "RGBA Compressed BC7 sRGB"},
    {102, "RGBA Compressed BC7 UNorm"},
    {103, "RGB Compressed PVRTC 2BPP sRGB"},
    {104, "RGB Compressed PVRTC 2BPP UNorm"},
    {105, "RGB Compressed PVRTC 4BPP sRGB"},
    {106, "RGB Compressed PVRTC 4BPP UNorm"},
    {107, "RGBA Compressed PVRTC 2BPP sRGB"},
    {108, "RGBA Compressed PVRTC 2BPP UNorm"},
    {109, "RGBA Compressed PVRTC 4BPP sRGB"},
    {110, "RGBA Compressed PVRTC 4BPP UNorm"},
    {111, "RGB Compressed ATC UNorm"},
    {112, "RGBA Compressed ATC UNorm"},
    {113, "RGB Compressed ETC UNorm"},
    {114, "RGB Compressed ETC2 sRGB"},
    {115, "RGB Compressed ETC2 UNorm"},
    {116, "RGBA Compressed ETC2 punchthrough sRGB"},
    {117, "RGBA Compressed ETC2 punchthrough UNorm"},
    {118, "RGBA Compressed ETC2 sRGB"},
    {119, "RGBA Compressed ETC2 UNorm"},
    {120, "R Compressed EAC UNorm"},
    {121, "R Compressed EAC SNorm"},
    {122, "RG Compressed EAC UNorm"},
    {123, "RG Compressed EAC SNorm"},
    {124, "RGBA Compressed ASTC4X4 sRGB"},
    {125, "RGBA Compressed ASTC4X4 UNorm"},
    {126, "RGBA Compressed ASTC5X5 sRGB"},
    {127, "RGBA Compressed ASTC5X5 UNorm"},
    {128, "RGBA Compressed ASTC6X6 sRGB"},
    {129, "RGBA Compressed ASTC6X6 UNorm"},
    {130, "RGBA Compressed ASTC8X8 sRGB"},
    {131, "RGBA Compressed ASTC8X8 UNorm"},
    {132, "RGBA Compressed ASTC10X10 sRGB"},
    {133, "RGBA Compressed ASTC10X10 UNorm"},
    {134, "RGBA Compressed ASTC12X12 sRGB"},
    {135, "RGBA Compressed ASTC12X12 UNorm"},
    {136, "YUV"},
    {137, "RGBA4 UNorm"},
    {138, "RGBA4 UNorm"},
    {139, "RGBA4"},
    {140, "RGBA4"},
    {141, "YUV"},
};

std::string Name(GraphicsFormat format)
{
    return GetGraphicsFormatName(format).c_str();
}

TEST(GraphicsFormatTable, TheFamiliesOfFourFollowTheirRule)
{
    const char* const shapes[4] = {"R", "RG", "RGB", "RGBA"};
    for (int family = 0; family < 13; ++family)
        for (int member = 0; member < 4; ++member)
        {
            const GraphicsFormat format = 1 + family * 4 + member;
            const GraphicsFormat rgba = 1 + family * 4 + 3;
            SCOPED_TRACE(format);
            EXPECT_EQ(Name(format), std::string(shapes[member]) + std::to_string(kFamilyBits[family]) +
                                        kFamilySuffixes[family]);
            EXPECT_EQ(GetBlockSize(format), (member + 1) * kFamilyBits[family] / 8);
            EXPECT_EQ(GetColorComponentCount(format), member < 3 ? member + 1 : 3);
            EXPECT_EQ(GetAlphaComponentCount(format), member == 3 ? 1 : 0);
            EXPECT_EQ(GetAlphaVariant(format), rgba);
            GraphicsFormat fallback = member < 3 ? rgba : 0;
            if (format >= 37 && format <= 44)
                fallback = 0;
            if (format == 48)
                fallback = 52;
            EXPECT_EQ(GetGraphicsFormatDesc(format).fallback, fallback);
            EXPECT_FALSE(HasSwizzle(format));
            EXPECT_EQ(GetMinimumSize(format), 1);
        }
}

TEST(GraphicsFormatTable, EveryRowGivesItsName)
{
    EXPECT_EQ(Name(0), "None");
    for (const NamedFormat& named : kNamesFrom53)
        EXPECT_EQ(Name(named.format), named.name) << named.format;
    EXPECT_EQ(Name(136), "YUV");
    EXPECT_EQ(Name(141), "YUV") << "not its stored name";
    EXPECT_STREQ(GetGraphicsFormatDesc(141).storedName, "Video");
}

TEST(GraphicsFormatTable, ValuesPastTheTableReadRowZero)
{
    for (GraphicsFormat format : {-1, INT_MIN, kGraphicsFormatCount, 1000, INT_MAX})
    {
        EXPECT_EQ(&GetGraphicsFormatDesc(format), &GetGraphicsFormatDesc(0)) << format;
        EXPECT_EQ(Name(format), "None") << format;
        EXPECT_EQ(ComputeImageSize(4, 4, format), 0u) << format;
        EXPECT_FALSE(HasTextureFormat(format)) << format;
        EXPECT_FALSE(HasRenderTextureFormat(format)) << format;
    }
}

TEST(GraphicsFormatTable, EveryPredicateHoldsForExactlyItsFormats)
{
    const std::set<int> depth{83, 84, 85, 86, 87, 139, 140};
    const std::set<int> stencil{85, 87, 88};
    const std::set<int> float32{49, 50, 51, 52, 82, 86, 87};
    const std::set<int> half{45, 46, 47, 48};
    for (GraphicsFormat format = 0; format < kGraphicsFormatCount; ++format)
    {
        SCOPED_TRACE(format);
        const std::string name = Name(format);
        const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
        EXPECT_EQ(IsSRGBFormat(format), name.ends_with(" sRGB"));
        EXPECT_EQ(IsCompressedFormat(format), format >= 89 && format <= 135);
        EXPECT_EQ(IsCompressedFormat(format), name.find(" Compressed ") != std::string::npos);
        EXPECT_EQ(IsDepthFormat(format), depth.count(format) == 1);
        EXPECT_EQ(IsStencilFormat(format), stencil.count(format) == 1);
        EXPECT_EQ(IsFloat32Format(format), float32.count(format) == 1);
        EXPECT_EQ(IsHalfFormat(format), half.count(format) == 1);
        EXPECT_EQ(IsAlphaOnlyFormat(format), format == 61 || format == 62);
        EXPECT_EQ(HasSwizzle(format), format >= 61 && format <= 82);
        EXPECT_EQ(IsPVRTCFormat(format), format >= 103 && format <= 110);
        EXPECT_EQ(IsETCFormat(format), format >= 113 && format <= 119);
        EXPECT_EQ(IsEACFormat(format), format >= 120 && format <= 123);
        // sRGB formats are unsigned normalized too, as are the two depth placeholders of RGBA4.
        EXPECT_EQ(IsUNormFormat(format),
                  name.ends_with(" UNorm") || name.ends_with(" sRGB") || format == 139 || format == 140);
        if (name.ends_with(" UInt") && !IsPackedFormat(format))
        {
            EXPECT_TRUE(IsUnnormalizedFormat(format));
        }
        EXPECT_EQ(IsUnsignedFormat(format) && IsSignedFormat(format), false);
        EXPECT_EQ(HasAlphaChannel(format), desc.alphaComponents != 0);
        EXPECT_EQ(GetComponentCount(format), desc.colorComponents + desc.alphaComponents);
        EXPECT_EQ(HasTextureFormat(format), desc.textureFormat != 0);
        EXPECT_EQ(HasRenderTextureFormat(format), desc.renderTextureFormat != kNoRenderTextureFormat);
        // A fallback chain always ends.
        GraphicsFormat step = format;
        int steps = 0;
        while (step != 0 && steps < kGraphicsFormatCount)
            step = GetGraphicsFormatDesc(step).fallback, ++steps;
        EXPECT_EQ(step, 0);
    }
}

TEST(GraphicsFormatTable, EquivalentsOfTheSpecialRows)
{
    EXPECT_EQ(GetEquivalentTextureFormat(136), 21);
    EXPECT_EQ(GetEquivalentRenderTextureFormat(141), 21);
    const int placeholders[][2] = {{137, 7}, {138, 9}, {139, 1}, {140, 3}};
    for (const auto& [format, renderTexture] : placeholders)
    {
        EXPECT_EQ(GetEquivalentRenderTextureFormat(format), renderTexture);
        EXPECT_EQ(GetEquivalentTextureFormat(format), 13);
        EXPECT_EQ(GetGraphicsFormatDesc(format).fallback, 55);
    }
    EXPECT_EQ(GetEquivalentRenderTextureFormat(0), kNoRenderTextureFormat);
    EXPECT_EQ(GetEquivalentRenderTextureFormat(8), 0);
    EXPECT_EQ(GetEquivalentTextureFormat(5), 63);
}

TEST(GraphicsFormatSizes, ImagesVolumesRowsAndChains)
{
    EXPECT_EQ(ComputeImageSize(1, 1, 104), 64u) << "PVRTC 2 bpp raised to 16 x 16";
    EXPECT_EQ(ComputeImageSize(1, 1, 90), 8u);
    EXPECT_EQ(ComputeImageSize(8, 8, 115), 32u);
    EXPECT_EQ(ComputeImageSize(5, 5, 115), 32u) << "whole ETC2 blocks";
    EXPECT_EQ(ComputeImageSize(1, 1, 125), 16u) << "ASTC has no minimum beyond one block";
    EXPECT_EQ(ComputeImageSize(13, 13, 135), 64u);
    EXPECT_EQ(ComputeImageSize(0, 4, 8), 0u);
    EXPECT_EQ(ComputeImageSize(4, 0, 90), 0u);
    EXPECT_EQ(ComputeImageSize(3, 5, 82), 240u);
    EXPECT_EQ(ComputeImageSize(65536, 65536, 52), 68719476736ull) << "64-bit sizes";
    EXPECT_EQ(ComputeVolumeSize(4, 4, 3, 8), 192u);
    EXPECT_EQ(ComputeVolumeSize(4, 4, 0, 8), 0u);
    EXPECT_EQ(GetRowSize(10, 90), 20u);
    EXPECT_EQ(GetRowSize(7, 8), 28u);
    EXPECT_EQ(GetMinimumSize(104), 16);
    EXPECT_EQ(GetMinimumSize(90), 1);
    EXPECT_EQ(GetMinimumSize(115), 4);

    EXPECT_EQ(ComputeMipChainSize(4, 4, 1, 7, 3, 1, false), 84u) << "8-bit RGB counts four bytes";
    EXPECT_EQ(ComputeMipChainSize(4, 4, 1, 8, 3, 2, true), 84u * 12u);
    EXPECT_EQ(ComputeMipChainSize(4, 4, 1, 8, 20, 1, false), 84u) << "no more levels than the chain";
    EXPECT_EQ(ComputeMipChainSize(4, 4, 4, 8, 3, 1, false), 256u + 32u + 4u);
    EXPECT_EQ(ComputeMipChainSize(8, 8, 1, 90, 4, 1, false), 32u + 8u + 8u + 8u);
    EXPECT_EQ(ComputeMipChainSize(4, 4, 1, 8, 0, 1, false), 0u);
}

TEST(GraphicsFormatSampleCounts, InfoIndicesAndClamping)
{
    const SampleCountInfo expected[4] = {{3, 1}, {4, 2}, {5, 4}, {6, 8}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(GetSampleCountInfo(i).supportBit, expected[i].supportBit);
        EXPECT_EQ(GetSampleCountInfo(i).sampleCount, expected[i].sampleCount);
        EXPECT_EQ(SampleCountToIndex(expected[i].sampleCount), i);
    }
    EXPECT_EQ(GetSampleCountInfo(7).sampleCount, 1);
    EXPECT_EQ(SampleCountToIndex(16), 0);
    EXPECT_EQ(SampleCountToIndex(3), 0);
    const std::uint32_t one = 1u << 3;
    const std::uint32_t two = 1u << 4;
    const std::uint32_t four = 1u << 5;
    const std::uint32_t eight = 1u << 6;
    EXPECT_EQ(ClampSampleCount(3, one | two, ~0u), 2);
    EXPECT_EQ(ClampSampleCount(8, one | two | four, ~0u), 4);
    EXPECT_EQ(ClampSampleCount(8, one | two | four | eight, one | two), 2) << "the mask narrows the support";
    EXPECT_EQ(ClampSampleCount(6, one | two | four | eight, ~0u), 4) << "6 rounds down to 4";
    EXPECT_EQ(ClampSampleCount(8, 0, ~0u), 1) << "nothing supported gives one sample";
    EXPECT_EQ(ClampSampleCount(0, one, ~0u), 1);
}
} // namespace
