#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeGLDriver.h"
#include "Tests/Support/TestCommandLine.h"

namespace
{
TEST(GLContextLevelTest, EveryLevelHasItsVersionRendererAndName)
{
    struct Case
    {
        int level;
        int major;
        int minor;
        int renderer;
        const char* name;
    };
    const Case cases[] = {
        {1, 2, 0, kGfxRendererOpenGLES20, " <OpenGL ES 2.0>"},
        {2, 3, 0, kGfxRendererOpenGLES3x, " <OpenGL ES 3.0>"},
        {3, 3, 1, kGfxRendererOpenGLES3x, " <OpenGL ES 3.1>"},
        {4, 3, 1, kGfxRendererOpenGLES3x, " <OpenGL ES 3.1 AEP>"},
        {5, 3, 2, kGfxRendererOpenGLCore, " <OpenGL 3.2>"},
        {6, 3, 3, kGfxRendererOpenGLCore, " <OpenGL 3.3>"},
        {7, 4, 0, kGfxRendererOpenGLCore, " <OpenGL 4.0>"},
        {8, 4, 1, kGfxRendererOpenGLCore, " <OpenGL 4.1>"},
        {9, 4, 2, kGfxRendererOpenGLCore, " <OpenGL 4.2>"},
        {10, 4, 3, kGfxRendererOpenGLCore, " <OpenGL 4.3>"},
        {11, 4, 4, kGfxRendererOpenGLCore, " <OpenGL 4.4>"},
        {12, 4, 5, kGfxRendererOpenGLCore, " <OpenGL 4.5>"},
    };
    for (const Case& c : cases)
    {
        int major = -1;
        int minor = -1;
        ASSERT_TRUE(GLContextLevelToVersion(c.level, &major, &minor)) << c.level;
        EXPECT_EQ(major, c.major) << c.level;
        EXPECT_EQ(minor, c.minor) << c.level;
        EXPECT_EQ(GLRendererForContextLevel(c.level), c.renderer) << c.level;
        EXPECT_STREQ(GetGLContextLevelName(c.level), c.name);
        EXPECT_EQ(IsGLESContextLevel(c.level), c.level <= 4);
    }
    for (int outside : {-1, 0, 13})
    {
        int major = 7;
        int minor = 7;
        EXPECT_FALSE(GLContextLevelToVersion(outside, &major, &minor));
        EXPECT_EQ(major, 7) << "outputs untouched";
        EXPECT_EQ(GLRendererForContextLevel(outside), -1);
        EXPECT_STREQ(GetGLContextLevelName(outside), " <OpenGL>");
    }
}

TEST(GLContextLevelTest, VersionsFindTheLowestLevelOfTheirFamily)
{
    struct Case
    {
        int major;
        int minor;
        bool embedded;
        int level;
    };
    const Case cases[] = {
        {3, 2, false, 5}, {4, 1, false, 8}, {4, 5, false, 12}, {4, 6, false, 0},
        {3, 1, false, 0}, {2, 0, false, 0}, {2, 0, true, 1},   {3, 0, true, 2},
        {3, 1, true, 3},  {3, 2, true, 0},  {4, 5, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GLVersionToContextLevel(c.major, c.minor, c.embedded), c.level)
            << c.major << "." << c.minor << (c.embedded ? " ES" : "");
}

TEST(GLContextLevelTest, RenderersStartFromTheirDefaultLevel)
{
    EXPECT_EQ(GLDefaultContextLevelForRenderer(kGfxRendererOpenGLES20), 1);
    EXPECT_EQ(GLDefaultContextLevelForRenderer(kGfxRendererOpenGLES3x), 4);
    EXPECT_EQ(GLDefaultContextLevelForRenderer(kGfxRendererOpenGLCore), 12);
    EXPECT_EQ(GLDefaultContextLevelForRenderer(kGfxRendererNull), 0);
}
TEST(GLContextLevelTest, ClampedNamesSayThereAreNoExtensions)
{
    TestCommandLine commandLine({"-force-clamped"});
    EXPECT_STREQ(GetGLContextLevelName(kGLContextLevelCore45), " <OpenGL 4.5 (no extensions)>");
    EXPECT_STREQ(GetGLContextLevelName(kGLContextLevelES31AEP), " <OpenGL ES 3.1 AEP (no extensions)>");
    EXPECT_STREQ(GetGLContextLevelName(kGLContextLevelNone), " <OpenGL>");
}

TEST(GLContextLevelTest, NoCurrentContextIsTheNoContextValue)
{
    EXPECT_EQ(GetCurrentGLContext(), kNoGLContext) << "without platform services";
    EXPECT_EQ(GetGLProcAddress("glClear"), nullptr);
    FakeGLDriver driver;
    EXPECT_NE(GetCurrentGLContext(), kNoGLContext);
    EXPECT_NE(GetCurrentGLContext(), 0u);
    driver.contextCurrent = false;
    EXPECT_EQ(GetCurrentGLContext(), kNoGLContext);
}
} // namespace
