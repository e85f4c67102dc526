#pragma once
// GraphicsHelper: clearing the current render target, by the device or by drawing a quad with the
// built-in clear shader where the device's clears would spill past the viewport (or the device
// demands quads). The clear shader and its passes belong to the shader system, which installs the
// pass application at start-up; without it a quad clear draws nothing. Main thread, or the thread
// that owns the device.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class GfxDevice;
class Material;
class RenderTexture;
class Texture;
struct DynamicGeometryChunk;
struct ShaderPassContext;

// Applies pass (clear flags & 7) of the active subshader of "Internal-Clear.shader" with the shader's
// own properties and the context, and gives the vertex channels the pass needs. False when the
// shader is missing or its active subshader does not have exactly 8 passes: nothing is drawn then.
using ClearQuadPassApply = bool (*)(int pass, ShaderPassContext& context, std::uint32_t& channelMask);
// Null uninstalls.
void SetClearQuadPassApply(ClearQuadPassApply apply);

namespace GraphicsHelper
{
// Clears the current target: with a quad when the viewport does not cover the current mip level of
// colour target 0 (unless the device clears only inside the viewport) or when the device demands
// quads; by the device otherwise.
void Clear(std::uint32_t clearFlags, const ColorRGBAf& color, int stencil, ShaderPassContext& context, float depth);
// The quad clear: the clear shader's pass decides what is written (stencil and depth are unused).
void ClearWithQuad(std::uint32_t clearFlags, const ColorRGBAf& color, int stencil, ShaderPassContext& context,
                   float depth);
// Whether Clear draws a quad for the current target and viewport of the current device.
bool NeedsQuadClear();

// The full-screen quad of the image blits: four vertices of position and first texture coordinate
// (20 bytes) from the device's dynamic geometry buffer, drawn as one quad over 0..1 in x and y at
// z 0.1, its texture coordinates the rectangle uvRect (upside down with flipY). FillQuad is false
// when the device has no dynamic geometry buffer; DrawQuad draws a filled chunk with the channels
// the applied pass asks for.
bool FillQuad(GfxDevice& device, bool flipY, const Rectf& uvRect, DynamicGeometryChunk& chunk);
void DrawQuad(GfxDevice& device, std::uint32_t channelMask, DynamicGeometryChunk& chunk);
void FillAndDrawQuad(GfxDevice& device, std::uint32_t channelMask, bool flipY, const Rectf& uvRect);
} // namespace GraphicsHelper

// The material blit of the camera layer (ImageFilters::Blit): draws pass of material (every pass
// for -1) as a full-screen quad into the current target, source bound as "_MainTex" when given.
// The graphics helpers' users below the camera layer (custom render textures) reach it through
// this hook, which the camera layer installs at start-up; null uninstalls.
using ImageBlitFunction = void (*)(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                                   int depthSlice, Material* material, int pass, std::uint32_t flags, int argument,
                                   const Vector2f& scale, const Vector2f& offset);
void SetImageBlitFunction(ImageBlitFunction blit);
// Null while the camera layer has installed none.
ImageBlitFunction GetImageBlitFunction();
