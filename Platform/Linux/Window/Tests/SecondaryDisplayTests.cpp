// Secondary displays on a real X server of two screens (SDL lists each as a display): the OpenGL
// device opens a window and context on display 1 when the display is activated, draws into it,
// presents it with the frame, and renders the main window with its own context again.

#include <cstring>

#include "Platform/Linux/Window/DisplayWindowContext.h"
#include "Platform/Linux/Window/Tests/WindowTestFixture.h"
#include "Runtime/GfxDevice/opengles/DisplaySetGLES.h"

namespace
{
class SecondaryDisplayTest : public WindowTest
{
public:
    static void SetUpTestSuite() { SuiteXvfbServer::Start("640x480x24", "320x240x24"); }

protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        InstallGLDisplayServices();
        // The device sizes its display set to the list when it initialises.
        ASSERT_TRUE(BuildDisplayList());
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        SetGLDisplayServices(nullptr);
    }

    // The window SDL made besides the main one: the display's.
    SDL_Window* DisplayWindow()
    {
        for (Uint32 id = 1; id < 16; ++id)
        {
            SDL_Window* window = SDL_GetWindowFromID(id);
            if (window != nullptr && window != Screen().GetWindow())
                return window;
        }
        return nullptr;
    }

    static bool AllPixels(const std::vector<std::uint8_t>& rgb, const std::uint8_t (&colour)[3])
    {
        for (std::size_t i = 0; i + 3 <= rgb.size(); i += 3)
            if (std::memcmp(&rgb[i], colour, 3) != 0)
                return false;
        return !rgb.empty();
    }
};

TEST_F(SecondaryDisplayTest, ADisplayOpensOnActivationAndPresentsBeforeTheMainWindow)
{
    ASSERT_EQ(GetDisplayCount(), 2);
    ASSERT_EQ(GetDisplayInfo(1)->renderingWidth, 320);
    ASSERT_TRUE(MakeScreen(640, 480, false));
    EXPECT_FALSE(m_Device->ActivateDisplay(1)) << "not open before the display is activated";
    EXPECT_FALSE(m_Device->GetDisplayHandle(0)) << "the main window serves display 0";

    ASSERT_TRUE(ActivateDisplay(1));
    ASSERT_TRUE(IsDisplayActive(1)) << "the device opened a window and context on display 1";
    SDL_Window* window = DisplayWindow();
    ASSERT_NE(window, nullptr);
    // Xvfb's two screens both start at the desktop's origin, so SDL cannot tell them apart by
    // position and places the display's full-screen window over the main one: the server keeps it
    // at the display's size, and the main window is read where the display's window leaves it.
    ResizeWindowOnServer(window, 320, 240);
    ResizeWindowOnServer(Screen().GetWindow(), 640, 480);

    m_Device->BeginFrame();
    ASSERT_TRUE(m_Device->ActivateDisplay(1));
    EXPECT_EQ(m_Device->GetViewport().width, 320);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    m_Device->EndFrame();
    m_Device->PresentFrame();
    const std::uint8_t red[3] = {255, 0, 0};
    EXPECT_TRUE(AllPixels(ReadWindowOnServer(window, 320, 240), red)) << "display 1 shows its frame";

    // The present left the main window's context active: the next frame draws into the main window.
    m_Device->BeginFrame();
    m_Device->SetViewport(RectInt{0, 0, 640, 480});
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    m_Device->EndFrame();
    m_Device->PresentFrame();
    const std::uint8_t green[3] = {0, 255, 0};
    const std::vector<std::uint8_t> main = ReadWindowOnServer(Screen().GetWindow(), 640, 480);
    ASSERT_EQ(main.size(), 640u * 480u * 3u);
    EXPECT_TRUE(AllPixels(std::vector<std::uint8_t>(main.begin() + 640 * 240 * 3, main.end()), green))
        << "the main window's lower half, below the display's window";
    EXPECT_TRUE(AllPixels(ReadWindowOnServer(window, 320, 240), red)) << "display 1 keeps its image";
    EXPECT_EQ(GetCurrentGraphicsContext(), m_Current) << "the platform's current context is unchanged";

    // The device's end closes the display's window.
    DestroyGfxDevice();
    SetCurrentThreadGfxDevice(nullptr);
    m_Device = nullptr;
    EXPECT_EQ(DisplayWindow(), nullptr);
}
} // namespace
