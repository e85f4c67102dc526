#pragma once
// What the input scripts and the software cursor ask of the window layer, which sits above the
// input manager: its reset of the input axes (which also drops the mouse motion it has gathered
// between events), the names of the game controllers it opened, and the custom cursor it shows or
// leaves to the engine to draw. The window layer installs its
// table when SDL starts and clears it when SDL ends; while no table is installed (headless tools,
// tests without a window layer) the calls below answer as a desktop without devices would. Main
// thread only, like the window layer itself.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector2.h"

class Texture2D;

struct PlatformInputHooks
{
    // Drops the window layer's pending mouse motion and puts the input manager's axes at rest.
    void (*resetInputAxes)();
    // Position k names joystick k + 1, "" where no device has that number.
    void (*getJoystickNames)(dynamic_array<core::string>& out);
    // Whether a connected device has exactly that name (bytes compared).
    bool (*isJoystickPreconfigured)(const core::string& name);
    // Makes the texture (null for the default cursor) the cursor, with its hotspot from the image's
    // top-left corner and the cursor mode (0 hardware, 1 software).
    void (*setCursor)(Texture2D* texture, const Vector2f& hotspot, int mode);
    // The texture of the current cursor when the engine draws it (a software cursor), else null,
    // and the current cursor's hotspot.
    Texture2D* (*getCurrentCursorTexture)();
    Vector2f (*getCurrentCursorHotspot)();
    // Makes the texture with its hotspot the default cursor (null for the system's own), which a
    // script's cursor with a null texture returns to, and shows it.
    void (*setDefaultCursor)(Texture2D* texture, const Vector2f& hotspot);
};

// Null uninstalls; the table must stay valid while installed. The previous table is returned.
const PlatformInputHooks* SetPlatformInputHooks(const PlatformInputHooks* hooks);
const PlatformInputHooks* GetPlatformInputHooks();

// Through the installed table. Without one: the input manager's axes alone are reset, there are
// no system joysticks, none is preconfigured, the cursors stay as they are and there is no software
// cursor to draw.
void ResetPlatformInputAxes();
void GetSystemJoystickNames(dynamic_array<core::string>& out);
bool IsSystemJoystickPreconfigured(const core::string& name);
void SetPlatformCursor(Texture2D* texture, const Vector2f& hotspot, int mode);
void SetPlatformDefaultCursor(Texture2D* texture, const Vector2f& hotspot);
Texture2D* GetPlatformSoftwareCursorTexture();
Vector2f GetPlatformCursorHotspot();
