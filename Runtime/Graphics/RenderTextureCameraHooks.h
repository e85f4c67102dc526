#pragma once
// What render textures need of the cameras, which sit in a library above them: the camera now
// rendering with its rectangles, and the clean-up of every camera reference to a surface or a
// texture that goes away. The camera module installs the hooks when it starts (null members are
// answered as "no camera" and "nothing to forget"); the active VR usage the viewport rule reads is
// kept by the temporary pool (RenderBufferManager).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"

class RenderTexture;

struct RenderingCameraRects
{
    Rectf pixelRect;      // Camera::GetPixelRect
    Rectf viewportRect;   // the normalized viewport rectangle
    RectInt pixelRectInt; // Camera::GetPixelRectInt
};

struct RenderTextureCameraHooks
{
    // The camera now rendering: false when there is none.
    bool (*getRenderingCamera)(RenderingCameraRects& rects) = nullptr;
    // Cameras forget target buffers and intermediates that use the surface of the texture.
    void (*releaseCameraReferences)(RenderSurface* surface, RenderTexture* texture) = nullptr;
    // Cameras whose target texture this is drop it (an enabled one reports it), and the current
    // camera stack clears its reference.
    void (*forgetTexture)(RenderTexture* texture) = nullptr;
    // The VR device's eye render-viewport scale; without a VR device 1.
    float (*getEyeRenderViewportScale)() = nullptr;
};

// Installs hooks (a copy is kept); the default record uninstalls.
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks);
const RenderTextureCameraHooks& GetRenderTextureCameraHooks();
