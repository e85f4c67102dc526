#pragma once
// Custom cursors: a texture and a hotspot become a cursor, either a hardware cursor that SDL2 makes
// from the texture's pixels (mode 0) or a software cursor that the engine draws itself (mode 1,
// the system cursor hidden). Cursors made are kept per texture and reused while the mode and the
// hotspot match; the default cursor is the player settings' or SDL's own. Main thread only; the
// store is made on first use and freed by CleanupCursors.

#include <cstdint>

#include "Runtime/Math/Vector2.h"

class Texture2D;
struct SDL_Cursor;

enum CursorMode : int
{
    kCursorModeHardware = 0,
    kCursorModeSoftware = 1,
};

struct CursorInfo
{
    SDL_Cursor* cursor = nullptr;            // null for a software cursor, or when SDL could not make one
    std::int32_t texture = 0;                // the texture's instance ID for a software cursor, else 0
    Vector2f hotspot = Vector2f(0.0f, 0.0f); // from the image's top-left corner, y downwards
};

// The cursor of the texture, made in the mode: a software cursor only records the texture; a
// hardware cursor is made from the texture's pixels (no SDL cursor when they cannot be read).
CursorInfo CreateCursorInfo(Texture2D* texture, const Vector2f& hotspot, int mode);
// Makes the texture's cursor current and shows it; a null texture returns to the default cursor.
// A mode other than 0 and 1 is reported and taken as 0. A cursor replaced in the cache is freed once
// it is neither the default nor shown.
void SetCursor(Texture2D* texture, const Vector2f& hotspot, int mode);
// The default cursor: a hardware cursor from the texture, or SDL's cursor without one.
void SetDefaultCursor(Texture2D* texture, const Vector2f& hotspot);
// The current cursor's texture (a software cursor's), or null.
Texture2D* GetCurrentCursorTexture();
Vector2f GetCurrentCursorHotspot();
// Frees the cursors made and the store.
void CleanupCursors();
