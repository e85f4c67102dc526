#include "Runtime/GfxDevice/vulkan/GfxDeviceVKBase.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassSwitcher.h"
#include "Runtime/GfxDevice/vulkan/VKRenderSurface.h"

GfxDeviceVKBase::GfxDeviceVKBase(MemLabelIdentifier label, VKContext* context)
    : GfxThreadableDevice(label), m_Context(context)
{
    InvalidateState();
    ResetFrameStats();
    m_Renderer = kGfxRendererVulkan;
    m_State.stateChanged = true;
    m_State.userBackfaceInversion = false;
}

GfxDeviceVKBase::~GfxDeviceVKBase()
{
    EndAllGeometryJobs();
    if (m_IsWorkerDevice)
    {
        // A worker device owns only its switcher; the rest belongs to the main device.
        MOXEL_DELETE(m_DeviceState, kMemGfxDevice);
        m_DeviceState = nullptr;
    }
}

void GfxDeviceVKBase::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    m_RenderState.stencil = state;
    m_RenderState.stencilRef = stencilRef;
}

void GfxDeviceVKBase::SetSRGBWrite(bool enable)
{
    if (enable)
        m_RenderState.stateBits |= kVKStateSRGBWrite;
    else
        m_RenderState.stateBits &= static_cast<std::uint8_t>(~kVKStateSRGBWrite);
}

void GfxDeviceVKBase::SetInvertCulling(bool invert)
{
    m_State.userBackfaceInversion = invert;
    m_State.stateChanged = true;
    m_RenderState.invertCulling = invert;
}

void GfxDeviceVKBase::SetForceCullMode(int cullMode)
{
    m_State.forcedCullMode = cullMode;
    m_State.stateChanged = true;
    m_RenderState.forcedCullMode = cullMode;
}

void GfxDeviceVKBase::SetWireframe(bool wireframe)
{
    if (wireframe)
        m_RenderState.flags |= kVKStateWireframe;
    else
        m_RenderState.flags &= static_cast<std::uint8_t>(~kVKStateWireframe);
}

void GfxDeviceVKBase::SetScissorRect(const RectInt& rect)
{
    m_RenderState.scissor = rect;
    m_RenderState.stateBits |= kVKStateScissorEnabled;
}

void GfxDeviceVKBase::SetUserDepthBias(float bias, float slopeBias)
{
    GfxThreadableDevice::SetUserDepthBias(bias, slopeBias);
    m_RenderState.depthBias = bias;
    m_RenderState.slopeDepthBias = slopeBias;
}

void GfxDeviceVKBase::SetTextures(int stage, int count, const TextureBinding* textures)
{
    if (stage <= 0 || stage >= kVKShaderStageSlots || count < 0 || (count > 0 && textures == nullptr))
        return;
    PrepareCommandBuffer();
    const int kept = std::min(count, kVKMaxBoundTextures);
    std::copy(textures, textures + kept, m_RenderState.textures[stage]);
    m_RenderState.textureCounts[stage] = kept;
}

void GfxDeviceVKBase::SetShadersThreadable(const GpuProgramState& state, const ShaderPropertyStore*,
                                           const ShaderPropertyStore*)
{
    PrepareCommandBuffer();
    m_RenderState.programFrame = m_FrameNumber;
    for (int stage = 0; stage < kVKShaderStageSlots; ++stage)
    {
        m_RenderState.programs[stage] = state.programs[stage];
        m_RenderState.programParameters[stage] = state.parameters[stage];
    }
}

bool GfxDeviceVKBase::IsShaderActive(int stage) const
{
    return stage > 0 && stage < kVKShaderStageSlots && m_RenderState.programs[stage] != nullptr;
}

void GfxDeviceVKBase::DestroySubProgram(ShaderSubProgram* subProgram)
{
    if (GfxDeviceVK* main = GetMainVulkanDevice(); main != nullptr && main != this)
        main->DestroySubProgram(subProgram);
    else
        DestroyShaderSubProgram(subProgram);
}

void GfxDeviceVKBase::DestroyGpuProgram(GpuProgram* program)
{
    if (GfxDeviceVK* main = GetMainVulkanDevice(); main != nullptr && main != this)
        main->DestroyGpuProgram(program);
    else
        GfxThreadableDevice::DestroyGpuProgram(program);
}

void GfxDeviceVKBase::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    if (m_DeviceState != nullptr && m_CurrentRecorder != nullptr)
        m_DeviceState->SetRenderTargets(*m_CurrentRecorder, setup);
    std::fill(std::begin(m_RenderState.colors), std::end(m_RenderState.colors), nullptr);
    m_RenderState.colorCount = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    std::copy(setup.color, setup.color + m_RenderState.colorCount, m_RenderState.colors);
    m_RenderState.depthSurface = setup.depth;
    ++m_FrameStats.renderTargetChanges;
}

RenderSurface* GfxDeviceVKBase::GetActiveRenderColorSurface(int index)
{
    if (index < 0 || index >= kMaxColorRenderTargets)
        return nullptr;
    return m_RenderState.colors[index];
}

std::size_t GfxDeviceVKBase::GetRenderSurfaceSize(bool) const
{
    return sizeof(RenderSurfaceVK);
}

void GfxDeviceVKBase::BeginFrame()
{
    m_State.insideFrame = true;
    m_State.stateChanged = true;
}

void GfxDeviceVKBase::EndFrame()
{
    m_State.insideFrame = false;
    m_State.stateChanged = true;
}

int GfxDeviceVKBase::GetDefaultHDRRTFormat() const
{
    return GetVulkanCaps().defaultHDRRenderTextureFormat;
}

GfxDeviceVKBase* GetCurrentVulkanDevice()
{
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr || device->GetRenderer() != kGfxRendererVulkan)
        return nullptr;
    // Render jobs of native graphics jobs make their worker device the thread's current one.
    if (device->IsNativeGraphicsJobs())
        if (GfxDevice* current = GetCurrentThreadGfxDeviceOrNull(); current != nullptr && current != device &&
                                                                   current->GetRenderer() == kGfxRendererVulkan)
            return static_cast<GfxDeviceVKBase*>(current);
    return static_cast<GfxDeviceVKBase*>(device);
}
