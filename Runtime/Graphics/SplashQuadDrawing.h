#pragma once
// The textured quads of the splash screen: each drawn through the material of the built-in shader
// "Hidden/Internal-GUITexture" as an immediate-mode quad, the colour halved (the shader doubles
// the vertex colour). The caller sets the matrices of the coordinate space the rectangles are in.
// Main thread.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class Texture;

// The name of the quads' shader.
inline constexpr const char* kSplashQuadShaderName = "Hidden/Internal-GUITexture";

// Whether the quads can be drawn: a device and the quad shader exist.
bool CanDrawSplashQuads();
// rect (x, y, width, height) showing uvRect of texture (the white texture for null) tinted by
// color; nothing without a device or the quad shader.
void DrawSplashQuad(const Rectf& rect, Texture* texture, const Rectf& uvRect, const ColorRGBAf& color);
