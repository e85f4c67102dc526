#include "Platform/Linux/Window/SDLWindows.h"

#include <SDL2/SDL.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr Uint32 kWindowedFlags =
    SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS;
constexpr Uint32 kFullscreenFlags = kWindowedFlags | SDL_WINDOW_FULLSCREEN_DESKTOP;
static_assert(kWindowedFlags == 0x606 && kFullscreenFlags == 0x1607, "the player's window flags");

SDL_Window* CreateWindow(const char* title, int x, int y, int width, int height, Uint32 flags)
{
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_Window* window = SDL_CreateWindow(title != nullptr ? title : "", x, y, width, height, flags);
    if (window == nullptr)
        LogPrintf("Could not create a window of %d x %d: %s\n", width, height, SDL_GetError());
    return window;
}
} // namespace

SDL_Window* CreateSDLMainWindow(const char* title, int x, int y, int width, int height, bool fullscreen,
                                bool resizable)
{
    if (x == 0 && y == 0)
        x = y = SDL_WINDOWPOS_CENTERED;
    Uint32 flags = fullscreen ? kFullscreenFlags : kWindowedFlags;
    if (resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    return CreateWindow(title, x, y, width, height, flags);
}

SDL_Window* CreateSDLDisplayWindow(const char* title, int width, int height, int displayIndex,
                                   bool fullscreen)
{
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex));
    return CreateWindow(title, centred, centred, width, height,
                        fullscreen ? kFullscreenFlags : kWindowedFlags);
}

SDL_Window* CreateSDLDialogWindow(const char* title, int width, int height)
{
    return CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, kWindowedFlags);
}

void DestroySDLWindow(SDL_Window* window)
{
    if (window != nullptr)
        SDL_DestroyWindow(window);
}

void RaiseMainWindow(SDL_Window* window)
{
    if (window != nullptr)
        SDL_RaiseWindow(window);
}

void SetScreenSaverEnabled(bool enabled)
{
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void SetSDLWindowSize(SDL_Window* window, int width, int height)
{
    SDL_SetWindowSize(window, width, height);
}

void SetSDLWindowFullscreen(SDL_Window* window, bool fullscreen)
{
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

int GetWindowDisplayIndex(SDL_Window* window)
{
    return SDL_GetWindowDisplayIndex(window);
}

bool GetDesktopMode(int displayIndex, int& width, int& height, int& refreshRate)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(displayIndex, &mode) != 0)
        return false;
    width = mode.w;
    height = mode.h;
    refreshRate = mode.refresh_rate;
    return true;
}

bool GetDisplayOrigin(int displayIndex, int& x, int& y)
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(displayIndex, &bounds) != 0)
        return false;
    x = bounds.x;
    y = bounds.y;
    return true;
}

int GetNumDisplays()
{
    const int count = SDL_GetNumVideoDisplays();
    return count > 0 ? count : 0;
}

bool GetDisplayBoundsRect(int displayIndex, int& x, int& y, int& width, int& height)
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(displayIndex, &bounds) != 0)
        return false;
    x = bounds.x;
    y = bounds.y;
    width = bounds.w;
    height = bounds.h;
    return true;
}

const char* GetSDLDisplayName(int displayIndex)
{
    const char* name = SDL_GetDisplayName(displayIndex);
    return name != nullptr ? name : "";
}

bool ShowSDLCursor(bool show)
{
    return SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE) >= 0;
}

bool SetRelativeMouseMode(bool enabled)
{
    return SDL_SetRelativeMouseMode(enabled ? SDL_TRUE : SDL_FALSE) == 0;
}

bool CaptureMouse(bool enabled)
{
    return SDL_CaptureMouse(enabled ? SDL_TRUE : SDL_FALSE) == 0;
}

SDL_Surface* CreateCursorSurface(void* pixels, int width, int height, int depth, int pitch,
                                 std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
                                 std::uint32_t alphaMask)
{
    return SDL_CreateRGBSurfaceFrom(pixels, width, height, depth, pitch, redMask, greenMask, blueMask,
                                    alphaMask);
}

void FreeCursorSurface(SDL_Surface* surface)
{
    SDL_FreeSurface(surface);
}

SDL_Cursor* CreateColorCursor(SDL_Surface* surface, int hotX, int hotY)
{
    return surface != nullptr ? SDL_CreateColorCursor(surface, hotX, hotY) : nullptr;
}

SDL_Cursor* GetCurrentCursor()
{
    return SDL_GetCursor();
}

void SetCurrentCursor(SDL_Cursor* cursor)
{
    SDL_SetCursor(cursor);
}

void FreeCursor(SDL_Cursor* cursor)
{
    if (cursor != nullptr)
        SDL_FreeCursor(cursor);
}
