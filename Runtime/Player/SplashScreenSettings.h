#pragma once
// SplashScreenSettings: how the splash screen looks (show flags, background colour and textures
// with their aspects and texture rectangles, overlay opacity, animation, logo style and draw mode,
// the logos with their durations, the VR splash texture). Embedded in PlayerSettings, stored
// inline in its data, and read after loading only.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeTraits.h"

class PlayerSettings;

struct SplashScreenLogo
{
    MOXEL_DECLARE_SERIALIZE(SplashScreenLogo)

    PPtr<Object> logo;
    float duration = 0.0f;
};

class SplashScreenSettings
{
public:
    explicit SplashScreenSettings(PlayerSettings* owner);

    // The default look: both show flags on, logo style and animation 1, draw mode 0, zooms, aspects
    // and opacity 1, full texture rectangles, no textures, no logos, the default background colour.
    void Reset();

    // The default background colour, (35, 31, 32, 255) / 255.
    static const ColorRGBAf& GetDefaultBackgroundColor();

    // Runs inside the player settings' stored form, without a node of its own.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PlayerSettings* GetOwner() const { return m_Owner; }

    bool m_ShowMoxelSplashScreen;
    bool m_ShowMoxelSplashLogo;
    std::int32_t m_SplashScreenLogoStyle;
    std::int32_t m_SplashScreenAnimation;
    std::int32_t m_SplashScreenDrawMode;
    float m_SplashScreenBackgroundAnimationZoom;
    float m_SplashScreenLogoAnimationZoom;
    float m_SplashScreenBackgroundLandscapeAspect;
    float m_SplashScreenBackgroundPortraitAspect;
    float m_SplashScreenOverlayOpacity;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Object> m_SplashScreenBackgroundLandscape;
    PPtr<Object> m_SplashScreenBackgroundPortrait;
    ColorRGBAf m_SplashScreenBackgroundColor;
    PPtr<Object> m_VirtualRealitySplashScreen;

private:
    PlayerSettings* m_Owner;
};
