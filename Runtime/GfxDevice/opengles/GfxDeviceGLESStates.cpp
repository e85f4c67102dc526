// The OpenGL device's render-state objects: made once per description, and applied against the
// object last applied so that only what differs reaches GL (the call layer filters enables and
// disables a second time).

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"

namespace
{
constexpr std::uint32_t kBlendSeparateTargets = 1;
constexpr std::uint32_t kBlendAlphaToCoverage = 2;
constexpr std::uint8_t kBlendFactorZero = 0;
constexpr std::uint8_t kBlendFactorOne = 1;
constexpr std::uint8_t kBlendOpAdd = 0;
constexpr std::uint8_t kCompareAlways = 8;
constexpr int kCullBack = 2;

GfxBlendState OpaqueBlendDescription(std::uint8_t writeMask)
{
    GfxBlendState state = {};
    for (GfxBlendTargetState& target : state.renderTargets)
        target = GfxBlendTargetState{writeMask, kBlendFactorOne, kBlendFactorZero, kBlendFactorOne, kBlendFactorZero,
                                     kBlendOpAdd, kBlendOpAdd, 0};
    return state;
}

GfxStencilState DisabledStencilDescription()
{
    GfxStencilState state = {};
    state.readMask = 0xFF;
    state.writeMask = 0xFF;
    state.front = GfxStencilFaceState{kCompareAlways, 0, 0, 0};
    state.back = GfxStencilFaceState{kCompareAlways, 0, 0, 0};
    return state;
}

bool SeparateTargets(const DeviceBlendStateGLES& state)
{
    return (state.sourceState.flags & kBlendSeparateTargets) != 0;
}

bool SameFactors(const GfxBlendTargetStateGL& a, const GfxBlendTargetStateGL& b)
{
    return a.srcColor == b.srcColor && a.dstColor == b.dstColor && a.srcAlpha == b.srcAlpha && a.dstAlpha == b.dstAlpha;
}

GLboolean MaskBit(std::uint8_t mask, int bit)
{
    return (mask & (1u << bit)) != 0 ? GL_TRUE : GL_FALSE;
}

bool SameRaster(const GfxRasterState& a, const GfxRasterState& b)
{
    return a.depthBias == b.depthBias && a.slopeScaledDepthBias == b.slopeScaledDepthBias;
}
} // namespace

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    return InternDeviceState(m_BlendStates, state,
                             [](DeviceBlendStateGLES& object) { MakeBlendStateGL(object.gl, object.sourceState); });
}

const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return InternDeviceState(m_StencilStates, state,
                             [](DeviceStencilStateGLES& object) { MakeStencilStateGL(object.gl, object.sourceState); });
}

void GfxDeviceGLES::ResetRenderStates()
{
    if (m_NoDepthState == nullptr)
    {
        m_NoDepthState = CreateDepthState(GfxDepthState{0, 0});
        m_NoColorBlendState = static_cast<const DeviceBlendStateGLES*>(CreateBlendState(OpaqueBlendDescription(0)));
    }
    // What ApplyDefaultState has just put GL into.
    m_CurrentDepth = m_NoDepthState;
    m_CurrentBlend = static_cast<const DeviceBlendStateGLES*>(CreateBlendState(OpaqueBlendDescription(15)));
    m_CurrentStencil =
        static_cast<const DeviceStencilStateGLES*>(CreateStencilState(DisabledStencilDescription()));
    m_CurrentRaster = CreateRasterState(GfxRasterState{kCullBack, 0, 0.0f});
    m_RequestedRaster = m_CurrentRaster;
    m_StencilReference = -1;
    m_OddNegativeScale = false;
    ApplyFrontFace();
}

void GfxDeviceGLES::ApplyFrontFace()
{
    if (m_Api.IsInitialized())
        m_Api.gl.glFrontFace(m_State.userBackfaceInversion == m_OddNegativeScale ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetInvertCulling(bool invert)
{
    if (m_State.userBackfaceInversion == invert)
        return;
    m_State.userBackfaceInversion = invert;
    m_State.stateChanged = true;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetOddNegativeScale(bool oddNegativeScale)
{
    if (m_OddNegativeScale == oddNegativeScale)
        return;
    m_OddNegativeScale = oddNegativeScale;
    ApplyFrontFace();
}

bool GfxDeviceGLES::SurfaceHasStorage(const RenderSurface* surface) const
{
    const auto* gl = static_cast<const RenderSurfaceGLES*>(surface);
    if (IsSurfaceWithoutStorage(gl))
        return false;
    // The window's own surfaces are stored by the window.
    return gl->renderbuffer != 0 || gl->textureID != 0 || (gl->backBuffer != 0 && GetDefaultFramebuffer().name == 0);
}

const RenderSurface* GfxDeviceGLES::TargetColorSurface() const
{
    const RenderTargetManagerGLES* targets = GetRenderTargets();
    return targets != nullptr ? targets->GetRequestedSetup().color[0] : m_BackBufferColor;
}

const RenderSurface* GfxDeviceGLES::TargetDepthSurface() const
{
    const RenderTargetManagerGLES* targets = GetRenderTargets();
    return targets != nullptr ? targets->GetRequestedSetup().depth : m_BackBufferDepth;
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    m_SRGBWriteRequested = enable;
    ApplySRGBWrite();
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    const GraphicsCaps& caps = *GetGraphicsCaps();
    return caps.hasSRGBTextures && caps.gles.glHasSRGBWriteControl && m_SRGBWriteRequested;
}

void GfxDeviceGLES::ApplySRGBWrite()
{
    if (!m_Api.IsInitialized() || !m_Api.GetGraphicsCapabilities().hasSRGBTextures)
        return;
    const int effective = m_SRGBWriteRequested ? 1 : 0;
    if (effective == m_SRGBWriteApplied)
        return;
    if (m_Api.GetCapabilities().glHasSRGBWriteControl)
    {
        if (effective != 0)
            m_Api.Enable(kGLCapFramebufferSRGB);
        else
            m_Api.Disable(kGLCapFramebufferSRGB);
    }
    m_SRGBWriteApplied = effective;
}

const DeviceBlendStateGLES* GfxDeviceGLES::BlendWithWriteMasks(const DeviceBlendStateGLES* state, std::uint8_t mask)
{
    GfxBlendState description = state->sourceState;
    bool changed = false;
    for (GfxBlendTargetState& target : description.renderTargets)
    {
        changed |= target.writeMask != mask;
        target.writeMask = mask;
    }
    return changed ? static_cast<const DeviceBlendStateGLES*>(CreateBlendState(description)) : state;
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    if (state == nullptr || !m_Api.IsInitialized())
        return;
    const auto* blend = static_cast<const DeviceBlendStateGLES*>(state);
    if (!SurfaceHasStorage(TargetColorSurface()))
        blend = BlendWithWriteMasks(blend, 0);
    else if (blend->sourceState.renderTargets[0].writeMask == 0)
        blend = m_NoColorBlendState;
    ApplyBlendState(blend);
}

void GfxDeviceGLES::ApplyBlendState(const DeviceBlendStateGLES* state)
{
    const DeviceBlendStateGLES* old = m_CurrentBlend;
    // Before the first reset nothing says what GL holds.
    if (state == nullptr || state == old || old == nullptr)
        return;
    m_CurrentBlend = state;
    const GLEntryPointTable& gl = m_Api.gl;
    const GraphicsCaps& caps = m_Api.GetGraphicsCapabilities();
    const bool modeChanged = SeparateTargets(*state) != SeparateTargets(*old);
    const bool wasEnabled = old->gl.blendingNeeded;
    if (!state->gl.blendingNeeded)
    {
        if (wasEnabled)
            m_Api.Disable(kGLCapBlend);
        const std::uint8_t mask = state->sourceState.renderTargets[0].writeMask;
        if (mask != old->sourceState.renderTargets[0].writeMask || modeChanged)
            gl.glColorMask(MaskBit(mask, 3), MaskBit(mask, 2), MaskBit(mask, 1), MaskBit(mask, 0));
    }
    else
    {
        if (!wasEnabled)
            m_Api.Enable(kGLCapBlend);
        const bool separate = SeparateTargets(*state) && gl.glColorMaski != nullptr &&
                              gl.glBlendFuncSeparatei != nullptr && gl.glBlendEquationSeparatei != nullptr;
        const int targets = separate ? std::max(1, std::min(GetActiveRenderTargetCount(), kMaxColorRenderTargets)) : 1;
        for (int i = 0; i < targets; ++i)
        {
            const GLuint target = static_cast<GLuint>(i);
            const std::uint8_t mask = state->sourceState.renderTargets[i].writeMask;
            const GfxBlendTargetStateGL& now = state->gl.gl[i];
            const GfxBlendTargetStateGL& before = old->gl.gl[i];
            if (mask != old->sourceState.renderTargets[i].writeMask || modeChanged)
            {
                if (separate)
                    gl.glColorMaski(target, MaskBit(mask, 3), MaskBit(mask, 2), MaskBit(mask, 1), MaskBit(mask, 0));
                else
                    gl.glColorMask(MaskBit(mask, 3), MaskBit(mask, 2), MaskBit(mask, 1), MaskBit(mask, 0));
            }
            if (!wasEnabled || modeChanged || !SameFactors(now, before))
            {
                if (separate)
                    gl.glBlendFuncSeparatei(target, now.srcColor, now.dstColor, now.srcAlpha, now.dstAlpha);
                else
                    gl.glBlendFuncSeparate(now.srcColor, now.dstColor, now.srcAlpha, now.dstAlpha);
            }
            if (wasEnabled && !modeChanged && now.colorEquation == before.colorEquation &&
                now.alphaEquation == before.alphaEquation)
                continue;
            // Equations GL cannot take here are left out rather than sent as errors.
            if ((now.operationKind & kGLBlendOperationLogic) != 0)
                continue;
            if ((now.operationKind & kGLBlendOperationAdvanced) != 0)
            {
                if (!caps.hasAdvancedBlend)
                    continue;
                if (separate && gl.glBlendEquationi != nullptr)
                    gl.glBlendEquationi(target, now.colorEquation);
                else
                    gl.glBlendEquation(now.colorEquation);
                continue;
            }
            if ((now.operationKind & kGLBlendOperationMinMax) != 0 && !caps.hasBlendMinMax)
                continue;
            if (separate)
                gl.glBlendEquationSeparatei(target, now.colorEquation, now.alphaEquation);
            else
                gl.glBlendEquationSeparate(now.colorEquation, now.alphaEquation);
        }
    }
    if ((state->sourceState.flags & kBlendAlphaToCoverage) != 0)
        m_Api.Enable(kGLCapSampleAlphaToCoverage);
    else
        m_Api.Disable(kGLCapSampleAlphaToCoverage);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (state == nullptr || !m_Api.IsInitialized())
        return;
    ApplyDepthState(SurfaceHasStorage(TargetDepthSurface()) ? state : m_NoDepthState);
}

void GfxDeviceGLES::ApplyDepthState(const DeviceDepthState* state)
{
    const DeviceDepthState* old = m_CurrentDepth;
    if (state == nullptr || state == old)
        return;
    m_CurrentDepth = state;
    if (old == nullptr || GLCompareFunction(state->sourceState.depthFunc) != GLCompareFunction(old->sourceState.depthFunc))
        m_Api.gl.glDepthFunc(GLCompareFunction(state->sourceState.depthFunc));
    if (old == nullptr || state->sourceState.depthWrite != old->sourceState.depthWrite)
        m_Api.SetDepthMask(state->sourceState.depthWrite != 0);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == nullptr || !m_Api.IsInitialized())
        return;
    // Every stencil state of this device was made by CreateStencilState.
    const auto* stencil = static_cast<const DeviceStencilStateGLES*>(state);
    if (stencil == m_CurrentStencil && stencilRef == m_StencilReference)
        return;
    m_CurrentStencil = stencil;
    m_StencilReference = stencilRef;
    m_Api.SetStencilState(stencil->gl, stencilRef);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    if (state == nullptr || !m_Api.IsInitialized())
        return;
    GfxRasterState description = state->sourceState;
    bool derived = false;
    if (m_State.userDepthBias != 0.0f || m_State.userSlopeDepthBias != 0.0f)
    {
        description.depthBias = static_cast<std::int32_t>(static_cast<float>(description.depthBias) + m_State.userDepthBias);
        description.slopeScaledDepthBias += m_State.userSlopeDepthBias;
        derived = true;
    }
    if (m_State.forcedCullMode != -1)
    {
        description.cullMode = m_State.forcedCullMode;
        derived = true;
    }
    m_RequestedRaster = state;
    const DeviceRasterState* raster = derived ? CreateRasterState(description) : state;
    const DeviceRasterState* old = m_CurrentRaster;
    if (raster == nullptr || raster == old)
        return;
    m_CurrentRaster = raster;
    if (old == nullptr || raster->sourceState.cullMode != old->sourceState.cullMode)
        m_Api.SetCullMode(raster->sourceState.cullMode);
    if (old == nullptr || !SameRaster(raster->sourceState, old->sourceState))
    {
        const GfxRasterState& now = raster->sourceState;
        m_Api.gl.glPolygonOffset(now.slopeScaledDepthBias, static_cast<float>(now.depthBias));
        if (now.depthBias == 0 && now.slopeScaledDepthBias == 0.0f)
            m_Api.Disable(kGLCapPolygonOffsetFill);
        else
            m_Api.Enable(kGLCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetForceCullMode(int cullMode)
{
    if (m_State.forcedCullMode == cullMode)
        return;
    m_State.forcedCullMode = cullMode;
    m_State.stateChanged = true;
    // The state last asked for (not the one derived from it) is applied again under the new rule,
    // so lifting the forced mode brings its own cull mode back.
    SetRasterState(m_RequestedRaster != nullptr ? m_RequestedRaster : m_CurrentRaster);
}
