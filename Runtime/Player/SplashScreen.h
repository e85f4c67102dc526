#pragma once
// SplashScreen: what the player shows while the first scene loads: the background (a colour or an
// image of the splash settings), then each logo of the settings in turn, faded in and out over
// 0.8 s and lasting at least 2 s, optionally with the engine's own logo beneath them, then a 0.5 s
// fade-out. The frame loop begins it, draws one splash frame per iteration and, once the scene is
// ready, starts the fade-out. All timing reads the clock it was given (the startup clock, which is
// monotonic, unless a test gives another) and stops while paused. Main thread only.
//
// Each frame is the background colour it is cleared with and a list of quads (texture, colour,
// screen rectangle in pixels from the bottom left, texture rectangle). Draw clears, draws the
// quads with the splash quad shader (DrawSplashQuad; data without the shader shows the cleared
// background only), presents, and keeps the frame's quads (GetLastFrame).

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Time/TimeSource.h"

class GfxDevice;
class Sprite;
class Texture2D;
class SplashScreenSettings;

class SplashScreen
{
public:
    enum State : int
    {
        kNotBegun = 0,
        kShowingLogos = 1,
        kFadingOut = 2,
        kFinished = 3,
    };

    // One textured quad of a frame; a null texture is the white texture.
    struct Quad
    {
        Texture2D* texture;
        ColorRGBAf color;
        Rectf screenRect;
        Rectf uvRect;
    };

    // The engine logo: the built-in sprite "MoxelSplash-cube.png", or null when the build has none.
    typedef Sprite* (*EngineLogoSource)();
    static Sprite* FindBuiltinEngineLogo();

    explicit SplashScreen(const TimeSource& clock = GetStartupTimeSource(),
                          EngineLogoSource engineLogo = &FindBuiltinEngineLogo);

    // The settings' show flag; false without player settings.
    bool IsEnabled() const;
    void Begin();
    // Advances, then clears with the stored background colour when clear is set and draws and
    // presents one frame on the calling thread's device (nothing without one; the frame is skipped
    // while the device is in an invalid state). A VR device that shows the splash itself finishes
    // it instead.
    void Draw(bool clear);
    bool IsFinished();
    bool IsFadingOut() const { return m_State > kShowingLogos; }
    void BeginFadeOut();
    void Finish() { m_State = kFinished; }
    void SetPaused(bool paused);

    State GetState() const { return m_State; }
    double GetStateDuration() const { return m_StateDuration; }
    double GetTotalDuration() const { return m_TotalDuration; }
    int GetLogoIndex() const { return m_LogoIndex; }
    bool ShowsEngineLogoSeparately() const { return m_ShowEngineLogoSeparately; }

    // The background colour to draw: white under an image, else the stored colour darkened (logo
    // style 1) or lightened (other styles) by the overlay opacity.
    ColorRGBAf GetBackgroundColor() const;
    // The background image for a screen: the portrait one on a portrait screen when there is one,
    // else the landscape one; null for a plain background.
    Texture2D* GetBackgroundSprite(const Rectf& screen) const;
    // The part of that image to show, fitted to the screen's aspect and zoomed over the splash.
    Rectf GetBackgroundRect(const Rectf& screen) const;

    // Advances the state (the start of every Draw and IsFinished): unless paused, state 0 begins,
    // and once the state's time is up the next logo follows, then the fade-out, then the end.
    void AdvanceState();
    // The quads of the current frame on a screen of width x height: the background, then in the
    // logo state the logos; nothing once finished.
    void BuildFrame(float width, float height, dynamic_array<Quad>& quads) const;
    // The quads of the frame Draw made last.
    const dynamic_array<Quad>& GetLastFrame() const { return m_Frame; }

private:
    struct CurrentLogo
    {
        Texture2D* texture = nullptr;
        // The sprite's place in its texture, in texels; turned into texture coordinates as each
        // frame is built, since a texture that the scene's loading still reads has no size yet.
        Rectf textureRect;
        float aspect = 1.0f;
        ColorRGBAf tint = ColorRGBAf(1, 1, 1, 1);
        bool isEngineLogo = false;
    };

    const SplashScreenSettings* Settings() const;
    double Now() const;
    void Setup();
    bool SelectLogo(int index);
    CurrentLogo MakeLogo(Sprite* sprite, bool isEngineLogo) const;
    ColorRGBAf LogoStyleTint() const;
    ColorRGBAf ToDrawnColor(const ColorRGBAf& color) const;
    void DrawFrameQuads(GfxDevice& device, float width, float height) const;
    void AddLogoQuad(const CurrentLogo& logo, Rectf box, float scale, bool zoom, bool topAligned,
                     double start, double end, dynamic_array<Quad>& quads) const;

    TimeSource m_Clock;
    EngineLogoSource m_FindEngineLogo;
    State m_State = kNotBegun;
    double m_SplashStartTime = 0.0;
    double m_StateStartTime = 0.0;
    double m_StateDuration = 0.0;
    double m_TotalDuration = 0.0;
    bool m_Paused = false;
    double m_PauseTime = 0.0;
    int m_LogoIndex = 0;
    float m_BackgroundZoom = 0.0f;
    float m_LogoZoom = 0.0f;
    Sprite* m_EngineLogo = nullptr;
    bool m_ShowEngineLogoSeparately = false;
    CurrentLogo m_Current;
    dynamic_array<Quad> m_Frame{kMemManager};
};

// The player's splash screen; null outside the runtime's life.
SplashScreen* GetSplashScreen();
