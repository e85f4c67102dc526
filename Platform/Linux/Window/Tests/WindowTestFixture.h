#pragma once
// Test fixture for the window layer on a real X server: each suite starts an Xvfb of its own
// (1920 x 1080), each test starts SDL2's X11 driver on it and installs the OpenGL context
// services. MakeGLScreen opens a screen the way the player starts one: the screen manager's main
// window, the master context, the OpenGL device over it and the current context the device
// renders with. Everything is torn down after each test.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Window/DisplayList.h"
#include "Platform/Linux/Window/GLContext.h"
#include "Platform/Linux/Window/GraphicsContextRegistry.h"
#include "Platform/Linux/Window/SDLLifetime.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Tests/Support/DriverLeakSuppressions.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/XvfbServer.h"

class WindowTest : public testing::Test
{
public:
    static void SetUpTestSuite() { SuiteXvfbServer::Start("1920x1080x24"); }
    static void TearDownTestSuite() { SuiteXvfbServer::Stop(); }
    // Also for a test process that leaves without tearing its suite down.
    static void StopServer() { SuiteXvfbServer::Stop(); }

protected:
    void SetUp() override
    {
        PinGraphicsDrivers();
        ASSERT_TRUE(SuiteXvfbServer::IsRunning()) << "Xvfb could not be started";
        ASSERT_TRUE(InitializeSDL(false)) << SDL_GetError();
        InstallGLPlatformServices();
    }

    void TearDown() override
    {
        if (m_Current != nullptr)
            DestroyGraphicsContext(&m_Current);
        SetCurrentGraphicsContext(nullptr);
        DestroyGfxDevice();
        SetCurrentThreadGfxDevice(nullptr);
        DestroyMasterGraphicsContext();
        DestroyScreenManager();
        ClearDisplayList();
        SetGLPlatformServices(nullptr);
        SetGLContextsDisabled(false);
        SetForcedGfxRenderer(-1);
        SetForcedGLContextLevel(0);
        SetGLDeviceContextLevel(0);
        ShutdownSDL();
    }

    ScreenManagerLinux& Screen() { return *static_cast<ScreenManagerLinux*>(GetScreenManagerPtr()); }

    // The screen manager with its main window, and, with gl, the contexts and the OpenGL device.
    bool MakeScreen(int width, int height, bool fullscreen, bool gl = true)
    {
        CreateScreenManager();
        RequestGLCoreContextLevel(kGLContextLevelCore45);
        if (!Screen().CreateMainWindow(false, width, height, fullscreen, 0, false) || !WaitUntilShown())
            return false;
        if (!gl)
            return true;
        CreateMasterGraphicsContext(kGLContextLevelCore45, Screen().GetWindow());
        if (!HasMasterGraphicsContext())
            return false;
        KeepDriverLibrariesLoaded();
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLCore));
        if (m_Device == nullptr)
            return false;
        SetGfxDevice(m_Device);
        m_Current = CreateGraphicsContext(GetCreatedContextLevel(), Screen().GetWindow());
        if (m_Current == nullptr)
            return false;
        SetCurrentGraphicsContext(m_Current);
        return m_Current->Activate(false);
    }

    // Only a mapped window receives what is presented: waits until the server has shown it.
    static bool WaitUntilShown()
    {
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            SDL_Event event;
            while (SDL_PollEvent(&event))
            {
                if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                    return true;
            }
            SDL_Delay(10);
        }
        return false;
    }

    // What the X server shows in the window, as red, green, blue bytes, top row first: the image a
    // present put there, read back from the server itself.
    static std::vector<std::uint8_t> ReadWindowOnServer(SDL_Window* window, int width, int height)
    {
        std::vector<std::uint8_t> rgb;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
            return rgb;
        XSync(info.info.x11.display, False);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0 ||
            attributes.width < width || attributes.height < height)
            return rgb;
        XImage* image =
            XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return rgb;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                rgb.push_back(static_cast<std::uint8_t>((pixel & image->red_mask) >> 16));
                rgb.push_back(static_cast<std::uint8_t>((pixel & image->green_mask) >> 8));
                rgb.push_back(static_cast<std::uint8_t>(pixel & image->blue_mask));
            }
        }
        XDestroyImage(image);
        return rgb;
    }

    // Without a window manager nobody gives a fullscreen window the desktop's size: the test does
    // what a window manager would, on the server.
    static void ResizeWindowOnServer(SDL_Window* window, int width, int height)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
            return;
        XMoveResizeWindow(info.info.x11.display, info.info.x11.window, 0, 0, width, height);
        XSync(info.info.x11.display, False);
    }

    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "x11"};
    GfxDeviceGLES* m_Device = nullptr;
    GLContext* m_Current = nullptr;
};
