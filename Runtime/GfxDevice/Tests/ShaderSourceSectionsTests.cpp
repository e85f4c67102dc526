#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/GraphicsShaderLevel.h"
#include "Runtime/GfxDevice/ShaderSourceSections.h"

namespace
{
struct Cut
{
    std::string section;
    std::string remainder;
};

Cut Extract(const char* stage, const std::string& source)
{
    core::string remainder;
    const core::string section = ExtractShaderSection(stage, core::string(source.c_str(), source.size()), &remainder);
    return Cut{section.c_str(), remainder.c_str()};
}

TEST(ExtractShaderSection, StagesAreCutOneAfterAnother)
{
    const std::string source = "A\n#ifdef VERTEX\nv()\n#endif\nB\n#ifdef FRAGMENT\nf()\n#endif\nC";
    const Cut vertex = Extract("VERTEX", source);
    EXPECT_EQ(vertex.section, "\nv()\n");
    EXPECT_EQ(vertex.remainder, "A\nB\n#ifdef FRAGMENT\nf()\n#endif\nC");
    const Cut fragment = Extract("FRAGMENT", vertex.remainder);
    EXPECT_EQ(fragment.section, "\nf()\n");
    EXPECT_EQ(fragment.remainder, "A\nB\nC");
}

TEST(ExtractShaderSection, EdgeCases)
{
    struct Case
    {
        const char* what;
        const char* stage;
        const char* source;
        const char* section;
        const char* remainder;
    } cases[] = {
        {"a nested conditional stays inside the body", "VERTEX",
         "#ifdef VERTEX\n#if X\na\n#endif\nb\n#endif\nrest", "\n#if X\na\n#endif\nb\n", "rest"},
        {"two blocks of one stage are joined", "VERTEX", "#ifdef VERTEX\na\n#endif\nmid\n#ifdef VERTEX\nb\n#endif\nend",
         "\na\n\nb\n", "mid\nend"},
        {"a missing stage leaves the source whole", "HULL", "x\n#ifdef VERTEX\nv\n#endif\n", "",
         "x\n#ifdef VERTEX\nv\n#endif\n"},
        {"a longer name that begins with the stage's is not the stage", "VERTEX",
         "#ifdef VERTEXCOLOR\nc\n#endif\n", "", "#ifdef VERTEXCOLOR\nc\n#endif\n"},
        {"an opener without its closer ends the search", "VERTEX", "keep\n#ifdef VERTEX\nv()\n", "",
         "keep\n#ifdef VERTEX\nv()\n"},
        {"an unclosed second block stays in the remainder", "VERTEX", "#ifdef VERTEX\na\n#endif\nB\n#ifdef VERTEX\nb",
         "\na\n", "B\n#ifdef VERTEX\nb"},
        // The closer of the first block is followed straight by the next opener: no text lies
        // between them, and none may be taken from before the closer.
        {"an opener right after a closer", "VERTEX", "#ifdef VERTEX\na\n#endif#ifdef VERTEX\nb\n#endif\nz",
         "\na\n\nb\n", "z"},
        {"a block at the very end", "FRAGMENT", "pre\n#ifdef FRAGMENT\nf\n#endif", "\nf\n", "pre\n"},
    };
    for (const Case& c : cases)
    {
        const Cut cut = Extract(c.stage, c.source);
        EXPECT_EQ(cut.section, c.section) << c.what;
        EXPECT_EQ(cut.remainder, c.remainder) << c.what;
    }
}

TEST(ExtractShaderSection, TheResultKeepsTheSourceLabelAndTheRemainderIsOptional)
{
    const core::string source("#ifdef VERTEX\nv\n#endif\n", kMemShader);
    const core::string section = ExtractShaderSection("VERTEX", source, nullptr);
    EXPECT_STREQ(section.c_str(), "\nv\n");
    EXPECT_EQ(section.get_memory_label(), kMemShader);
}

TEST(IsArrayUniformName, SizeOrSuffix)
{
    bool isArrayName = true;
    EXPECT_TRUE(IsArrayUniformName("a[0]", 4, 0, &isArrayName));
    EXPECT_TRUE(isArrayName);
    EXPECT_FALSE(IsArrayUniformName("[0]", 3, 1, &isArrayName));
    EXPECT_FALSE(isArrayName) << "names shorter than 4 are never array names";
    EXPECT_TRUE(IsArrayUniformName("abc", 3, 2, &isArrayName));
    EXPECT_FALSE(isArrayName);
    EXPECT_FALSE(IsArrayUniformName("a[1]", 4, 1, nullptr));
    // Only the given length counts, whatever follows it.
    EXPECT_TRUE(IsArrayUniformName("lights[0].color", 9, 0, &isArrayName));
    EXPECT_TRUE(isArrayName);
}

TEST(GetGraphicsShaderLevel, FromFeatureBits)
{
    struct Case
    {
        std::uint32_t bits;
        int level;
    } cases[] = {
        {0, 30},        {0x1, 20},      {0x21, 25},     {0xE3, 30},      {0xFF7, 35},     {0x201FFF, 40},
        {0x40000, 50},  {0x23FFFF, 50}, {0x24000, 50},  {0xCFF7, 45},    {0x233FFF, 46},  {0x21 | 0x10, 30},
        {0x1 | 0x400, 35}, {0x1000, 40}, {0x4000, 45},  {0x20000, 46},   {0xFF7 | 0x10, 35},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGraphicsShaderLevel(c.bits), c.level) << std::hex << c.bits;
}
} // namespace
