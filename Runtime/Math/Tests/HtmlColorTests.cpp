#include <gtest/gtest.h>

#include "Runtime/Math/HtmlColor.h"

namespace
{
struct ColorCase
{
    const char* text;
    bool parses;
    ColorRGBA32 expected;
};

const ColorRGBA32 kWhite(255, 255, 255, 255);

const ColorCase kCases[] = {
    {"#F00", true, ColorRGBA32(255, 0, 0, 255)},
    {"#f008", true, ColorRGBA32(255, 0, 0, 136)},
    {"#1234", true, ColorRGBA32(17, 34, 51, 68)},
    {"#00ff7F", true, ColorRGBA32(0, 255, 127, 255)},
    {"#1234ABCD", true, ColorRGBA32(18, 52, 171, 205)},
    {"#12345", false, kWhite},
    {"#1234567", false, kWhite},
    {"#", false, kWhite},
    {"#1", false, kWhite},
    {"#12", false, kWhite},
    {"#GG0000", false, kWhite},
    {"#12G", false, kWhite},
    {"#123456789A", false, kWhite},
    {"red", true, ColorRGBA32(255, 0, 0, 255)},
    {"RED", true, ColorRGBA32(255, 0, 0, 255)},
    {"Red", true, ColorRGBA32(255, 0, 0, 255)},
    {"grey", true, ColorRGBA32(128, 128, 128, 255)},
    {"gray", false, kWhite},
    {"DarkBlue", true, ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", true, ColorRGBA32(173, 216, 230, 255)},
    {"brown", true, ColorRGBA32(165, 42, 42, 255)},
    {"orange", true, ColorRGBA32(255, 165, 0, 255)},
    {"aqua", true, ColorRGBA32(0, 255, 255, 255)},
    {"MAGENTA", true, ColorRGBA32(255, 0, 255, 255)},
    {"black", true, ColorRGBA32(0, 0, 0, 255)},
    {"reds", false, kWhite},
    {" red", false, kWhite},
    {"", false, kWhite},
};
} // namespace

TEST(HtmlColor, ParsesHexFormsAndNames)
{
    for (const ColorCase& c : kCases)
    {
        SCOPED_TRACE(c.text);
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(core::string(c.text), &out), c.parses);
        EXPECT_EQ(out, c.expected) << int(out.r) << " " << int(out.g) << " " << int(out.b) << " "
                                   << int(out.a);
    }
}

TEST(HtmlColor, ANameMustBeTheWholeText)
{
    ColorRGBA32 out;
    EXPECT_FALSE(ParseHtmlColor(core::string("red\0dish", 8), &out));
    EXPECT_EQ(out, kWhite);
    EXPECT_FALSE(ParseHtmlColor(core::string("#f0\0", 4), &out));
    EXPECT_EQ(out, kWhite);
}
