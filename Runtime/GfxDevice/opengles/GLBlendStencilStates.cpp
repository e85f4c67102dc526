#include "Runtime/GfxDevice/opengles/GLBlendStencilStates.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr GLenum kBlendFactors[] = {
    GL_ZERO,
    GL_ONE,
    GL_DST_COLOR,
    GL_SRC_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE,
    GL_ONE_MINUS_SRC_ALPHA,
};
constexpr int kBlendFactorCount = sizeof(kBlendFactors) / sizeof(kBlendFactors[0]);

// Operations 0-4 are equations, 5-20 logic operations, 21-35 advanced equations.
constexpr GLenum kBlendOperations[] = {
    GL_FUNC_ADD,
    GL_FUNC_SUBTRACT,
    GL_FUNC_REVERSE_SUBTRACT,
    GL_MIN,
    GL_MAX,
    GL_CLEAR,
    GL_SET,
    GL_COPY,
    GL_COPY_INVERTED,
    GL_NOOP,
    GL_INVERT,
    GL_AND,
    GL_NAND,
    GL_OR,
    GL_NOR,
    GL_XOR,
    GL_EQUIV,
    GL_AND_REVERSE,
    GL_AND_INVERTED,
    GL_OR_REVERSE,
    GL_OR_INVERTED,
    GL_MULTIPLY_KHR,
    GL_SCREEN_KHR,
    GL_OVERLAY_KHR,
    GL_DARKEN_KHR,
    GL_LIGHTEN_KHR,
    GL_COLORDODGE_KHR,
    GL_COLORBURN_KHR,
    GL_HARDLIGHT_KHR,
    GL_SOFTLIGHT_KHR,
    GL_DIFFERENCE_KHR,
    GL_EXCLUSION_KHR,
    GL_HSL_HUE_KHR,
    GL_HSL_SATURATION_KHR,
    GL_HSL_COLOR_KHR,
    GL_HSL_LUMINOSITY_KHR,
};
constexpr int kBlendOperationCount = sizeof(kBlendOperations) / sizeof(kBlendOperations[0]);
constexpr int kFirstLogicOperation = 5;
constexpr int kFirstAdvancedOperation = 21;

constexpr GLenum kCompareFunctions[] = {
    GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};
constexpr GLenum kStencilOperations[] = {
    GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
};

std::uint16_t Factor(std::uint8_t value, GLenum passThrough)
{
    if (value < kBlendFactorCount)
        return static_cast<std::uint16_t>(kBlendFactors[value]);
    ErrorString(FormatString("OpenGL: blend factor %d is not one the engine has", value).c_str());
    return static_cast<std::uint16_t>(passThrough);
}

std::uint16_t Operation(std::uint8_t value)
{
    if (value < kBlendOperationCount)
        return static_cast<std::uint16_t>(kBlendOperations[value]);
    ErrorString(FormatString("OpenGL: blend operation %d is not one the engine has", value).c_str());
    return static_cast<std::uint16_t>(GL_FUNC_ADD);
}

std::uint16_t OperationKind(std::uint8_t operation)
{
    std::uint16_t kind = 0;
    if (operation == 3 || operation == 4)
        kind |= kGLBlendOperationMinMax;
    if (operation >= kFirstAdvancedOperation && operation < kBlendOperationCount)
        kind |= kGLBlendOperationAdvanced;
    if (operation >= kFirstLogicOperation && operation < kFirstAdvancedOperation)
        kind |= kGLBlendOperationLogic;
    return kind;
}
} // namespace

GLenum GLCompareFunction(std::uint8_t function)
{
    return function < sizeof(kCompareFunctions) / sizeof(kCompareFunctions[0]) ? kCompareFunctions[function]
                                                                               : GL_ALWAYS;
}

GLenum GLStencilOperation(std::uint8_t operation)
{
    return operation < sizeof(kStencilOperations) / sizeof(kStencilOperations[0])
               ? kStencilOperations[operation]
               : GL_KEEP;
}

void MakeBlendStateGL(GfxBlendStateGL& out, const GfxBlendState& state)
{
    out = GfxBlendStateGL{};
    for (int target = 0; target < kMaxColorRenderTargets; ++target)
        out.renderTargets[target] = state.renderTargets[target];
    out.flags = state.flags;
    out.blendingNeeded = (state.flags & 1u) != 0;
    for (int target = 0; target < kMaxColorRenderTargets; ++target)
    {
        const GfxBlendTargetState& in = state.renderTargets[target];
        GfxBlendTargetStateGL& gl = out.gl[target];
        gl.srcColor = Factor(in.srcBlend, GL_ONE);
        gl.dstColor = Factor(in.dstBlend, GL_ZERO);
        gl.srcAlpha = Factor(in.srcBlendAlpha, GL_ONE);
        gl.dstAlpha = Factor(in.dstBlendAlpha, GL_ZERO);
        gl.colorEquation = Operation(in.blendOp);
        gl.alphaEquation = Operation(in.blendOpAlpha);
        gl.operationKind =
            static_cast<std::uint16_t>(OperationKind(in.blendOp) | OperationKind(in.blendOpAlpha));
        const bool passThrough = gl.srcColor == GL_ONE && gl.dstColor == GL_ZERO && gl.srcAlpha == GL_ONE &&
                                 gl.dstAlpha == GL_ZERO && gl.colorEquation == GL_FUNC_ADD &&
                                 gl.alphaEquation == GL_FUNC_ADD;
        if (!passThrough)
            out.blendingNeeded = true;
    }
}

void MakeStencilStateGL(GfxStencilStateGL& out, const GfxStencilState& state)
{
    out.source = state;
    out.frontFunc = static_cast<std::uint16_t>(GLCompareFunction(state.front.func));
    out.frontPass = static_cast<std::uint16_t>(GLStencilOperation(state.front.passOp));
    out.frontFail = static_cast<std::uint16_t>(GLStencilOperation(state.front.failOp));
    out.frontDepthFail = static_cast<std::uint16_t>(GLStencilOperation(state.front.depthFailOp));
    out.backFunc = static_cast<std::uint16_t>(GLCompareFunction(state.back.func));
    out.backPass = static_cast<std::uint16_t>(GLStencilOperation(state.back.passOp));
    out.backFail = static_cast<std::uint16_t>(GLStencilOperation(state.back.failOp));
    out.backDepthFail = static_cast<std::uint16_t>(GLStencilOperation(state.back.depthFailOp));
}
