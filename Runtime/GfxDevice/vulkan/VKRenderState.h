#pragma once
// The Vulkan device's answers to the fixed-function and binding calls of the graphics device
// interface. None touches Vulkan: each changes a word of the requested draw state's pipeline key
// (so a state change leads to another pipeline at the next draw), its dynamic state or its
// bindings, which VKDrawState applies when the device draws. The device (GfxDeviceVK) forwards its
// setters here; one render state per device object, used by the thread that records with it.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/GfxDevice/vulkan/VKDrawState.h"

class GpuProgramParameters;
class GpuProgramVK;
class VKCommandBuffer;
class VKTextureRegistry;
struct VertexDeclarationVK;

// A texture binding of GfxDevice::SetTextures: where it goes, a reserved word, the texture id.
struct VKTextureBinding
{
    BindingCode code;
    std::int32_t reserved;
    std::int32_t textureID;
};

// The active render target as the viewport and scissor setters need it: its height and whether
// it is stored upside down, top row first (the back buffer, whose first row is the top of the
// window): then rectangles are flipped vertically within it and so is the picture drawn. Render
// textures are stored bottom row first, as textures are sampled.
struct VKTargetOrientation
{
    std::int32_t height = 0;
    bool flipped = false;
};

// The device's pipeline-state block. The viewport and scissor come first, as the caller gave them
// (the render-pass switcher reads the viewport through a reference to it); the requested draw
// state holds them as the target stores them.
struct VKRenderState
{
    RectInt viewport;
    RectInt scissor;
    // The viewport as the target stores it (the render-pass switcher's clears read it).
    RectInt storedViewport;
    GpuProgramVK* program = nullptr;
    const GpuProgramParameters* programParameters = nullptr;
    std::uint64_t programFrame = 0; // the frame the program was bound in
    VKTargetOrientation target;
    // The bound render targets, as the device's active-target queries report them.
    RenderSurface* colors[kMaxColorRenderTargets] = {};
    RenderSurface* depthSurface = nullptr;
    int colorCount = 0;
    VKDrawState requested;
};

void SetBlendState(VKRenderState& state, const GfxBlendState* blend);
void SetRasterState(VKRenderState& state, const GfxRasterState* raster);
void SetDepthState(VKRenderState& state, const GfxDepthState* depth);
void SetStencilState(VKRenderState& state, const GfxStencilState* stencil, std::int32_t reference);
void SetInvertCulling(VKRenderState& state, bool invert);
void SetOddNegativeScale(VKRenderState& state, bool odd);
// Ignored unless the device can draw non-solid fill.
void SetWireframe(VKRenderState& state, bool wireframe, bool wireframeSupported);
void SetForceCullMode(VKRenderState& state, std::int8_t mode);
void SetUserDepthBias(VKRenderState& state, float bias, float slopeBias);
void SetSRGBWrite(VKRenderState& state, bool sRGB);
// Rectangles are x, y, width, height as the caller gave them.
void SetViewport(VKRenderState& state, const std::int32_t (&rectangle)[4]);
void SetScissorRect(VKRenderState& state, const std::int32_t (&rectangle)[4]);
void DisableScissor(VKRenderState& state);
// Stage 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
bool IsShaderActive(const VKRenderState& state, int stage);
// Binds the textures that have holders with their samplers; ids without one are skipped.
void SetTextures(VKRenderState& state, VKTextureRegistry& textures, const VKTextureBinding* bindings, int count,
                 VKCommandBuffer& commandBuffer);

// Before every draw: the invert-projection flag, the stream strides (streams past the count are 0),
// the vertex layout and the primitive type.
void PrepareDraw(VKRenderState& state, bool invertProjection, const std::uint32_t* strides, int streamCount,
                 const VertexDeclarationVK* declaration, std::int8_t primitiveType);
// The program's layouts go to the graphics bindings (a set without a layout gets none) and its
// push-constant block becomes theirs; null unbinds the program.
void BindProgram(VKRenderState& state, GpuProgramVK* program);
// After the device switched render targets: the viewport and scissor are flipped anew for the
// target and the key's render pass follows the targets.
// The bound surfaces are kept for the active-target queries.
void OnRenderTargetsChanged(VKRenderState& state, const RenderTargetSetup& setup, const VKTargetOrientation& target);
