#pragma once
// The OpenGL benchmarks' context: SDL's offscreen video over Mesa with GALLIUM_NOOP=1, so the whole
// GL state machine runs but nothing is drawn and only CPU cost is measured; one window of the given
// size, its context current and the device's platform services installed over it.

#include <SDL2/SDL.h>

#include <cstdlib>

#include "Runtime/GfxDevice/opengles/Tests/SDLGLPlatform.h"

// False (SDL_GetError tells why) when SDL's video, the window or the context cannot be had.
inline bool StartNoopGLContext(SDLGLPlatform& platform, int width, int height)
{
    setenv("GALLIUM_NOOP", "1", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || !platform.Create(width, height))
        return false;
    platform.Install();
    return SDL_GL_MakeCurrent(platform.window, platform.context) == 0;
}
