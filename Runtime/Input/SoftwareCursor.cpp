#include "Runtime/Input/SoftwareCursor.h"

#include "Runtime/Camera/LegacyGUI/GUITextureDrawing.h"
#include "Runtime/Camera/SavedDeviceMatrices.h"
#include "Runtime/Camera/ScreenSpaceMatrices.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Math/Rect.h"

namespace
{
// Half intensity: the GUI texture shader doubles the vertex colour, so the texture shows as it is.
constexpr ColorRGBA32 kCursorTint(128, 128, 128, 128);
// Every pass of the GUI texture material.
constexpr int kAllPasses = -1;
} // namespace

void DrawSoftwareCursor(int display)
{
    Texture2D* texture = GetPlatformSoftwareCursorTexture();
    if (texture == nullptr)
        return;
    const ScreenManager* screen = GetScreenManagerPtr();
    const InputManager* input = GetInputManagerPtr();
    GfxDevice* device = GetCurrentGfxDevice();
    if (screen == nullptr || !screen->GetShowCursor() || input == nullptr || device == nullptr)
        return;
    SavedDeviceMatrices saved;
    saved.Save(*device);
    LoadDisplayPixelMatrix(display);
    // Pixel space runs upwards: the image hangs down from its top edge, which lies hotspot.y above
    // the mouse, so the hotspot (from the image's top-left corner) falls on the mouse.
    const Vector2f hotspot = GetPlatformCursorHotspot();
    const Vector2f& mouse = input->GetMousePosition();
    const Rectf rect{static_cast<float>(static_cast<int>(mouse.x - hotspot.x)),
                     static_cast<float>(static_cast<int>(mouse.y + hotspot.y)),
                     static_cast<float>(texture->GetDataWidth()),
                     -static_cast<float>(texture->GetDataHeight())};
    DrawTextureWithMaterial(rect, texture, kCursorTint, nullptr, kAllPasses);
    saved.Restore();
}
