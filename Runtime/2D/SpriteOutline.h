#pragma once
// Outlines of sprites: traced from the alpha of a sprite's texture rectangle (through
// SpriteOutlineGenerator) into paths in pixels relative to the sprite's pivot, and the boundary
// of a polygon sprite's triangle mesh. Main thread only: textures are read through their CPU copy.

#include <cstdint>

#include "Runtime/2D/Sprite.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

// The whole-pixel rectangle x0 <= x < x1, y0 <= y < y1 covering rect, clamped to the texture.
// False (outside) when rect starts left of or below the texture, ends more than one pixel beyond
// it, is not finite, or covers no pixel once clamped.
bool SpriteRectToPixelRect(int textureWidth, int textureHeight, const Rectf& rect, int& x0, int& y0, int& x1,
                           int& y1);

// Traces the alpha of rect of the texture (pixels with alpha above alphaTolerance are inside;
// holes are kept with holeDetection) grown by extrude pixels (0 counts as 1, at most 32), and
// replaces outlines by the traced paths in pixels relative to the pivot, which lies offset pixels
// from the rectangle's centre. A negative detail simplifies automatically; otherwise detail 1
// keeps the most points. When outlines already holds paths nothing is traced and they are left as
// they are. No texture, a texture that cannot be had and a rectangle outside it do nothing;
// unreadable pixels are reported and change nothing.
void GenerateSpriteOutline(InstanceID texture, const Rectf& rect, const Vector2f& offset,
                           std::uint8_t alphaTolerance, bool holeDetection, int extrude, float detail,
                           int simplifyMode, SpritePaths& outlines);

// The boundary of a triangle list (edges used by one triangle only) chained into one path of the
// positions of each edge's first vertex; several boundary loops follow one another. Indices at or
// beyond vertexCount are skipped with their triangle.
void ExtractMeshOutline(const std::uint16_t* indices, std::uint32_t indexCount, const std::uint8_t* positions,
                        std::uint32_t stride, std::uint32_t vertexCount, SpritePath& out);
