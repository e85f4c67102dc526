#pragma once
// The GL forms of blend and stencil descriptions, translated once when the device makes a state
// object so that applying it needs no table lookups; the blend form also says whether blending has
// to be switched on at all.

#include <cstdint>

#include <GL/glcorearb.h>

#include "Runtime/GfxDevice/GfxDeviceStates.h"

// Bits of a render target's operation kind.
enum GLBlendOperationKind : std::uint16_t
{
    kGLBlendOperationMinMax = 1,   // the colour or alpha operation is a minimum or maximum
    kGLBlendOperationAdvanced = 2, // an advanced blend equation
    // A logic operation: its value is for glLogicOp, never for glBlendEquation.
    kGLBlendOperationLogic = 4,
};

struct GfxBlendTargetStateGL
{
    std::uint16_t srcColor;
    std::uint16_t dstColor;
    std::uint16_t srcAlpha;
    std::uint16_t dstAlpha;
    std::uint16_t colorEquation;
    std::uint16_t alphaEquation;
    std::uint16_t operationKind;
};

struct GfxBlendStateGL
{
    GfxBlendTargetState renderTargets[kMaxColorRenderTargets];
    std::uint32_t flags;
    GfxBlendTargetStateGL gl[kMaxColorRenderTargets];
    bool blendingNeeded;
};

struct GfxStencilStateGL
{
    GfxStencilState source;
    std::uint16_t frontFunc;
    std::uint16_t frontPass;
    std::uint16_t frontFail;
    std::uint16_t frontDepthFail;
    std::uint16_t backFunc;
    std::uint16_t backPass;
    std::uint16_t backFail;
    std::uint16_t backDepthFail;
};

// The engine's compare functions (0 disabled and 8 always both GL_ALWAYS) and stencil operations;
// a value outside the tables gives GL_ALWAYS and GL_KEEP.
GLenum GLCompareFunction(std::uint8_t function);
GLenum GLStencilOperation(std::uint8_t operation);

// A factor or operation outside the engine's tables is reported and taken as the pass-through
// value (one, zero, add).
void MakeBlendStateGL(GfxBlendStateGL& out, const GfxBlendState& state);
void MakeStencilStateGL(GfxStencilStateGL& out, const GfxStencilState& state);
