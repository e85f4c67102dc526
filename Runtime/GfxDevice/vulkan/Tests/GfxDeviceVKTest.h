#pragma once
// Test fixture: the Vulkan device made by its factory on a window of the suite's own Xvfb server,
// under the validation layer, with helpers to start the swap chain, clear, read the bound target
// back and look at the window's pixels on the X server. GfxDeviceVKTestOver<Base> puts the same
// over another fixture (set up before the window and the device, torn down after them).

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVKSwapChain.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Tests/Support/ScratchFolder.h"
#include "Tests/Support/XvfbServer.h"

// Last: Xlib's macros (None, DestroyAll, ...) would otherwise rename the engine's identifiers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The device made by its factory on a window of the suite's X server.
template <class Base = testing::Test>
class GfxDeviceVKTestOver : public VulkanValidatedTestOver<Base>
{
protected:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 150;

    // The device keeps its pipeline cache file in the user cache folder: a scratch one here (the
    // process keeps the folder it first reads).
    static void SetUpTestSuite()
    {
        SuiteXvfbServer::Start("320x240x24");
        s_CacheHome = new ScratchFolder;
        s_CacheVariable = new ScopedEnvironmentVariable("XDG_CACHE_HOME", s_CacheHome->Path().c_str());
    }
    static void TearDownTestSuite()
    {
        delete s_CacheVariable;
        delete s_CacheHome;
        SuiteXvfbServer::Stop();
    }

    void SetUp() override
    {
        ASSERT_TRUE(SuiteXvfbServer::IsRunning()) << "Xvfb could not be started";
        m_VideoDriver = std::make_unique<ScopedEnvironmentVariable>("SDL_VIDEODRIVER", "x11");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_Window = SDL_CreateWindow("vulkan device", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        VulkanValidatedTestOver<Base>::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        m_SavedCaps = *GetGraphicsCaps();
        m_Device = static_cast<GfxDeviceVK*>(CreateVulkanGfxDevice());
        ASSERT_NE(m_Device, nullptr);
        EXPECT_EQ(GetMainVulkanDevice(), m_Device);
    }

    void TearDown() override
    {
        DestroyDevice();
        VulkanValidatedTestOver<Base>::TearDown();
        if (m_Window != nullptr)
            SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Tears the device and its context down (once; the fixture's end does it otherwise).
    void DestroyDevice()
    {
        if (m_Device == nullptr)
            return;
        MOXEL_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
        EXPECT_EQ(GetMainVulkanDevice(), nullptr);
        DestroyVulkanContext();
        *GetGraphicsCaps() = m_SavedCaps;
    }

    bool StartSwapChain(int width = kWidth, int height = kHeight)
    {
        return InitializeOrResetSwapChain(m_Window, width, height, width, height, 60, false, false, 0) == 1;
    }

    void ClearTo(const ColorRGBAf& color)
    {
        const RenderSurface* target = m_Device->GetActiveRenderColorSurface(0);
        ASSERT_NE(target, nullptr);
        m_Device->SetViewport({0, 0, target->width, target->height});
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }

    // The device's read-back of the bound target, bottom row first.
    std::vector<std::uint8_t> Capture(int left, int bottom, int width, int height)
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0xCD);
        EXPECT_TRUE(m_Device->CaptureScreenshot(left, bottom, width, height, pixels.data()));
        return pixels;
    }

    // Polls the X server until every pixel of the window shows the colour (presentation may reach
    // it a little later than the present call); the count of other pixels at the last look.
    int WindowPixelsNotShowing(std::uint32_t rgb, int width, int height)
    {
        return WindowPixelsNotAsExpected(width, height, [rgb](int, int, std::uint32_t seen) { return seen == rgb; });
    }

    // The same with the pixel at x, y (rows from the top) judged by its 0xRRGGBB value.
    int WindowPixelsNotAsExpected(int width, int height, const std::function<bool(int, int, std::uint32_t)>& shows)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(m_Window, &info) || info.subsystem != SDL_SYSWM_X11)
            return -1;
        int wrong = width * height;
        for (int attempt = 0; attempt < 100 && wrong != 0; ++attempt)
        {
            XSync(info.info.x11.display, False);
            XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, width, height,
                                      AllPlanes, ZPixmap);
            if (image == nullptr)
                return -1;
            wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    wrong += shows(x, y, static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF)) ? 0 : 1;
            XDestroyImage(image);
            if (wrong != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return wrong;
    }

    static int CountNot(const std::vector<std::uint8_t>& pixels, std::uint8_t r, std::uint8_t g,
                        std::uint8_t b)
    {
        int wrong = 0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            wrong += (pixels[i] != r || pixels[i + 1] != g || pixels[i + 2] != b) ? 1 : 0;
        return wrong;
    }

    static inline ScratchFolder* s_CacheHome = nullptr;
    static inline ScopedEnvironmentVariable* s_CacheVariable = nullptr;
    GfxDeviceVK* m_Device = nullptr;
    SDL_Window* m_Window = nullptr;
    std::unique_ptr<ScopedEnvironmentVariable> m_VideoDriver;
    GraphicsCaps m_SavedCaps;
};

using GfxDeviceVKTest = GfxDeviceVKTestOver<>;
