#pragma once
// The player's thin layer over SDL2's windows, displays and cursor: the game window, the desktop
// modes of the displays, and the cursor's visibility, lock and images. Every call is made on the main thread
// or on the thread that owns the graphics device. Windows are SDL's handles; whoever creates one destroys it.

#include <cstdint>

struct SDL_Window;
struct SDL_Surface;
struct SDL_Cursor;

// Windows. Before each is made the hint that keeps a fullscreen window from minimising on focus
// loss is set. Null, with SDL's reason logged, when SDL refuses.
// The main window: centred when x and y are both 0, else at (x, y).
SDL_Window* CreateSDLMainWindow(const char* title, int x, int y, int width, int height, bool fullscreen,
                                bool resizable);
// A window centred on the display (a secondary display's, for the graphics device), desktop
// full-screen when asked.
SDL_Window* CreateSDLDisplayWindow(const char* title, int width, int height, int displayIndex,
                                   bool fullscreen);
// A small centred window of the windowed flags, for the player's own dialogs.
SDL_Window* CreateSDLDialogWindow(const char* title, int width, int height);
void DestroySDLWindow(SDL_Window* window);
void RaiseMainWindow(SDL_Window* window);
void SetScreenSaverEnabled(bool enabled);
void SetSDLWindowSize(SDL_Window* window, int width, int height);
// Fullscreen is always desktop-sized borderless fullscreen; the monitor's mode never changes.
void SetSDLWindowFullscreen(SDL_Window* window, bool fullscreen);
int GetWindowDisplayIndex(SDL_Window* window);

// Displays. The outputs are written only on success.
bool GetDesktopMode(int displayIndex, int& width, int& height, int& refreshRate);
bool GetDisplayOrigin(int displayIndex, int& x, int& y);
int GetNumDisplays();
bool GetDisplayBoundsRect(int displayIndex, int& x, int& y, int& width, int& height);
// The display's name, "" when SDL has none.
const char* GetSDLDisplayName(int displayIndex);

// The cursor, forwarding to SDL (true where SDL reports success).
bool ShowSDLCursor(bool show);
bool SetRelativeMouseMode(bool enabled);
bool CaptureMouse(bool enabled);
// A surface over pixels owned by the caller (32-bit RGBA with the given masks).
SDL_Surface* CreateCursorSurface(void* pixels, int width, int height, int depth, int pitch,
                                 std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
                                 std::uint32_t alphaMask);
void FreeCursorSurface(SDL_Surface* surface);
SDL_Cursor* CreateColorCursor(SDL_Surface* surface, int hotX, int hotY);
SDL_Cursor* GetCurrentCursor();
void SetCurrentCursor(SDL_Cursor* cursor);
void FreeCursor(SDL_Cursor* cursor);
