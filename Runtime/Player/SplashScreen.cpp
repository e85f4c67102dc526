#include "Runtime/Player/SplashScreen.h"

#include <algorithm>
#include <cmath>

#include "Runtime/2D/Sprite.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Camera/SavedDeviceMatrices.h"
#include "Runtime/Camera/ScreenSpaceMatrices.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/SplashQuadDrawing.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/VR/VRModuleInterface.h"

namespace
{
constexpr double kMinimumLogoDuration = 2.0;
constexpr double kFadeOutDuration = 0.5;
constexpr double kLogoFadeDuration = 0.8;
constexpr const char* kEngineLogoName = "MoxelSplash-cube.png";

SplashScreen* s_SplashScreen = nullptr;

void CreateSplashScreen(void*)
{
    if (s_SplashScreen == nullptr)
        s_SplashScreen = MOXEL_NEW(SplashScreen, kMemManager);
}

void DestroySplashScreen(void*)
{
    MOXEL_DELETE(s_SplashScreen, kMemManager);
    s_SplashScreen = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_SplashScreenLifetime(&CreateSplashScreen, &DestroySplashScreen, 0);

float Clamp01(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}

// sRGB to linear for one channel, with the extensions past 1 the splash colours may reach.
float ToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

Sprite* FindSprite(InstanceID id)
{
    Object* object = InstanceIDToObject(id, true);
    if (object == nullptr || !object->IsDerivedFrom(TypeOf<Sprite>()))
        return nullptr;
    return static_cast<Sprite*>(object);
}

Texture2D* FindTexture(InstanceID id)
{
    Object* object = InstanceIDToObject(id, true);
    if (object == nullptr || !object->IsDerivedFrom(TypeOf<Texture2D>()))
        return nullptr;
    return static_cast<Texture2D*>(object);
}

// A box of the given aspect fitted into box (the wider side shrunk), centred horizontally and
// centred vertically or, top-aligned, at the box's top (y grows upwards).
Rectf FitToAspect(const Rectf& box, float aspect, bool topAligned)
{
    Rectf fitted = box;
    if (box.height > 0.0f && box.width / box.height > aspect)
        fitted.width = box.height * aspect;
    else if (aspect > 0.0f)
        fitted.height = box.width / aspect;
    fitted.x = box.x + (box.width - fitted.width) * 0.5f;
    fitted.y = topAligned ? box.y + box.height - fitted.height : box.y + (box.height - fitted.height) * 0.5f;
    return fitted;
}

Rectf ScaleAboutCentre(const Rectf& rect, float scale)
{
    const float width = rect.width * scale;
    const float height = rect.height * scale;
    return Rectf{rect.x + (rect.width - width) * 0.5f, rect.y + (rect.height - height) * 0.5f, width, height};
}
} // namespace

Sprite* SplashScreen::FindBuiltinEngineLogo()
{
    // A build without the logo shows none; asking the table first keeps that quiet.
    const BuiltinResourceManager* resources = GetBuiltinResourceManager();
    if (resources == nullptr ||
        resources->GetResourceInstanceID(TypeOf<Sprite>(), core::string(kEngineLogoName)) == 0)
        return nullptr;
    return GetBuiltinResource<Sprite>(core::string(kEngineLogoName));
}

SplashScreen::SplashScreen(const TimeSource& clock, EngineLogoSource engineLogo)
    : m_Clock(clock), m_FindEngineLogo(engineLogo)
{
}

const SplashScreenSettings* SplashScreen::Settings() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? &settings->m_SplashScreenSettings : nullptr;
}

double SplashScreen::Now() const
{
    return m_Clock.now(m_Clock.userData);
}

bool SplashScreen::IsEnabled() const
{
    const SplashScreenSettings* settings = Settings();
    return settings != nullptr && settings->m_ShowMoxelSplashScreen;
}

void SplashScreen::Begin()
{
    m_State = kShowingLogos;
    m_SplashStartTime = m_StateStartTime = Now();
    Setup();
}

ColorRGBAf SplashScreen::LogoStyleTint() const
{
    const SplashScreenSettings* settings = Settings();
    const bool white = settings == nullptr || settings->m_SplashScreenLogoStyle == 1;
    return white ? ColorRGBAf(1, 1, 1, 1) : ColorRGBAf(0, 0, 0, 1);
}

void SplashScreen::Setup()
{
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr)
        return;
    if (settings->m_SplashScreenAnimation == 1)
    {
        m_BackgroundZoom = 0.2f;
        m_LogoZoom = 0.6f;
    }
    else if (settings->m_SplashScreenAnimation == 2)
    {
        m_BackgroundZoom = settings->m_SplashScreenBackgroundAnimationZoom;
        m_LogoZoom = settings->m_SplashScreenLogoAnimationZoom;
    }
    else
        m_BackgroundZoom = m_LogoZoom = 0.0f;

    m_EngineLogo = m_FindEngineLogo != nullptr ? m_FindEngineLogo() : nullptr;
    if (m_EngineLogo == nullptr)
        return;
    m_TotalDuration = 0.0;
    bool listHoldsEngineLogo = false;
    for (const SplashScreenLogo& entry : settings->m_SplashScreenLogos)
    {
        m_TotalDuration += std::max(kMinimumLogoDuration, static_cast<double>(entry.duration));
        listHoldsEngineLogo |= entry.logo.GetInstanceID() == m_EngineLogo->GetInstanceID();
    }
    m_TotalDuration = std::max(m_TotalDuration, kMinimumLogoDuration);
    m_ShowEngineLogoSeparately = settings->m_ShowMoxelSplashLogo && !listHoldsEngineLogo;

    m_LogoIndex = 0;
    if (!SelectLogo(0) && settings->m_ShowMoxelSplashLogo)
    {
        m_Current = MakeLogo(m_EngineLogo, true);
        m_StateDuration = kMinimumLogoDuration;
        m_ShowEngineLogoSeparately = false;
    }
}

SplashScreen::CurrentLogo SplashScreen::MakeLogo(Sprite* sprite, bool isEngineLogo) const
{
    CurrentLogo logo;
    logo.isEngineLogo = isEngineLogo;
    logo.tint = isEngineLogo ? LogoStyleTint() : ColorRGBAf(1, 1, 1, 1);
    if (sprite == nullptr)
        return logo;
    const Rectf& rect = sprite->GetRect();
    logo.aspect = rect.height > 0.0f ? rect.width / rect.height : 1.0f;
    const SpriteRenderData& data = sprite->GetRenderData();
    logo.texture = FindTexture(data.texture.GetInstanceID());
    logo.textureRect = data.textureRect;
    return logo;
}

bool SplashScreen::SelectLogo(int index)
{
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr || index < 0 || index >= static_cast<int>(settings->m_SplashScreenLogos.size()))
    {
        m_Current = CurrentLogo();
        return false;
    }
    const SplashScreenLogo& entry = settings->m_SplashScreenLogos[index];
    m_StateDuration = std::max(kMinimumLogoDuration, static_cast<double>(entry.duration));
    Sprite* sprite = FindSprite(entry.logo.GetInstanceID());
    // A logo that cannot be found keeps its time with nothing drawn.
    m_Current = MakeLogo(sprite, sprite != nullptr && sprite == m_EngineLogo);
    return true;
}

void SplashScreen::AdvanceState()
{
    if (m_Paused)
        return;
    if (m_State == kNotBegun)
        Begin();
    if (m_State == kFinished)
        return;
    const double now = Now();
    if (now - m_StateStartTime < m_StateDuration)
        return;
    if (m_State == kShowingLogos)
    {
        ++m_LogoIndex;
        if (!SelectLogo(m_LogoIndex))
        {
            m_State = kFadingOut;
            m_StateDuration = kFadeOutDuration;
        }
    }
    else if (m_State == kFadingOut)
        m_State = kFinished;
    m_StateStartTime = now;
}

bool SplashScreen::IsFinished()
{
    if (m_State == kNotBegun)
        return !IsEnabled();
    AdvanceState();
    return m_State == kFinished;
}

void SplashScreen::BeginFadeOut()
{
    m_State = kFadingOut;
    m_StateDuration = kFadeOutDuration;
    m_StateStartTime = Now();
}

void SplashScreen::SetPaused(bool paused)
{
    if (paused == m_Paused)
        return;
    if (paused)
        m_PauseTime = Now();
    else
        m_StateStartTime += Now() - m_PauseTime;
    m_Paused = paused;
}

ColorRGBAf SplashScreen::GetBackgroundColor() const
{
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr)
        return ColorRGBAf(0, 0, 0, 1);
    if (FindTexture(settings->m_SplashScreenBackgroundLandscape.GetInstanceID()) != nullptr ||
        FindTexture(settings->m_SplashScreenBackgroundPortrait.GetInstanceID()) != nullptr)
        return ColorRGBAf(1, 1, 1, 1);
    const ColorRGBAf c = settings->m_SplashScreenBackgroundColor;
    const float opacity = settings->m_SplashScreenOverlayOpacity;
    if (!(opacity > 0.0f))
        return c;
    if (settings->m_SplashScreenLogoStyle == 1)
    {
        // Darkened towards black so that white logos stand out.
        const float highest = std::max(c.r, std::max(c.g, c.b));
        if (highest > 0.5f)
        {
            const float o = (1.0f - 0.5f / highest) * opacity;
            return ColorRGBAf(c.r * (1 - o), c.g * (1 - o), c.b * (1 - o), c.a * (1 - o) + o);
        }
        return c;
    }
    // Lightened towards white under black logos.
    const float lowest = std::min(c.r, std::min(c.g, c.b));
    if (lowest < 0.5f)
    {
        const float o = (1.0f - 0.5f / (1.0f - lowest)) * opacity;
        return ColorRGBAf(c.r * (1 - o) + o, c.g * (1 - o) + o, c.b * (1 - o) + o, c.a * (1 - o) + o);
    }
    return c;
}

Texture2D* SplashScreen::GetBackgroundSprite(const Rectf& screen) const
{
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr)
        return nullptr;
    Texture2D* portrait = FindTexture(settings->m_SplashScreenBackgroundPortrait.GetInstanceID());
    if (portrait != nullptr && screen.height > screen.width)
        return portrait;
    return FindTexture(settings->m_SplashScreenBackgroundLandscape.GetInstanceID());
}

Rectf SplashScreen::GetBackgroundRect(const Rectf& screen) const
{
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr)
        return Rectf{0, 0, 1, 1};
    const bool portrait = GetBackgroundSprite(screen) != nullptr &&
                          GetBackgroundSprite(screen) ==
                              FindTexture(settings->m_SplashScreenBackgroundPortrait.GetInstanceID()) &&
                          screen.height > screen.width;
    const float aspect = portrait ? settings->m_SplashScreenBackgroundPortraitAspect
                                  : settings->m_SplashScreenBackgroundLandscapeAspect;
    Rectf uv = portrait ? settings->m_SplashScreenBackgroundPortraitUvs
                        : settings->m_SplashScreenBackgroundLandscapeUvs;
    const float W = screen.width, H = screen.height;
    if (W > H * aspect)
    {
        const float height = uv.height * (H * aspect / W);
        uv.y += (uv.height - height) * 0.5f;
        uv.height = height;
    }
    else if (H * aspect > 0.0f)
    {
        const float width = uv.width * (W / (H * aspect));
        uv.x += (uv.width - width) * 0.5f;
        uv.width = width;
    }
    // Narrows from the whole part to 1 / (0.05 z T + 1) of it over the splash.
    const double T = m_TotalDuration;
    const double e = Now() - m_SplashStartTime;
    const double z = m_BackgroundZoom;
    const float scale = static_cast<float>(((T - e) * 0.05 * z + 1.0) / (0.05 * z * T + 1.0));
    return ScaleAboutCentre(uv, scale);
}

ColorRGBAf SplashScreen::ToDrawnColor(const ColorRGBAf& color) const
{
    const GfxDevice* device = GetCurrentGfxDevice();
    const int renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    if (GetActiveColorSpace() != 1 || (renderer != 16 && renderer != kGfxRendererVulkan))
        return color;
    return ColorRGBAf(ToLinear(color.r), ToLinear(color.g), ToLinear(color.b), color.a);
}

void SplashScreen::AddLogoQuad(const CurrentLogo& logo, Rectf box, float scale, bool zoom, bool topAligned,
                               double start, double end, dynamic_array<Quad>& quads) const
{
    if (logo.texture == nullptr)
        return;
    const double now = Now();
    const float opacity =
        static_cast<float>(std::min(std::min(end - now, now - start) / kLogoFadeDuration, 1.0));
    if (!(opacity > 0.0f))
        return;
    if (zoom)
        scale *= static_cast<float>(1.0 / (0.05 * m_LogoZoom * (end - now) + 1.0));
    const Rectf rect = FitToAspect(ScaleAboutCentre(box, scale), logo.aspect, topAligned);
    ColorRGBAf color = ToDrawnColor(logo.tint);
    color.a = opacity;
    const float width = static_cast<float>(logo.texture->GetDataWidth());
    const float height = static_cast<float>(logo.texture->GetDataHeight());
    if (!(width > 0.0f && height > 0.0f))
        return;
    const Rectf uvRect{logo.textureRect.x / width, logo.textureRect.y / height, logo.textureRect.width / width,
                       logo.textureRect.height / height};
    quads.push_back(Quad{logo.texture, color, rect, uvRect});
}

void SplashScreen::BuildFrame(float width, float height, dynamic_array<Quad>& quads) const
{
    quads.clear();
    if (m_State == kNotBegun || m_State == kFinished)
        return;
    const Rectf screen{0.0f, 0.0f, width, height};
    ColorRGBAf background = ToDrawnColor(GetBackgroundColor());
    if (m_State == kFadingOut && !m_Paused)
    {
        const float t = Clamp01(static_cast<float>(2.0 * (Now() - m_StateStartTime)));
        background.a = 1.0f - (3.0f * t * t - 2.0f * t * t * t);
    }
    if (Texture2D* image = GetBackgroundSprite(screen))
        quads.push_back(Quad{image, background, screen, GetBackgroundRect(screen)});
    else
        quads.push_back(Quad{nullptr, background, screen, Rectf{0, 0, 1, 1}});
    if (m_State != kShowingLogos)
        return;

    const float m = std::min(width, height);
    const Rectf area{(width - m) / 4, (height - m) / 4, (m + width) / 2, (m + height) / 2};
    const double stateEnd = m_StateStartTime + m_StateDuration;
    if (m_ShowEngineLogoSeparately)
    {
        const Rectf upper{(width - m) / 4, height / 2, (m + width) / 2, height / 2};
        AddLogoQuad(m_Current, upper, 0.8f, true, true, m_StateStartTime, stateEnd, quads);
        const CurrentLogo engine = MakeLogo(m_EngineLogo, true);
        const float bandY = area.y + 0.15f * area.height;
        const float bandHeight = 0.25f * area.height;
        const float boxHeight = 0.21f * m;
        const Rectf lower{area.x, bandY + (bandHeight - boxHeight) / 2, area.width, boxHeight};
        AddLogoQuad(engine, lower, 1.0f, false, false, m_SplashStartTime, m_SplashStartTime + m_TotalDuration,
                    quads);
        return;
    }
    if (m_Current.isEngineLogo)
    {
        const float boxHeight = 0.21f * m;
        const Rectf narrowed{area.x, area.y + (area.height - boxHeight) / 2, area.width, boxHeight};
        AddLogoQuad(m_Current, narrowed, 1.0f, true, false, m_StateStartTime, stateEnd, quads);
    }
    else
        AddLogoQuad(m_Current, area, 0.8f, true, false, m_StateStartTime, stateEnd, quads);
}

void SplashScreen::Draw(bool clear)
{
    if (VRModuleInterface* vr = GetVRModuleInterface(); vr != nullptr && vr->ShowsSplashScreen())
    {
        m_State = kFinished;
        return;
    }
    AdvanceState();
    GfxDevice* device = GetCurrentGfxDevice();
    if (device == nullptr)
        return;
    const bool wasInsideFrame = device->IsInsideFrame();
    if (!device->IsValidState())
    {
        device->HandleInvalidState();
        return;
    }
    if (!wasInsideFrame)
        device->BeginFrame();
    // The frame is drawn in window pixels, the clear included: the devices that clear only inside
    // the viewport (Vulkan) have none of their own before something sets it.
    SavedDeviceMatrices matrices;
    matrices.Save(*device);
    LoadDisplayPixelMatrix(0);
    // Without the clear (the fade-out), the background fades to black: nothing else draws into the
    // frame, and a back buffer's contents after a present are undefined (Vulkan's swap-chain images
    // come back in any state), so there is nothing defined to fade over.
    const SplashScreenSettings* settings = Settings();
    const ColorRGBAf background =
        settings != nullptr ? settings->m_SplashScreenBackgroundColor : ColorRGBAf(0, 0, 0, 1);
    device->Clear(kGfxClearAll, clear ? background : ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // The quads fill the display the matrix above spans (the back buffer's own record of its size
    // may lag the window's); without a screen manager, the bound target.
    const Rectf display = GetDisplayPixelRect(0);
    const bool hasDisplay = display.width > 0.0f && display.height > 0.0f;
    const float width = hasDisplay ? display.width : static_cast<float>(device->GetActiveRenderTargetWidth());
    const float height = hasDisplay ? display.height : static_cast<float>(device->GetActiveRenderTargetHeight());
    BuildFrame(width, height, m_Frame);
    DrawFrameQuads(*device, width, height);
    if (!wasInsideFrame)
        device->EndFrame();
    device->PresentFrame();
    matrices.Restore();
}

void SplashScreen::DrawFrameQuads(GfxDevice& device, float width, float height) const
{
    // Without the quad shader (data without it) the frame stays the cleared background.
    if (!CanDrawSplashQuads())
        return;
    // The caller saved the device's matrices and restores them after the frame.
    Matrix4x4f pixels;
    pixels.SetOrtho(0.0f, width, 0.0f, height, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(pixels);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    for (const Quad& quad : m_Frame)
        DrawSplashQuad(quad.screenRect, quad.texture, quad.uvRect, quad.color);
}

SplashScreen* GetSplashScreen()
{
    return s_SplashScreen;
}
