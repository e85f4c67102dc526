#include <cstring>
#include <string>
#include <vector>

// Before the window fixture, whose Xlib macros (DestroyAll, ...) would rename the device's names.
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"

#include "Platform/Linux/Window/Tests/WindowTestFixture.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
struct ResolutionCall
{
    std::uint32_t width;
    std::uint32_t height;
    bool fullscreen;
};
std::vector<ResolutionCall> s_ResolutionCalls;

void RecordResolution(std::uint32_t width, std::uint32_t height, bool fullscreen)
{
    s_ResolutionCalls.push_back({width, height, fullscreen});
}

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class ScreenManagerTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        CreatePlayerPrefsStore();
        s_ResolutionCalls.clear();
        GetGlobalCallbackLists().screenResolutionChanged.Register(&RecordResolution);
    }
    void TearDown() override
    {
        GetGlobalCallbackLists().screenResolutionChanged.Unregister(&RecordResolution);
        if (m_NullDevice)
        {
            DestroyScreenManager();
            DestroyGfxDevice();
            SetCurrentThreadGfxDevice(nullptr);
        }
        SetIsBatchmode(false);
        WindowTest::TearDown();
        DestroyPlayerPrefsStore();
    }

    // The screen with its window over the null device (no OpenGL).
    bool MakeNullScreen(int width, int height)
    {
        if (!MakeScreen(width, height, false, false))
            return false;
        SetGfxDevice(CreateNullGfxDevice());
        m_NullDevice = true;
        return true;
    }

    bool m_NullDevice = false;
};

TEST_F(ScreenManagerTest, TwoRequestsInOneFrameMakeOneChange)
{
    ASSERT_TRUE(MakeNullScreen(640, 480));
    ASSERT_TRUE(Screen().SetResolutionImmediate(640, 480, false, 0));
    s_ResolutionCalls.clear();
    Screen().RequestResolution(800, 600, false, 0);
    Screen().RequestResolution(1024, 768, false, 0);
    LogCapture log;
    EXPECT_TRUE(Screen().ApplyPendingResolution());
    EXPECT_EQ(CountOf(log.Output(), "requesting resize "), 1);
    EXPECT_NE(log.Output().find("requesting resize 1024 x 768\n"), std::string::npos);
    EXPECT_EQ(Screen().GetWidth(), 1024);
    EXPECT_EQ(Screen().GetHeight(), 768);
    EXPECT_EQ(Screen().GetWindowWidth(), 1024) << "windowed: the screen is the window";
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(Screen().GetWindow(), &windowWidth, &windowHeight);
    EXPECT_EQ(windowWidth, 1024) << "SDL's window followed";
    EXPECT_EQ(windowHeight, 768);
    ASSERT_EQ(s_ResolutionCalls.size(), 1u);
    EXPECT_EQ(s_ResolutionCalls[0].width, 1024u);
    EXPECT_FALSE(s_ResolutionCalls[0].fullscreen);
    EXPECT_FALSE(Screen().ApplyPendingResolution()) << "the request was used up";

    // The mode is kept in the player prefs, and the device's back buffer statistics follow.
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 0), 1024);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Height", 0), 768);
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("MoxelSelectMonitor", -2), 0);
    EXPECT_EQ(GetCurrentGfxDevice()->GetFrameStats().GetScreenMemoryBytes(), 1024LL * 768 * 12);
}

TEST_F(ScreenManagerTest, SizesThatAreNoSizeAreClampedAndSmallWindowsKept)
{
    ASSERT_TRUE(MakeNullScreen(640, 480));
    struct Case
    {
        int width, height;
        bool fullscreen;
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        {50, 50, false, 50, 50},        // the 100-pixel minimum is only for the first window
        {0, -5, false, 1, 1},           // a window of no size is one pixel
        {-1, -1, true, 1920, 1080},     // fullscreen without a size: the desktop's
        {-1, 600, true, 1920, 1080},    // one dimension without a size is no size either
        {4000, 3000, true, 1920, 1080}, // larger than the desktop: the desktop's
        {1280, 720, true, 1280, 720},   // smaller: kept, without a downscaled back buffer here
        {800, 600, false, 800, 600},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        ASSERT_TRUE(Screen().SetResolutionImmediate(c.width, c.height, c.fullscreen, 0));
        EXPECT_EQ(Screen().GetWidth(), c.wantWidth) << c.width << " x " << c.height;
        EXPECT_EQ(Screen().GetHeight(), c.wantHeight) << c.width << " x " << c.height;
        EXPECT_EQ(Screen().IsFullscreen(), c.fullscreen);
        const bool native = c.fullscreen && c.wantWidth == 1920;
        EXPECT_EQ(Screen().IsUsingNativeDesktopResolution(), native);
        EXPECT_EQ(CountOf(log.Output(), "Using native desktop resolution 1920 x 1080\n"), native ? 1 : 0);
        EXPECT_FALSE(Screen().HasDownscaledViewport()) << "only the OpenGL core renderer downscales";
        if (c.fullscreen)
        {
            EXPECT_EQ(Screen().GetWindowWidth(), 1920) << "a fullscreen window covers the desktop";
        }
    }
}

TEST_F(ScreenManagerTest, AFullscreenRequestWithNothingElseKeepsTheSizeAtTheDesktopRate)
{
    ASSERT_TRUE(MakeNullScreen(640, 480));
    ASSERT_TRUE(Screen().SetResolutionImmediate(640, 480, false, 0));
    Screen().SetRequestedFullscreen(true);
    LogCapture log;
    ASSERT_TRUE(Screen().ApplyPendingResolution());
    EXPECT_TRUE(Screen().IsFullscreen());
    EXPECT_EQ(Screen().GetWidth(), 640);
    const Resolution desktop = Screen().GetCurrentResolution();
    EXPECT_EQ(desktop.width, 1920);
    EXPECT_NE(log.Output().find("requesting fullscreen 640 x 480 at " + std::to_string(desktop.refreshRate) +
                                " Hz\n"),
              std::string::npos)
        << log.Output();
}

TEST_F(ScreenManagerTest, ADownscaledFullscreenIsStretchedOverTheWindowAndPositionsMapBack)
{
    ASSERT_TRUE(MakeScreen(640, 480, false));
    LogCapture log;
    ASSERT_TRUE(Screen().SetResolutionImmediate(1280, 720, true, 60));
    EXPECT_EQ(Screen().GetWidth(), 1280);
    EXPECT_EQ(Screen().GetHeight(), 720);
    EXPECT_EQ(Screen().GetWindowWidth(), 1920);
    EXPECT_EQ(Screen().GetWindowHeight(), 1080);
    EXPECT_TRUE(Screen().HasDownscaledViewport());
    EXPECT_NE(log.Output().find("Setting up downscaled viewport at 1280 x 720\n"), std::string::npos);
    EXPECT_EQ(m_Device->GetBackBufferColorSurface()->width, 1280)
        << "the back buffer is the downscaled surface";
    EXPECT_NE(m_Device->GetDefaultFramebuffer().name, 0u);
    const Vector2f mapped = Screen().WindowToScreenPosition(Vector2f(960.0f, 540.0f));
    EXPECT_FLOAT_EQ(mapped.x, 640.0f);
    EXPECT_FLOAT_EQ(mapped.y, 360.0f);

    // A frame drawn at 1280 x 720 fills the whole 1920 x 1080 window when presented.
    m_Device->BeginFrame();
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    m_Device->EndFrame();
    std::uint8_t corner[4] = {};
    ASSERT_TRUE(m_Device->CaptureScreenshot(1279, 719, 1, 1, corner));
    EXPECT_EQ(corner[0], 255) << "the frame is drawn into the downscaled back buffer";
    // The driver takes the window's new size at the present after the resize; the next one shows
    // the frame at that size.
    ResizeWindowOnServer(Screen().GetWindow(), 1920, 1080);
    m_Device->PresentFrame();
    m_Device->PresentFrame();
    const std::vector<std::uint8_t> shown = ReadWindowOnServer(Screen().GetWindow(), 1920, 1080);
    ASSERT_EQ(shown.size(), 1920u * 1080u * 3u);
    for (int i : {0, 959 + 539 * 1920, 1919 + 1079 * 1920, 1919, 1079 * 1920})
    {
        EXPECT_EQ(shown[i * 3], 255) << "pixel " << i;
        EXPECT_EQ(shown[i * 3 + 1], 128) << "pixel " << i;
        EXPECT_EQ(shown[i * 3 + 2], 0) << "pixel " << i;
    }

    // Back to a window: the downscaled back buffer goes, the window's framebuffer is drawn again.
    ASSERT_TRUE(Screen().SetResolutionImmediate(800, 600, false, 60));
    EXPECT_FALSE(Screen().HasDownscaledViewport());
    EXPECT_EQ(m_Device->GetDefaultFramebuffer().name, 0u);
    EXPECT_EQ(static_cast<const RenderSurfaceGLES*>(m_Device->GetBackBufferColorSurface())->renderbuffer, 0u)
        << "the window's own back buffer again";
}

TEST_F(ScreenManagerTest, ResizesWaitForTheFullscreenWindowBeforeRebuildingTheViewport)
{
    ASSERT_TRUE(MakeScreen(640, 480, false));
    ASSERT_TRUE(Screen().SetResolutionImmediate(1280, 720, true, 60));
    s_ResolutionCalls.clear();
    {
        LogCapture log;
        Screen().OnWindowResized(1280, 720);
        EXPECT_NE(log.Output().find("Changing real window size to 1280 x 720\n"), std::string::npos);
        EXPECT_NE(log.Output().find(
                      "Ignoring window size change to 1280x720 : waiting for fullscreen at 1280x720\n"),
                  std::string::npos);
        EXPECT_EQ(Screen().GetWindowWidth(), 1280) << "only the window size is recorded";
        EXPECT_EQ(Screen().GetWidth(), 1280);
        EXPECT_TRUE(s_ResolutionCalls.empty());
    }
    {
        LogCapture log;
        Screen().OnWindowResized(1920, 1080);
        EXPECT_EQ(Screen().GetWindowWidth(), 1920);
        EXPECT_EQ(Screen().GetWidth(), 1280) << "the requested size is kept";
        EXPECT_NE(log.Output().find("Setting up downscaled viewport at 1280 x 720\n"), std::string::npos);
        EXPECT_TRUE(Screen().HasDownscaledViewport());
        ASSERT_EQ(s_ResolutionCalls.size(), 1u) << "the resolution bookkeeping ran";
        EXPECT_TRUE(s_ResolutionCalls[0].fullscreen);
    }
    // Windowed resizes follow the window; reports without a size and repeats change nothing.
    ASSERT_TRUE(Screen().SetResolutionImmediate(800, 600, false, 60));
    s_ResolutionCalls.clear();
    Screen().OnWindowResized(1000, 700);
    EXPECT_EQ(Screen().GetWidth(), 1000);
    EXPECT_EQ(Screen().GetHeight(), 700);
    Screen().OnWindowResized(1000, 700);
    Screen().OnWindowResized(0, 700);
    EXPECT_EQ(s_ResolutionCalls.size(), 1u);
}

TEST_F(ScreenManagerTest, TheFirstWindowAndTheScreenWithoutWindow)
{
    CreateScreenManager();
    LogCapture log;
    ASSERT_TRUE(Screen().CreateMainWindow(false, 50, 50, false, 0, false));
    EXPECT_NE(log.Output().find("Invalid initial resolution 50 x 50 - forcing to 100 x 100\n"),
              std::string::npos);
    EXPECT_NE(log.Output().find("Desktop is 1920 x 1080 @ "), std::string::npos);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(Screen().GetWindow(), &width, &height);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 100);
    dynamic_array<Resolution> resolutions;
    Screen().GetResolutions(resolutions);
    EXPECT_EQ(resolutions.size(), 31u) << "the standard sizes that fit a 1920 x 1080 desktop";
    DestroyScreenManager();

    CreateScreenManager();
    ASSERT_TRUE(Screen().InitializeWithoutWindow());
    EXPECT_EQ(Screen().GetWidth(), 640);
    EXPECT_EQ(Screen().GetHeight(), 480);
    EXPECT_FALSE(Screen().IsFullscreen());
    ASSERT_EQ(s_ResolutionCalls.size(), 1u);
    EXPECT_EQ(s_ResolutionCalls[0].width, 640u);
    const Vector2f mapped = Screen().WindowToScreenPosition(Vector2f(10.0f, 20.0f));
    EXPECT_EQ(mapped.x, 10.0f) << "without a window nothing is divided by its size of 0";
    EXPECT_EQ(mapped.y, 20.0f);

    // In batch mode a resize changes nothing, yet the request is used up.
    SetIsBatchmode(true);
    Screen().RequestResolution(800, 600, false, 0);
    EXPECT_TRUE(Screen().ApplyPendingResolution());
    EXPECT_EQ(Screen().GetWidth(), 640);
    EXPECT_FALSE(Screen().ApplyPendingResolution());
}

TEST_F(ScreenManagerTest, CursorLockNeedsPermissionAndAHiddenCursorShowsOutsideTheWindow)
{
    ASSERT_TRUE(MakeNullScreen(640, 480));
    ASSERT_TRUE(Screen().SetResolutionImmediate(640, 480, false, 0));
    // Unfocused: a confinement request stores no lock, and the mode stays unlocked afterwards.
    Screen().SetAllowCursorLock(false);
    Screen().SetLockCursor(ScreenManager::kCursorConfined);
    EXPECT_EQ(Screen().GetLockCursor(), ScreenManager::kCursorUnlocked);
    Screen().SetAllowCursorLock(true);
    EXPECT_EQ(Screen().GetLockCursor(), ScreenManager::kCursorUnlocked);

    Screen().SetLockCursor(ScreenManager::kCursorLocked);
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE);
    Screen().SetAllowCursorLock(false);
    EXPECT_EQ(Screen().GetLockCursor(), ScreenManager::kCursorUnlocked) << "losing the permission unlocks";
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
    Screen().SetAllowCursorLock(true);

    // A hidden cursor is hidden inside a windowed window and shows again once outside it.
    Screen().SetCursorInsideWindow(true);
    Screen().SetShowCursor(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    Screen().SetCursorInsideWindow(false);
    EXPECT_FALSE(Screen().GetShowCursor()) << "the wish stays";
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    Screen().SetShowCursor(true);

    // A locked cursor is hidden and stays hidden after unlocking until a script shows it.
    Screen().SetLockCursor(ScreenManager::kCursorLocked);
    Screen().SetCursorInsideWindow(true);
    EXPECT_FALSE(Screen().GetShowCursor());
    Screen().SetLockCursor(ScreenManager::kCursorUnlocked);
    Screen().SetCursorInsideWindow(true);
    EXPECT_FALSE(Screen().GetShowCursor());
}

TEST_F(ScreenManagerTest, ThePlayerLoopStepAppliesPendingRequestsAndPresentsAtOnce)
{
    ASSERT_TRUE(MakeNullScreen(640, 480));
    ASSERT_NE(GetPlayerLoopCallbacks().UpdateScreenManager, nullptr);
    SetFramePendingPresent(true);
    SetPresentImmediately(false);
    GetPlayerLoopCallbacks().UpdateScreenManager();
    EXPECT_TRUE(IsFramePendingPresent()) << "nothing pending: nothing changes";
    Screen().RequestResolution(320, 200, false, 0);
    GetPlayerLoopCallbacks().UpdateScreenManager();
    EXPECT_EQ(Screen().GetWidth(), 320);
    EXPECT_FALSE(IsFramePendingPresent()) << "the frame drawn before the change is dropped";
    EXPECT_TRUE(ShouldPresentImmediately());
    DestroyScreenManager();
    EXPECT_EQ(GetPlayerLoopCallbacks().UpdateScreenManager, nullptr);
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}

// With the Vulkan device (lavapipe), every change of the screen rebuilds the device's swap chain for
// the window at the screen size.
TEST_F(ScreenManagerTest, TheVulkanSwapChainFollowsTheScreen)
{
    ASSERT_TRUE(MakeScreen(320, 240, false, false));
    const GraphicsCaps savedCaps = *GetGraphicsCaps();
    GfxDevice* device = CreateVulkanGfxDevice();
    ASSERT_NE(device, nullptr);
    SetGfxDevice(device);
    GfxDeviceVK* vulkan = GetMainVulkanDevice();
    ASSERT_EQ(vulkan, device);
    EXPECT_FALSE(vulkan->GetSwapChain()->IsCreated());
    {
        LogCapture log;
        EXPECT_TRUE(Screen().SetResolutionImmediate(320, 240, false, 0));
        EXPECT_NE(log.Output().find("InitializeOrResetSwapChain 320x240 samples=1"), std::string::npos)
            << log.Output();
    }
    ASSERT_TRUE(vulkan->GetSwapChain()->IsCreated());
    EXPECT_EQ(vulkan->GetSwapChain()->GetParameters().nativeWindow, Screen().GetWindow());
    EXPECT_EQ(vulkan->GetSwapChain()->GetParameters().requestedWidth, 320);
    EXPECT_EQ(vulkan->GetSwapChain()->GetParameters().requestedHeight, 240);

    // A new size: the swap chain follows.
    EXPECT_TRUE(Screen().SetResolutionImmediate(200, 150, false, 0));
    EXPECT_EQ(vulkan->GetSwapChain()->GetParameters().requestedWidth, 200);
    EXPECT_EQ(vulkan->GetSwapChain()->GetParameters().requestedHeight, 150);
    // A frame on it is presented.
    vulkan->BeginFrame();
    vulkan->SetViewport({0, 0, 200, 150});
    vulkan->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    vulkan->EndFrame();
    vulkan->PresentFrame();

    // The swap chain goes with the device, before the window.
    DestroyGfxDevice();
    SetCurrentThreadGfxDevice(nullptr);
    DestroyVulkanContext();
    *GetGraphicsCaps() = savedCaps;
}
} // namespace

TEST(SupportedResolutionsTest, TheStandardSizesThatFitTheDesktopInTableOrder)
{
    dynamic_array<Resolution> list;
    BuildSupportedResolutions(list, 1920, 1080);
    ASSERT_EQ(list.size(), 31u);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(list[i].width, kStandardResolutions[i].width);
        EXPECT_EQ(list[i].refreshRate, 60);
    }
    EXPECT_EQ(list[30].width, 1920);
    EXPECT_EQ(list[30].height, 1080);
    list.clear();
    BuildSupportedResolutions(list, 1600, 900);
    for (const Resolution& r : list)
        EXPECT_TRUE(r.width <= 1600 && r.height <= 900) << r.width << " x " << r.height;
    EXPECT_EQ(list.size(), 24u);
}
