#pragma once
// Test helper: a window of kWidth x kHeight with a core context, or with an ES context
// for the embedded fixtures, through SDL2's offscreen driver on Mesa's llvmpipe, and the OpenGL
// device's platform services over it; 0.0 asks for the highest version. No device is made.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/opengles/Tests/SDLGLPlatform.h"
#include "Tests/Support/DriverLeakSuppressions.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

constexpr int kWidth = 64;
constexpr int kHeight = 32;

// A window with a core context, or with an ES context for the embedded fixtures; 0.0 asks for the
// highest version.
template <bool Embedded, int Major = 0, int Minor = 0>
class GLContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_TRUE(m_Platform.Create(kWidth, kHeight, Embedded, Major, Minor)) << SDL_GetError();
        KeepDriverLibrariesLoaded();
        m_Platform.Install();
        SetForcedGLContextLevel(0);
    }

    void TearDown() override
    {
        SDLGLPlatform::Uninstall();
        SetForcedGLContextLevel(0);
        m_Platform.Destroy();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "offscreen"};
    SDLGLPlatform m_Platform;
};

