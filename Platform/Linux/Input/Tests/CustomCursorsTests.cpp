// Custom cursors on a real X server: the cursor SDL2 makes from a texture is read back from the
// server (XFixes) while the pointer is over the window, so its pixels, size and hot point are the
// server's own account of what is shown.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <vector>

#include "Platform/Linux/Input/CustomCursors.h"
#include "Platform/Linux/Window/SDLLifetime.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Tests/Support/XvfbServer.h"

namespace
{
struct ServerCursor
{
    bool read = false;
    int width = 0;
    int height = 0;
    int xhot = 0;
    int yhot = 0;
    std::vector<std::uint32_t> argb; // top row first
};

class CustomCursorsTest : public TextureTest
{
public:
    static void SetUpTestSuite() { SuiteXvfbServer::Start("640x480x24"); }
    static void TearDownTestSuite() { SuiteXvfbServer::Stop(); }

protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ASSERT_TRUE(SuiteXvfbServer::IsRunning()) << "Xvfb could not be started";
        ASSERT_TRUE(InitializeSDL(false)) << SDL_GetError();
        m_Window = SDL_CreateWindow("cursors", 0, 0, 200, 150, SDL_WINDOW_SHOWN);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_EQ(SDL_GetWindowWMInfo(m_Window, &info), SDL_TRUE);
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        m_X = info.info.x11.display;
        m_XWindow = info.info.x11.window;
        int eventBase = 0;
        int errorBase = 0;
        ASSERT_TRUE(XFixesQueryExtension(m_X, &eventBase, &errorBase)) << "the server has no XFixes";
        // The server shows a window's cursor while the pointer is over it.
        for (int attempt = 0; attempt < 200 && !WindowIsViewable(); ++attempt)
        {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        ASSERT_TRUE(WindowIsViewable());
        XWarpPointer(m_X, None, m_XWindow, 0, 0, 0, 0, 50, 50);
        XSync(m_X, False);
        // SDL shows its chosen cursor again only in the window it knows the pointer is in.
        for (int attempt = 0; attempt < 200 && SDL_GetMouseFocus() != m_Window; ++attempt)
        {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        ASSERT_EQ(SDL_GetMouseFocus(), m_Window);
    }

    void TearDown() override
    {
        CleanupCursors();
        if (m_Window != nullptr)
            SDL_DestroyWindow(m_Window);
        ShutdownSDL();
        TextureTest::TearDown();
    }

    bool WindowIsViewable()
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_X, m_XWindow, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    ServerCursor ReadServerCursor()
    {
        ServerCursor cursor;
        XSync(m_X, False);
        XFixesCursorImage* image = XFixesGetCursorImage(m_X);
        if (image == nullptr)
            return cursor;
        cursor.read = true;
        cursor.width = image->width;
        cursor.height = image->height;
        cursor.xhot = image->xhot;
        cursor.yhot = image->yhot;
        for (int k = 0; k < image->width * image->height; ++k)
            cursor.argb.push_back(static_cast<std::uint32_t>(image->pixels[k]));
        XFree(image);
        return cursor;
    }

    // An opaque RGBA texture whose pixel (x, y) (row 0 at the bottom) is red 10x + 5, green 40y + 5,
    // blue `blue`.
    Texture2D* MakeCursorTexture(int width, int height, std::uint8_t blue)
    {
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                bytes.push_back(static_cast<std::uint8_t>(10 * x + 5));
                bytes.push_back(static_cast<std::uint8_t>(40 * y + 5));
                bytes.push_back(blue);
                bytes.push_back(255);
            }
        }
        return MakeTexture(width, height, kTexFormatRGBA32, bytes);
    }

    // The server's pixel of the cursor made from MakeCursorTexture: image row `row` from the top.
    static std::uint32_t ExpectedPixel(int x, int row, int height, std::uint8_t blue)
    {
        const std::uint32_t red = static_cast<std::uint32_t>(10 * x + 5);
        const std::uint32_t green = static_cast<std::uint32_t>(40 * (height - 1 - row) + 5);
        return 0xFF000000u | (red << 16) | (green << 8) | blue;
    }

    SDL_Window* m_Window = nullptr;
    Display* m_X = nullptr;
    Window m_XWindow = 0;
};

TEST_F(CustomCursorsTest, HardwareCursorShowsTheTextureTopRowFirstAtItsTruncatedHotspot)
{
    Texture2D* texture = MakeCursorTexture(4, 3, 200);
    ASSERT_NE(texture, nullptr);
    SetCursor(texture, Vector2f(3.9f, 2.2f), kCursorModeHardware);
    EXPECT_EQ(GetCurrentCursorTexture(), nullptr) << "a hardware cursor has no texture to draw";
    EXPECT_EQ(GetCurrentCursorHotspot(), Vector2f(3.9f, 2.2f));

    const ServerCursor shown = ReadServerCursor();
    ASSERT_TRUE(shown.read);
    ASSERT_EQ(shown.width, 4);
    ASSERT_EQ(shown.height, 3);
    EXPECT_EQ(shown.xhot, 3);
    EXPECT_EQ(shown.yhot, 2);
    for (int row = 0; row < 3; ++row)
    {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(shown.argb[static_cast<std::size_t>(row) * 4 + x], ExpectedPixel(x, row, 3, 200))
                << "pixel " << x << ", row " << row << " from the top";
    }
}

TEST_F(CustomCursorsTest, TheCachedCursorIsReusedWhileModeAndHotspotMatch)
{
    Texture2D* texture = MakeCursorTexture(8, 8, 90);
    ASSERT_NE(texture, nullptr);
    SetCursor(texture, Vector2f(4.0f, 4.0f), kCursorModeHardware);
    SDL_Cursor* first = SDL_GetCursor();
    ASSERT_NE(first, nullptr);

    struct Case
    {
        Vector2f hotspot;
        bool reused;
        int shownX;
    };
    const Case cases[] = {
        {Vector2f(4.0f, 4.0f), true, 4},
        {Vector2f(4.0000005f, 4.0f), true, 4}, // within a millionth of a pixel
        {Vector2f(5.0f, 4.0f), false, 5},
    };
    for (const Case& c : cases)
    {
        SDL_Cursor* before = SDL_GetCursor();
        SetCursor(texture, c.hotspot, kCursorModeHardware);
        EXPECT_EQ(SDL_GetCursor() == before, c.reused) << c.hotspot.x;
        const ServerCursor shown = ReadServerCursor();
        ASSERT_TRUE(shown.read);
        EXPECT_EQ(shown.xhot, c.shownX);
        EXPECT_EQ(shown.yhot, 4);
    }
}

TEST_F(CustomCursorsTest, SoftwareCursorHidesTheSystemCursorAndAHardwareOneReplacesIt)
{
    Texture2D* texture = MakeCursorTexture(5, 5, 30);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    SDL_Cursor* systemCursor = SDL_GetCursor();

    SetCursor(texture, Vector2f(1.0f, 2.0f), kCursorModeSoftware);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(GetCurrentCursorTexture(), texture);
    EXPECT_EQ(GetCurrentCursorHotspot(), Vector2f(1.0f, 2.0f));
    EXPECT_EQ(SDL_GetCursor(), systemCursor) << "no SDL cursor is made for a software cursor";

    // The same texture in the other mode is made again, as a hardware cursor; showing it is the
    // screen manager's matter.
    SetCursor(texture, Vector2f(1.0f, 2.0f), kCursorModeHardware);
    EXPECT_EQ(GetCurrentCursorTexture(), nullptr);
    EXPECT_NE(SDL_GetCursor(), systemCursor);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SDL_ShowCursor(SDL_ENABLE);
    const ServerCursor shown = ReadServerCursor();
    ASSERT_TRUE(shown.read);
    ASSERT_EQ(shown.width, 5);
    EXPECT_EQ(shown.argb[0], ExpectedPixel(0, 0, 5, 30));
    EXPECT_EQ(shown.xhot, 1);
    EXPECT_EQ(shown.yhot, 2);
}

TEST_F(CustomCursorsTest, TheScriptsCursorReachesTheStoreThroughTheInputHooks)
{
    Texture2D* texture = MakeCursorTexture(4, 4, 70);
    ASSERT_NE(texture, nullptr);
    SetPlatformCursor(texture, Vector2f(2.0f, 3.0f), kCursorModeSoftware);
    EXPECT_EQ(GetCurrentCursorTexture(), texture);
    EXPECT_EQ(GetCurrentCursorHotspot(), Vector2f(2.0f, 3.0f));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SetPlatformCursor(nullptr, Vector2f(0.0f, 0.0f), kCursorModeHardware);
    EXPECT_EQ(GetCurrentCursorTexture(), nullptr);
    SDL_ShowCursor(SDL_ENABLE);
}

TEST_F(CustomCursorsTest, NullTextureReturnsToTheDefaultCursor)
{
    // Before any default: the empty default, SDL keeps what it shows.
    SDL_Cursor* systemCursor = SDL_GetCursor();
    SetCursor(nullptr, Vector2f(3.0f, 3.0f), kCursorModeHardware);
    EXPECT_EQ(GetCurrentCursorTexture(), nullptr);
    EXPECT_EQ(GetCurrentCursorHotspot(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(SDL_GetCursor(), systemCursor);

    Texture2D* defaultTexture = MakeCursorTexture(6, 4, 10);
    Texture2D* other = MakeCursorTexture(3, 3, 250);
    ASSERT_NE(defaultTexture, nullptr);
    ASSERT_NE(other, nullptr);
    SetDefaultCursor(defaultTexture, Vector2f(2.0f, 1.0f));
    ServerCursor shown = ReadServerCursor();
    ASSERT_TRUE(shown.read);
    EXPECT_EQ(shown.width, 6);
    EXPECT_EQ(shown.xhot, 2);

    SetCursor(other, Vector2f(0.0f, 0.0f), kCursorModeHardware);
    shown = ReadServerCursor();
    ASSERT_TRUE(shown.read);
    EXPECT_EQ(shown.width, 3);
    EXPECT_EQ(shown.argb[0], ExpectedPixel(0, 0, 3, 250));

    SetCursor(nullptr, Vector2f(0.0f, 0.0f), kCursorModeHardware);
    shown = ReadServerCursor();
    ASSERT_TRUE(shown.read);
    EXPECT_EQ(shown.width, 6);
    EXPECT_EQ(shown.height, 4);
    EXPECT_EQ(shown.argb[0], ExpectedPixel(0, 0, 4, 10));
    EXPECT_EQ(GetCurrentCursorHotspot(), Vector2f(2.0f, 1.0f));

    // The system cursor taken as the default stays SDL's after the store is gone.
    SetDefaultCursor(nullptr, Vector2f(0.0f, 0.0f));
    SDL_Cursor* taken = SDL_GetCursor();
    CleanupCursors();
    EXPECT_EQ(SDL_GetCursor(), taken);
    SDL_SetCursor(SDL_GetDefaultCursor());
}

TEST_F(CustomCursorsTest, SoftwareCursorOfADestroyedTextureHasNoTextureAndIsRebuilt)
{
    Texture2D* texture = MakeCursorTexture(4, 4, 60);
    ASSERT_NE(texture, nullptr);
    SetCursor(texture, Vector2f(0.0f, 0.0f), kCursorModeSoftware);
    ASSERT_EQ(GetCurrentCursorTexture(), texture);
    const InstanceID id = texture->GetInstanceID();
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), texture));
    DeleteObject(texture);
    EXPECT_EQ(GetCurrentCursorTexture(), nullptr);
    EXPECT_EQ(InstanceIDToObject(id, false), nullptr);

    Texture2D* next = MakeCursorTexture(4, 4, 61);
    ASSERT_NE(next, nullptr);
    SetCursor(next, Vector2f(1.0f, 1.0f), kCursorModeSoftware);
    EXPECT_EQ(GetCurrentCursorTexture(), next);
}

TEST_F(CustomCursorsTest, AnUnknownModeIsReportedAndMadeAsAHardwareCursor)
{
    Texture2D* texture = MakeCursorTexture(2, 2, 120);
    ASSERT_NE(texture, nullptr);
    LogCapture log;
    SetCursor(texture, Vector2f(1.0f, 0.0f), 7);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Cursor mode 7 is not known; the hardware cursor is used.");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    const ServerCursor shown = ReadServerCursor();
    ASSERT_TRUE(shown.read);
    EXPECT_EQ(shown.width, 2);
    EXPECT_EQ(shown.xhot, 1);
    EXPECT_EQ(shown.argb[0], ExpectedPixel(0, 0, 2, 120));
}

TEST_F(CustomCursorsTest, TexturesWhosePixelsCannotBeReadMakeNoSDLCursor)
{
    // ETC blocks (format 34) have no CPU decoder, so no RGBA reading: the entry holds no cursor
    // and SDL keeps its own.
    Texture2D* compressed = Produce<Texture2D>();
    ASSERT_NE(compressed, nullptr);
    ASSERT_TRUE(compressed->InitTexture(4, 4, 34));
    SDL_Cursor* before = SDL_GetCursor();
    const CursorInfo info = CreateCursorInfo(compressed, Vector2f(0.0f, 0.0f), kCursorModeHardware);
    EXPECT_EQ(info.cursor, nullptr);
    EXPECT_EQ(info.texture, 0);
    SetCursor(compressed, Vector2f(0.0f, 0.0f), kCursorModeHardware);
    EXPECT_EQ(SDL_GetCursor(), before);
}
// The player settings' cursor texture needs their class too.
class PlayerDefaultCursorTest : public CustomCursorsTest
{
protected:
    void RegisterMoreFactories() override { ASSERT_TRUE(PlayerSettings::RegisterFactory()); }
    void UnregisterMoreFactories() override { AttachCoreClassFactory(kPlayerSettingsClassID, nullptr, 0); }

    static constexpr ClassID kPlayerSettingsClassID = 129;
    static constexpr int kPlayerSettingsSlot = 0;
};

// The settings reach the cursors through the input library's table, which SDL's start installs.
TEST_F(PlayerDefaultCursorTest, TheSettingsTextureIsTheDefaultHardwareCursorElseSDLsOwn)
{
    SDL_Cursor* systemCursor = SDL_GetCursor();
    PlayerSettings* settings = Produce<PlayerSettings>();
    ASSERT_NE(settings, nullptr);
    settings->ApplyDefaultCursor(); // no texture named: SDL's own
    EXPECT_EQ(SDL_GetCursor(), systemCursor);

    Texture2D* texture = MakeCursorTexture(6, 5, 40);
    ASSERT_NE(texture, nullptr);
    settings->defaultCursor = PPtr<Object>(texture);
    settings->cursorHotspot = Vector2f(2.7f, 3.0f);
    settings->ApplyDefaultCursor();
    EXPECT_NE(SDL_GetCursor(), systemCursor);
    EXPECT_EQ(GetCurrentCursorTexture(), nullptr) << "a hardware cursor";
    ServerCursor shown = ReadServerCursor();
    ASSERT_TRUE(shown.read);
    EXPECT_EQ(shown.width, 6);
    EXPECT_EQ(shown.xhot, 2);
    EXPECT_EQ(shown.yhot, 3);
    EXPECT_EQ(shown.argb[0], ExpectedPixel(0, 0, 5, 40));

    // A script's cursor, then a null texture: back to the settings' cursor.
    Texture2D* other = MakeCursorTexture(3, 3, 200);
    ASSERT_NE(other, nullptr);
    SetCursor(other, Vector2f(0.0f, 0.0f), kCursorModeHardware);
    ASSERT_EQ(ReadServerCursor().width, 3);
    SetCursor(nullptr, Vector2f(0.0f, 0.0f), kCursorModeHardware);
    shown = ReadServerCursor();
    EXPECT_EQ(shown.width, 6);
    EXPECT_EQ(shown.argb[0], ExpectedPixel(0, 0, 5, 40));

    // An object that is not a texture names no cursor: the default becomes what SDL shows.
    settings->defaultCursor = PPtr<Object>(settings);
    SDL_Cursor* shownBefore = SDL_GetCursor();
    settings->ApplyDefaultCursor();
    EXPECT_EQ(SDL_GetCursor(), shownBefore);
    EXPECT_EQ(ReadServerCursor().width, 6);
}

TEST_F(PlayerDefaultCursorTest, TheClassPostInitialisationAppliesTheLoadedSettingsCursor)
{
    PlayerSettings* settings = Produce<PlayerSettings>();
    Texture2D* texture = MakeCursorTexture(4, 2, 70);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(texture, nullptr);
    settings->defaultCursor = PPtr<Object>(texture);
    PlayerSettings::PostInitializeClass();
    EXPECT_NE(ReadServerCursor().width, 4) << "without loaded settings nothing is applied";

    GetManagerContext().m_Managers[kPlayerSettingsSlot] = settings;
    PlayerSettings::PostInitializeClass();
    GetManagerContext().m_Managers[kPlayerSettingsSlot] = nullptr;
    const ServerCursor shown = ReadServerCursor();
    ASSERT_TRUE(shown.read);
    EXPECT_EQ(shown.width, 4);
    EXPECT_EQ(shown.argb[0], ExpectedPixel(0, 0, 2, 70));
}

TEST_F(PlayerDefaultCursorTest, WithoutSettingsSDLsOwnCursorIsTheDefault)
{
    // Earlier tests left a settings cursor as the default: start as a run without settings does.
    SetDefaultCursor(nullptr, Vector2f(0.0f, 0.0f));
    SDL_Cursor* systemCursor = SDL_GetCursor();
    Texture2D* texture = MakeCursorTexture(3, 3, 90);
    ASSERT_NE(texture, nullptr);
    SetCursor(texture, Vector2f(1.0f, 1.0f), kCursorModeHardware);
    ASSERT_NE(SDL_GetCursor(), systemCursor);
    SetCursor(nullptr, Vector2f(0.0f, 0.0f), kCursorModeHardware);
    EXPECT_EQ(SDL_GetCursor(), systemCursor);
}
} // namespace
