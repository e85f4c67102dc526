#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/Linux/Window/Tests/WindowTestFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/Logging/Tests/LogCapture.h"

extern "C" const char* __lsan_default_suppressions()
{
    return MOXEL_DRIVER_LEAK_SUPPRESSIONS "leak:libxcb\n";
}

namespace
{
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

GLint CurrentContextInteger(GLenum name)
{
    auto get = reinterpret_cast<PFNGLGETINTEGERVPROC>(SDL_GL_GetProcAddress("glGetIntegerv"));
    GLint value = 0;
    get(name, &value);
    return value;
}

TEST_F(WindowTest, TheMasterContextIsACoreProfileAtTheRequestedLevel)
{
    LogCapture log;
    ASSERT_TRUE(MakeScreen(640, 480, false));
    EXPECT_EQ(GetCreatedContextLevel(), kGLContextLevelCore45);
    EXPECT_TRUE(IsGraphicsContextValid());
    EXPECT_EQ(GetMainWindow(), Screen().GetWindow());
    EXPECT_EQ(GetMasterGraphicsContext()->GetWindow(), Screen().GetWindow());
    EXPECT_EQ(SDL_GL_GetCurrentContext(), m_Current->GetContext());
    EXPECT_NE(CurrentContextInteger(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_CORE_PROFILE_BIT, 0);
    EXPECT_EQ(CurrentContextInteger(GL_MAJOR_VERSION), 4);
    EXPECT_EQ(CurrentContextInteger(GL_MINOR_VERSION), 5);
    EXPECT_EQ(m_Device->GetContextLevel(), kGLContextLevelCore45);
    EXPECT_EQ(GetRequestedContextLevel(), kGLContextLevelCore45)
        << "the level the device was initialised with";
    EXPECT_EQ(CountOf(log.Output(), "New context "), 2) << "the master and the current context";
    EXPECT_EQ(CountOf(log.Output(), "Unable to find a supported OpenGL core profile"), 0);
}

// The driver reads its version cap once per process, before its first context: each case runs in
// a process of its own (the test program started again for this test), which ends with the level
// of the master context it made as its status, or 100 plus the number of failure reports.
[[noreturn]] void ExitWithMasterContextLevel(const char* versionCap, int requestedLevel)
{
    setenv("MESA_GL_VERSION_OVERRIDE", versionCap, 1);
    ShutdownSDL();
    int status = 99;
    if (InitializeSDL(false))
    {
        SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
        if (window != nullptr)
        {
            LogCapture log;
            RequestGLCoreContextLevel(requestedLevel);
            CreateMasterGraphicsContext(requestedLevel, window);
            if (HasMasterGraphicsContext())
                status =
                    GetCreatedContextLevel() == GetRequestedGLContextLevel() ? GetCreatedContextLevel() : 98;
            else
                status = 100 + CountOf(log.Output(), "Unable to find a supported OpenGL core profile\n");
            DestroyMasterGraphicsContext();
            SDL_DestroyWindow(window);
        }
        ShutdownSDL();
    }
    // SDL's reason shows in the test's report when the window could not be made.
    if (status == 99)
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    WindowTest::StopServer();
    std::_Exit(status);
}

TEST_F(WindowTest, ARequestAboveWhatTheDriverOffersFallsBackLevelByLevel)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* versionCap;
        int requested;
        int status;
    };
    const Case cases[] = {
        {"4.1", kGLContextLevelCore45, kGLContextLevelCore41},
        {"3.3", kGLContextLevelCore45, kGLContextLevelCore33},
        {"4.3", 13, kGLContextLevelCore43},  // a level outside the table asks for 4.5 first
        {"3.1", kGLContextLevelCore45, 101}, // nothing down to 3.2: one report, no context
    };
    for (const Case& c : cases)
        EXPECT_EXIT(ExitWithMasterContextLevel(c.versionCap, c.requested), testing::ExitedWithCode(c.status),
                    "")
            << c.versionCap;
}

TEST_F(WindowTest, LevelsOutsideTheDesktopTableAskForOpenGL45)
{
    const int cases[][2] = {{0, kGLContextLevelCore45},
                            {13, kGLContextLevelCore45},
                            {4, kGLContextLevelCore45},
                            {5, kGLContextLevelCore32},
                            {8, kGLContextLevelCore41}};
    for (const auto& c : cases)
    {
        RequestGLCoreContextLevel(c[0]);
        EXPECT_EQ(GetRequestedGLContextLevel(), c[1]) << c[0];
        int profile = 0;
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
        EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
    }
}

TEST_F(WindowTest, DisabledContextsAreNeverCreated)
{
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr);
    SetGLContextsDisabled(true);
    EXPECT_EQ(CreateGraphicsContext(kGLContextLevelCore45, window), nullptr);
    CreateMasterGraphicsContext(kGLContextLevelCore45, window);
    EXPECT_FALSE(HasMasterGraphicsContext());
    SDL_DestroyWindow(window);
}

TEST_F(WindowTest, TheMasterContextCannotBeDestroyedAsAnOrdinaryOne)
{
    ASSERT_TRUE(MakeScreen(320, 240, false));
    GLContext* master = GetMasterGraphicsContext();
    LogCapture log;
    DestroyGraphicsContext(&master);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "GetMasterGraphicsContext() == contextHandle");
    EXPECT_EQ(master, GetMasterGraphicsContext()) << "nothing was destroyed";
    // Destroying the current context makes the master current.
    DestroyGraphicsContext(&m_Current);
    EXPECT_EQ(m_Current, nullptr);
    EXPECT_EQ(GetCurrentGraphicsContext(), GetMasterGraphicsContext());
}

TEST_F(WindowTest, AClearAndAPresentShowTheColourAndANewContextStartsBlack)
{
    ASSERT_TRUE(MakeScreen(256, 128, false));
    // A context made while a device exists clears the framebuffer that is current to opaque black.
    std::uint8_t pixel[4] = {0x11, 0x11, 0x11, 0x11};
    ASSERT_TRUE(m_Device->CaptureScreenshot(10, 10, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);

    m_Device->BeginFrame();
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    m_Device->EndFrame();
    m_Device->PresentFrame();
    const std::vector<std::uint8_t> shown = ReadWindowOnServer(Screen().GetWindow(), 256, 128);
    ASSERT_EQ(shown.size(), 256u * 128u * 3u);
    const std::uint8_t expected[3] = {64, 128, 191};
    for (int i = 0; i < 256 * 128; ++i)
        ASSERT_EQ(std::memcmp(&shown[i * 3], expected, 3), 0)
            << "pixel " << i << " is " << int(shown[i * 3]) << "," << int(shown[i * 3 + 1]) << ","
            << int(shown[i * 3 + 2]);
}

TEST_F(WindowTest, OneDisplayIsListedConnectedActiveAndPrimary)
{
    ASSERT_TRUE(BuildDisplayList());
    ASSERT_EQ(GetDisplayCount(), 1);
    const DisplayInfo* display = GetDisplayInfo(0);
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->connected);
    EXPECT_TRUE(display->active);
    EXPECT_TRUE(display->primary);
    EXPECT_EQ(display->systemWidth, 1920);
    EXPECT_EQ(display->systemHeight, 1080);
    EXPECT_EQ(display->renderingWidth, 1920);
    EXPECT_LT(std::strlen(display->name), sizeof(display->name));
    EXPECT_EQ(GetDisplayInfo(1), nullptr);
    EXPECT_TRUE(IsDisplayActive(0));
    EXPECT_FALSE(IsDisplayActive(1));
    EXPECT_FALSE(ActivateDisplay(1));
    int width = 7;
    int height = 7;
    GetDisplaySystemSize(1, width, height);
    EXPECT_EQ(width, 7) << "outputs untouched for a display that is not listed";
    GetDisplaySystemSize(0, width, height);
    EXPECT_EQ(width, 1920);
    float x = 5.0f;
    float y = 5.0f;
    EXPECT_FALSE(GetDisplayRelativeMousePosition(3.0f, 4.0f, x, y));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);

    // Without graphics the list stays empty.
    SetForcedGfxRenderer(kGfxRendererNull);
    EXPECT_FALSE(BuildDisplayList());
    EXPECT_EQ(GetDisplayCount(), 0);
}

// The frame draws into the displays the screen manager lists.
TEST_F(WindowTest, TheScreenManagerListsTheDisplaysAndAlwaysDisplay0)
{
    ASSERT_TRUE(MakeScreen(640, 480, false));
    ClearDisplayList();
    EXPECT_EQ(Screen().GetDisplayCount(), 1) << "an empty list still leaves display 0";
    EXPECT_TRUE(Screen().IsDisplayActive(0));
    ASSERT_TRUE(BuildDisplayList());
    EXPECT_EQ(Screen().GetDisplayCount(), GetDisplayCount());
    EXPECT_TRUE(Screen().IsDisplayActive(0));
    EXPECT_FALSE(Screen().IsDisplayActive(1));
    EXPECT_FALSE(Screen().IsDisplayActive(-1));
}

TEST_F(WindowTest, ActivatingTheMainDisplayEntersMultiDisplayModeOnce)
{
    ASSERT_TRUE(MakeScreen(640, 480, false));
    ASSERT_TRUE(BuildDisplayList());
    EXPECT_TRUE(ActivateDisplay(0));
    EXPECT_TRUE(Screen().IsMultiDisplayActive());
    EXPECT_TRUE(Screen().IsFullscreen());
    EXPECT_EQ(Screen().GetWidth(), 1920);
    LogCapture log;
    EXPECT_TRUE(ActivateDisplay(0));
    EXPECT_TRUE(log.Output().empty()) << "later calls answer the remembered result";
    Screen().OnWindowResized(800, 600);
    EXPECT_EQ(Screen().GetWidth(), 1920) << "resizes are ignored in multi-display mode";
}
} // namespace

TEST(WindowWithoutDisplayTest, SDLVideoAndTheScreenManagerFailWithoutADisplay)
{
    ScopedEnvironmentVariable driver("SDL_VIDEODRIVER", "x11");
    ScopedEnvironmentVariable display("DISPLAY", ":9876"); // no server answers there
    LogCapture log;
    EXPECT_FALSE(InitializeSDL(false));
    EXPECT_NE(log.Output().find("SDL could not start: "), std::string::npos);
    CreateScreenManager();
    auto& screen = *static_cast<ScreenManagerLinux*>(GetScreenManagerPtr());
    EXPECT_FALSE(screen.CreateMainWindow(false, 640, 480, false, 0, false));
    EXPECT_EQ(screen.GetWindow(), nullptr);
    DestroyScreenManager();
    ShutdownSDL();
}
