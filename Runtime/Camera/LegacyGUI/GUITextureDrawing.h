#pragma once
// Drawing a whole texture into a screen rectangle of the device's current coordinate space (the
// caller sets the matrices): the rectangle's edges snapped to whole pixels, the texture tinted by
// the vertex colour, drawn with a material (the built-in GUI texture material when none is given)
// through every pass or one. Its quad goes into the device's dynamic geometry buffer; no buffer is
// made per call. Main thread.
//
// The immediate-mode GUI's own matrix, borders, source regions and rounded shapes are not drawn
// here: their callers (the GUI and the script call Graphics.DrawTexture) are not part of this
// player, so the snapping works in device pixels and "_PixelScale" stays 1.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Material;
class Texture;

// The name of the shader of the GUI texture material.
constexpr const char* kGUITextureShaderName = "Hidden/Internal-GUITexture";

// Each coordinate to the nearest pixel (halves up); a rectangle by its two corners.
Vector2f SnapPointToPixelGrid(const Vector2f& point);
Rectf SnapRectToPixelGrid(const Rectf& rect);

// The material of the shader "Hidden/Internal-GUITexture" (the error shader's when missing), made on
// first use with hide flags 61 and forgotten (not destroyed) by the GUITexture class's clean-up.
Material* GetGUITextureMaterial();
// Gives the GUITexture class (a core class without a body here) its clean-up hook; before the
// classes are registered (a run-time initialiser does it for the player).
bool AttachGUITextureClassHooks();

// The whole texture into screenRect: its top row at screenRect.y, its bottom row at screenRect.y +
// screenRect.height. pass negative draws every pass of the material. A null texture is reported
// ("DrawGUITexture: texture is null"), a pass beyond the material's is reported and draws nothing
// (the material's properties are set all the same); without a chunk of dynamic geometry nothing
// happens. The texture and the rectangle stay in the material's properties.
void DrawTextureWithMaterial(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material,
                             int pass);
