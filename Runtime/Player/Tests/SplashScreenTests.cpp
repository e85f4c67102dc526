// The splash screen on a clock of the test's own: logo durations and the total, the engine logo
// alone or beneath the logos, the fades of logos and background, the fade-out and its end, pausing,
// the background colour and image, and the frames a device gets.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/2D/Sprite.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Player/SplashScreen.h"
#include "Runtime/Player/Tests/PlayerSettingsTestFixture.h"

namespace
{
struct TestClock
{
    double now = 0.0;
    TimeSource Source()
    {
        return TimeSource{[](void* self) { return static_cast<TestClock*>(self)->now; }, [](double, void*) {},
                          this};
    }
};

// The engine logo a test hands the splash screen.
Sprite* s_EngineLogo = nullptr;
Sprite* TestEngineLogo()
{
    return s_EngineLogo;
}

class SplashScreenTest : public PlayerSettingsTestFixture
{
protected:
    bool AttachManagerFactories() override
    {
        return PlayerSettingsTestFixture::AttachManagerFactories() && RegisterTexture2DFactory() &&
               RegisterSpriteFactory();
    }
    void DetachManagerFactories() override
    {
        PlayerSettingsTestFixture::DetachManagerFactories();
        AttachCoreClassFactory(28, nullptr, 0);
        AttachCoreClassFactory(213, nullptr, 0);
    }
    void SetUp() override
    {
        PlayerSettingsTestFixture::SetUp();
        m_Settings = Make();
        ASSERT_NE(m_Settings, nullptr);
        RegisterGlobalGameManager(m_Settings);
        s_EngineLogo = MakeSprite(400, 100);
    }
    void TearDown() override
    {
        s_EngineLogo = nullptr;
        PlayerSettingsTestFixture::TearDown();
    }

    SplashScreenSettings& Splash() { return m_Settings->m_SplashScreenSettings; }

    // A sprite of the given size over a texture of twice its size.
    Sprite* MakeSprite(float width, float height)
    {
        auto* texture = MakeManager<Texture2D>();
        if (texture == nullptr || !texture->InitTexture(static_cast<int>(2 * width),
                                                        static_cast<int>(2 * height), kTexFormatRGBA32))
            return nullptr;
        auto* sprite = MakeManager<Sprite>();
        if (sprite == nullptr)
            return nullptr;
        sprite->SetRect(Rectf{0, 0, width, height});
        sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
        sprite->GetRenderData().textureRect = Rectf{width / 2, height / 2, width, height};
        return sprite;
    }

    void AddLogo(Sprite* sprite, float duration)
    {
        Splash().m_SplashScreenLogos.push_back(SplashScreenLogo{PPtr<Object>(sprite), duration});
    }

    SplashScreen MakeSplash() { return SplashScreen(m_Clock.Source(), &TestEngineLogo); }

    // The state after advancing at the given time.
    static SplashScreen::State At(SplashScreen& splash, TestClock& clock, double time)
    {
        clock.now = time;
        splash.AdvanceState();
        return splash.GetState();
    }

    PlayerSettings* m_Settings = nullptr;
    TestClock m_Clock;
};

typedef SplashScreen::State State;

TEST_F(SplashScreenTest, LogosLastAtLeastTwoSecondsThenTheFadeOutHalfASecond)
{
    AddLogo(MakeSprite(100, 100), 1.0f);
    AddLogo(MakeSprite(100, 50), 5.0f);
    SplashScreen splash = MakeSplash();
    splash.Begin();
    EXPECT_EQ(splash.GetTotalDuration(), 7.0);
    EXPECT_EQ(splash.GetStateDuration(), 2.0);
    EXPECT_TRUE(splash.ShowsEngineLogoSeparately());
    const struct
    {
        double time;
        State state;
        int logo;
    } steps[] = {
        {1.99, State::kShowingLogos, 0}, {2.0, State::kShowingLogos, 1}, {6.99, State::kShowingLogos, 1},
        {7.0, State::kFadingOut, 2},     {7.49, State::kFadingOut, 2},   {7.5, State::kFinished, 2},
        {9.0, State::kFinished, 2},
    };
    for (const auto& step : steps)
    {
        EXPECT_EQ(At(splash, m_Clock, step.time), step.state) << step.time;
        EXPECT_EQ(splash.GetLogoIndex(), step.logo) << step.time;
    }
    EXPECT_TRUE(splash.IsFinished());
}

TEST_F(SplashScreenTest, WithoutLogosTheEngineLogoShowsAloneOrTheFadeOutComesAtOnce)
{
    {
        SplashScreen splash = MakeSplash();
        splash.Begin();
        EXPECT_FALSE(splash.ShowsEngineLogoSeparately());
        EXPECT_EQ(splash.GetStateDuration(), 2.0);
        dynamic_array<SplashScreen::Quad> frame(kMemTempAlloc);
        m_Clock.now = 1.0;
        splash.BuildFrame(800, 600, frame);
        ASSERT_EQ(frame.size(), 2u);
        EXPECT_EQ(frame[1].texture,
                  InstanceIDToObject(s_EngineLogo->GetRenderData().texture.GetInstanceID(), false));
        EXPECT_EQ(At(splash, m_Clock, 1.9), State::kShowingLogos);
        EXPECT_EQ(At(splash, m_Clock, 2.0), State::kFadingOut);
        EXPECT_EQ(At(splash, m_Clock, 2.5), State::kFinished);
    }
    Splash().m_ShowMoxelSplashLogo = false;
    m_Clock.now = 10.0;
    SplashScreen splash = MakeSplash();
    splash.Begin();
    EXPECT_EQ(At(splash, m_Clock, 10.0), State::kFadingOut);
}

TEST_F(SplashScreenTest, WithoutTheEngineLogoResourceTheSetUpStopsEarly)
{
    s_EngineLogo = nullptr;
    AddLogo(MakeSprite(100, 100), 3.0f);
    SplashScreen splash = MakeSplash();
    splash.Begin();
    EXPECT_EQ(splash.GetTotalDuration(), 0.0);
    EXPECT_EQ(splash.GetStateDuration(), 0.0);
    // The first advance goes on to the logo after the first, and finds none.
    EXPECT_EQ(At(splash, m_Clock, 0.0), State::kFadingOut);
}

TEST_F(SplashScreenTest, ALogoFadesInAndOutOverPointEightSecondsAndZoomsToFullSize)
{
    Splash().m_SplashScreenAnimation = 0;
    Splash().m_ShowMoxelSplashLogo = false;
    Sprite* logo = MakeSprite(200, 100);
    AddLogo(logo, 4.0f);
    SplashScreen splash = MakeSplash();
    splash.Begin();
    const struct
    {
        double time;
        float alpha; // 0: not drawn
    } cases[] = {{0.0, 0.0f}, {0.4, 0.5f}, {0.8, 1.0f}, {2.0, 1.0f}, {3.6, 0.5f}, {3.99, 0.0125f}};
    for (const auto& c : cases)
    {
        m_Clock.now = c.time;
        dynamic_array<SplashScreen::Quad> frame(kMemTempAlloc);
        splash.BuildFrame(800, 600, frame);
        ASSERT_EQ(frame.size(), c.alpha > 0 ? 2u : 1u) << c.time;
        if (c.alpha > 0)
        {
            EXPECT_NEAR(frame[1].color.a, c.alpha, 1e-4) << c.time;
            // Logo area: m = 600, A = (50, 0, 700, 600), scale 0.8 -> 560 x 480, fitted to aspect 2.
            EXPECT_FLOAT_EQ(frame[1].screenRect.width, 560.0f);
            EXPECT_FLOAT_EQ(frame[1].screenRect.height, 280.0f);
            EXPECT_FLOAT_EQ(frame[1].screenRect.x, 120.0f);
            EXPECT_FLOAT_EQ(frame[1].screenRect.y, 160.0f);
            // Its place in its texture, as a fraction of the texture.
            EXPECT_FLOAT_EQ(frame[1].uvRect.x, 0.25f);
            EXPECT_FLOAT_EQ(frame[1].uvRect.width, 0.5f);
        }
    }

    // With zoom the logo grows to full scale at its end: at 2 s it is 1 / (0.05 * 0.6 * 2 + 1).
    Splash().m_SplashScreenAnimation = 1;
    SplashScreen zooming = MakeSplash();
    m_Clock.now = 0.0;
    zooming.Begin();
    m_Clock.now = 2.0;
    dynamic_array<SplashScreen::Quad> frame(kMemTempAlloc);
    zooming.BuildFrame(800, 600, frame);
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_NEAR(frame[1].screenRect.width, 560.0f / 1.06f, 1e-2);
}

TEST_F(SplashScreenTest, TheEngineLogoBeneathTheLogosIsTimedOverTheWholeSplash)
{
    Splash().m_SplashScreenAnimation = 0;
    AddLogo(MakeSprite(100, 100), 3.0f);
    AddLogo(MakeSprite(100, 100), 3.0f);
    SplashScreen splash = MakeSplash();
    splash.Begin();
    ASSERT_TRUE(splash.ShowsEngineLogoSeparately());
    m_Clock.now = 3.0;
    splash.AdvanceState();
    dynamic_array<SplashScreen::Quad> frame(kMemTempAlloc);
    splash.BuildFrame(800, 600, frame);
    // The second logo has only just begun; the engine logo is at full opacity.
    ASSERT_EQ(frame.size(), 2u);
    const SplashScreen::Quad& engine = frame[1];
    EXPECT_FLOAT_EQ(engine.color.a, 1.0f);
    // m = 600, A = (50, 0, 700, 600): a box 0.21 m (126) high centred in the band of 0.25 A.height
    // that starts 0.15 A.height above A's y, at 90 + (150 - 126) / 2; the logo's aspect 4 then
    // narrows it to 504 wide, centred.
    EXPECT_FLOAT_EQ(engine.screenRect.height, 126.0f);
    EXPECT_FLOAT_EQ(engine.screenRect.y, 102.0f);
    EXPECT_FLOAT_EQ(engine.screenRect.width, 504.0f);
    EXPECT_FLOAT_EQ(engine.screenRect.x, 148.0f);
}

TEST_F(SplashScreenTest, TheBackgroundOverlayAndTheFadeOut)
{
    struct Case
    {
        int style;
        ColorRGBAf stored;
        float opacity;
        ColorRGBAf drawn;
    };
    const Case cases[] = {
        {1, ColorRGBAf(0.9f, 0.9f, 0.9f, 1), 1.0f, ColorRGBAf(0.5f, 0.5f, 0.5f, 1)},
        {1, ColorRGBAf(0.4f, 0.2f, 0.1f, 1), 1.0f, ColorRGBAf(0.4f, 0.2f, 0.1f, 1)},
        {0, ColorRGBAf(0.1f, 0.1f, 0.1f, 1), 1.0f, ColorRGBAf(0.5f, 0.5f, 0.5f, 1)},
        {0, ColorRGBAf(0.7f, 0.6f, 0.9f, 1), 1.0f, ColorRGBAf(0.7f, 0.6f, 0.9f, 1)},
        {1, ColorRGBAf(0.9f, 0.9f, 0.9f, 1), 0.0f, ColorRGBAf(0.9f, 0.9f, 0.9f, 1)},
        {1, ColorRGBAf(1.0f, 0.8f, 0.6f, 0.5f), 0.5f, ColorRGBAf(0.75f, 0.6f, 0.45f, 0.625f)},
    };
    for (const Case& c : cases)
    {
        Splash().m_SplashScreenLogoStyle = c.style;
        Splash().m_SplashScreenBackgroundColor = c.stored;
        Splash().m_SplashScreenOverlayOpacity = c.opacity;
        const ColorRGBAf drawn = MakeSplash().GetBackgroundColor();
        EXPECT_NEAR(drawn.r, c.drawn.r, 1e-5) << c.style << " " << c.stored.r;
        EXPECT_NEAR(drawn.g, c.drawn.g, 1e-5);
        EXPECT_NEAR(drawn.b, c.drawn.b, 1e-5);
        EXPECT_NEAR(drawn.a, c.drawn.a, 1e-5);
    }

    SplashScreen splash = MakeSplash();
    splash.Begin();
    splash.BeginFadeOut();
    EXPECT_TRUE(splash.IsFadingOut());
    const struct
    {
        double time;
        float alpha;
    } fades[] = {{0.0, 1.0f}, {0.25, 0.5f}, {0.125, 0.84375f}, {0.5, 0.0f}};
    for (const auto& f : fades)
    {
        m_Clock.now = f.time;
        dynamic_array<SplashScreen::Quad> frame(kMemTempAlloc);
        splash.BuildFrame(640, 480, frame);
        ASSERT_EQ(frame.size(), 1u) << "no logos while fading out";
        EXPECT_EQ(frame[0].texture, nullptr);
        EXPECT_NEAR(frame[0].color.a, f.alpha, 1e-5) << f.time;
    }
    EXPECT_EQ(At(splash, m_Clock, 0.5), State::kFinished);
}

TEST_F(SplashScreenTest, APortraitScreenTakesThePortraitImageAndItsAspect)
{
    Sprite* landscapeSprite = MakeSprite(16, 9);
    Sprite* portraitSprite = MakeSprite(9, 16);
    Splash().m_SplashScreenBackgroundLandscape =
        PPtr<Object>(landscapeSprite->GetRenderData().texture.GetInstanceID());
    Splash().m_SplashScreenBackgroundPortrait =
        PPtr<Object>(portraitSprite->GetRenderData().texture.GetInstanceID());
    Splash().m_SplashScreenBackgroundLandscapeAspect = 2.0f;
    Splash().m_SplashScreenBackgroundPortraitAspect = 0.25f;
    Splash().m_SplashScreenAnimation = 0;
    SplashScreen splash = MakeSplash();
    splash.Begin();
    const Texture2D* landscape = static_cast<Texture2D*>(
        InstanceIDToObject(landscapeSprite->GetRenderData().texture.GetInstanceID(), false));
    const Texture2D* portrait = static_cast<Texture2D*>(
        InstanceIDToObject(portraitSprite->GetRenderData().texture.GetInstanceID(), false));
    EXPECT_EQ(splash.GetBackgroundSprite(Rectf{0, 0, 400, 800}), portrait);
    EXPECT_EQ(splash.GetBackgroundSprite(Rectf{0, 0, 800, 400}), landscape);
    // Under an image the colour is white.
    EXPECT_EQ(splash.GetBackgroundColor().g, 1.0f);
    // Portrait 400 x 800 with aspect 0.25: W (400) > H a (200), so full width, half the height.
    const Rectf portraitPart = splash.GetBackgroundRect(Rectf{0, 0, 400, 800});
    EXPECT_FLOAT_EQ(portraitPart.width, 1.0f);
    EXPECT_FLOAT_EQ(portraitPart.height, 0.5f);
    EXPECT_FLOAT_EQ(portraitPart.y, 0.25f);
    // Landscape 800 x 600 with aspect 2: W (800) < H a (1200), so full height, 2/3 of the width.
    const Rectf landscapePart = splash.GetBackgroundRect(Rectf{0, 0, 800, 600});
    EXPECT_FLOAT_EQ(landscapePart.height, 1.0f);
    EXPECT_NEAR(landscapePart.width, 2.0f / 3.0f, 1e-6);
    EXPECT_NEAR(landscapePart.x, 1.0f / 6.0f, 1e-6);
}

TEST_F(SplashScreenTest, PausingStopsTheClockOfTheState)
{
    AddLogo(MakeSprite(10, 10), 2.0f);
    SplashScreen splash = MakeSplash();
    splash.Begin();
    m_Clock.now = 1.0;
    splash.SetPaused(true);
    EXPECT_EQ(At(splash, m_Clock, 5.0), State::kShowingLogos);
    EXPECT_EQ(splash.GetLogoIndex(), 0);
    m_Clock.now = 6.0;
    splash.SetPaused(false);
    // One second of the logo is left.
    EXPECT_EQ(At(splash, m_Clock, 6.9), State::kShowingLogos);
    EXPECT_EQ(At(splash, m_Clock, 7.0), State::kFadingOut);
}

TEST_F(SplashScreenTest, FinishedBeforeBeginningOnlyWhenDisabled)
{
    SplashScreen splash = MakeSplash();
    EXPECT_TRUE(splash.IsEnabled());
    EXPECT_FALSE(splash.IsFinished());
    Splash().m_ShowMoxelSplashScreen = false;
    EXPECT_TRUE(splash.IsFinished());
    EXPECT_EQ(splash.GetState(), State::kNotBegun);
}

// A device of a set size that counts its frames.
class FrameCountingDevice : public NullGfxDevice
{
public:
    int GetActiveRenderTargetWidth() override { return 640; }
    int GetActiveRenderTargetHeight() override { return 480; }
    void Clear(std::uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        clears.push_back({flags, color, depth, stencil});
    }
    void PresentFrame() override { ++presents; }
    bool IsValidState() override { return valid; }
    bool HandleInvalidState() override
    {
        ++invalidHandled;
        return false;
    }
    struct ClearCall
    {
        std::uint32_t flags;
        ColorRGBAf color;
        float depth;
        int stencil;
    };
    std::vector<ClearCall> clears;
    int presents = 0;
    int invalidHandled = 0;
    bool valid = true;
};

TEST_F(SplashScreenTest, EachDrawClearsWithTheStoredColourAndPresentsOneFrame)
{
    FrameCountingDevice device;
    SetCurrentThreadGfxDevice(&device);
    Splash().m_SplashScreenBackgroundColor = ColorRGBAf(0.9f, 0.9f, 0.9f, 1);
    SplashScreen splash = MakeSplash();
    splash.Draw(true);
    EXPECT_EQ(splash.GetState(), State::kShowingLogos) << "the first draw begins the splash";
    ASSERT_EQ(device.clears.size(), 1u);
    EXPECT_EQ(device.clears[0].flags, kGfxClearAll);
    EXPECT_EQ(device.clears[0].color.r, 0.9f) << "cleared with the colour as stored";
    EXPECT_EQ(device.clears[0].depth, 1.0f);
    EXPECT_EQ(device.clears[0].stencil, 0);
    EXPECT_EQ(device.presents, 1);
    EXPECT_FALSE(device.IsInsideFrame());
    ASSERT_FALSE(splash.GetLastFrame().empty());
    EXPECT_FLOAT_EQ(splash.GetLastFrame()[0].color.r, 0.5f) << "the background quad carries the overlay";
    EXPECT_FLOAT_EQ(splash.GetLastFrame()[0].screenRect.width, 640.0f);

    // The fade-out fades the background over black: the frame is still cleared whole, never left
    // with what the back buffer held before.
    splash.Draw(false);
    ASSERT_EQ(device.clears.size(), 2u);
    EXPECT_EQ(device.clears[1].flags, kGfxClearAll);
    EXPECT_EQ(device.clears[1].color.r, 0.0f);
    EXPECT_EQ(device.clears[1].color.a, 1.0f);
    EXPECT_EQ(device.presents, 2);

    // A device in an invalid state skips the frame.
    device.valid = false;
    splash.Draw(true);
    EXPECT_EQ(device.invalidHandled, 1);
    EXPECT_EQ(device.presents, 2);
    SetCurrentThreadGfxDevice(nullptr);
}
} // namespace
