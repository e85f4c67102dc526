#pragma once
// GraphicsHelper: clearing the current render target, by the device or by drawing a quad with the
// built-in clear shader where the device's clears would spill past the viewport (or the device
// demands quads). The clear shader and its passes belong to the shader system, which installs the
// pass application at start-up; without it a quad clear draws nothing. Main thread, or the thread
// that owns the device.

#include <cstdint>

#include "Runtime/Math/Color.h"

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
} // namespace GraphicsHelper
