#include "Runtime/Player/SplashScreenSettings.h"

#include "Runtime/Allocator/MemoryLabels.h"

SplashScreenSettings::SplashScreenSettings(PlayerSettings* owner)
    : m_SplashScreenLogos(kMemDynamicArray), m_Owner(owner)
{
    Reset();
}

const ColorRGBAf& SplashScreenSettings::GetDefaultBackgroundColor()
{
    static const ColorRGBAf s_Default(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f);
    return s_Default;
}

void SplashScreenSettings::Reset()
{
    m_ShowMoxelSplashScreen = true;
    m_ShowMoxelSplashLogo = true;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenAnimation = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_SplashScreenBackgroundPortraitUvs = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_SplashScreenLogos.clear();
    m_SplashScreenLogos.shrink_to_fit();
    m_SplashScreenBackgroundLandscape = PPtr<Object>();
    m_SplashScreenBackgroundPortrait = PPtr<Object>();
    m_SplashScreenBackgroundColor = GetDefaultBackgroundColor();
    m_VirtualRealitySplashScreen = PPtr<Object>();
}
