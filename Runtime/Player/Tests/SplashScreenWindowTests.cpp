// The splash screen's first frame in a real window: an X server of the test's own (Xvfb), a GL 4.5
// core context on Mesa, the OpenGL device over it; what the window shows after the frame was
// presented is read back from the X server.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/SDLGLPlatform.h"
#include "Runtime/Player/SplashScreen.h"
#include "Runtime/Player/Tests/PlayerSettingsTestFixture.h"
#include "Tests/Support/DriverLeakSuppressions.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/XvfbServer.h"

extern "C" const char* __lsan_default_suppressions()
{
    return MOXEL_DRIVER_LEAK_SUPPRESSIONS;
}

namespace
{
constexpr int kWidth = 48;
constexpr int kHeight = 32;

class SplashScreenWindowTest : public PlayerSettingsTestFixture
{
};

TEST_F(SplashScreenWindowTest, TheFirstSplashFrameShowsTheBackgroundColour)
{
    XvfbServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ScopedEnvironmentVariable display("DISPLAY", server.Display().c_str());
    ScopedEnvironmentVariable driver("SDL_VIDEODRIVER", "x11");
    int initialised = SDL_InitSubSystem(SDL_INIT_VIDEO);
    for (int attempt = 0; initialised != 0 && attempt < 50; ++attempt)
    {
        usleep(20000);
        initialised = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    ASSERT_EQ(initialised, 0) << SDL_GetError() << " on " << server.Display();
    SDLGLPlatform platform;
    ASSERT_TRUE(platform.Create(kWidth, kHeight)) << SDL_GetError();
    // Only a mapped window receives what is presented: wait until the server has shown it.
    bool exposed = false;
    for (int attempt = 0; !exposed && attempt < 200; ++attempt)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            exposed |= event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED;
        if (!exposed)
            usleep(10000);
    }
    ASSERT_TRUE(exposed) << "the window was never shown";
    KeepDriverLibrariesLoaded();
    platform.Install();
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    SetCurrentThreadGfxDevice(device);

    PlayerSettings* settings = Make();
    ASSERT_NE(settings, nullptr);
    RegisterGlobalGameManager(settings);
    const std::uint8_t expected[4] = {51, 102, 204, 255};
    settings->m_SplashScreenSettings.m_SplashScreenBackgroundColor =
        ColorRGBAf(expected[0] / 255.0f, expected[1] / 255.0f, expected[2] / 255.0f, 1.0f);

    SplashScreen splash(GetStartupTimeSource(), nullptr);
    splash.Draw(true);
    // Without logos or the engine logo the splash fades out from its first frame, over its background.
    EXPECT_EQ(splash.GetState(), SplashScreen::kFadingOut);
    EXPECT_EQ(platform.presents, 1);

    // What the window shows, as the X server has it.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(platform.window, &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    XSync(info.info.x11.display, False);
    XImage* image =
        XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long expectedPixel = (expected[0] << 16) | (expected[1] << 8) | expected[2];
    int wrong = 0;
    unsigned long first = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
            if (pixel != expectedPixel && wrong++ == 0)
                first = pixel;
        }
    }
    XDestroyImage(image);
    EXPECT_EQ(wrong, 0) << "the first wrong pixel is 0x" << std::hex << first;

    SetCurrentThreadGfxDevice(nullptr);
    MOXEL_DELETE(device, kMemGfxDevice);
    SDLGLPlatform::Uninstall();
    platform.Destroy();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
} // namespace
