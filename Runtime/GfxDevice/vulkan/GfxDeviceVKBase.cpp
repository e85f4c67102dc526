#include "Runtime/GfxDevice/vulkan/GfxDeviceVKBase.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/vulkan/ConstantBufferSet.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/GpuProgramsVK.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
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
        // A worker device owns only its switcher (none so far) and its constant buffer set; the
        // rest belongs to the main device.
        MOXEL_DELETE(m_DeviceState, kMemGfxDevice);
        m_DeviceState = nullptr;
        MOXEL_DELETE(m_ConstantBuffers, kMemGfxDevice);
        m_ConstantBuffers = nullptr;
    }
}

void GfxDeviceVKBase::ShareResourcesOf(const GfxDeviceVKBase& main)
{
    m_RenderPasses = main.m_RenderPasses;
    m_MemoryAllocator = main.m_MemoryAllocator;
    m_ResourceTable = main.m_ResourceTable;
    m_Textures = main.m_Textures;
    m_GeometryRing = main.m_GeometryRing;
    m_UniformRing = main.m_UniformRing;
    m_DefaultVertexBuffer = main.m_DefaultVertexBuffer;
    if (m_ConstantBuffers == nullptr && m_UniformRing != nullptr)
        m_ConstantBuffers = MOXEL_NEW(
            ConstantBufferSet, kMemGfxDevice, *m_UniformRing,
            std::max<VkDeviceSize>(1, GetVulkanCaps().properties.limits.minUniformBufferOffsetAlignment));
}

void GfxDeviceVKBase::BeginRenderJob(const VKRenderJobContext& job)
{
    InvalidateState();
    m_CurrentRecorder = job.recorder;
    m_UploadRecorder = job.uploadRecorder;
    m_CurrentImageIndex = job.imageIndex;
    m_FrameNumber = job.frameNumber;
    RestoreStateBlock(job.stateBlock);
    // Nothing of an earlier job stays bound: its program may be gone by now.
    ::BindProgram(m_RenderState, nullptr);
    m_RenderState.programParameters = nullptr;
    m_ProgramMatricesPending = false;
    m_WorldMatrixDirty = true;
    ::OnRenderTargetsChanged(m_RenderState, job.targets, OrientationOf(job.targets));
    SetViewport(job.viewport);
    if (job.scissorEnabled)
        SetScissorRect(job.scissor);
    else
        DisableScissor();
    m_JobRenderPass = job.renderPass;
    m_JobFramebuffer = job.framebuffer;
    ForgetAppliedDrawState();
}

void GfxDeviceVKBase::EndRenderJob()
{
    if (m_CurrentRecorder != nullptr && m_CurrentRecorder->GetCommandBuffer() != VK_NULL_HANDLE)
        m_CurrentRecorder->End();
    ::BindProgram(m_RenderState, nullptr);
    m_RenderState.programParameters = nullptr;
    m_CurrentRecorder = nullptr;
    m_UploadRecorder = nullptr;
    m_JobRenderPass = VK_NULL_HANDLE;
    m_JobFramebuffer = VK_NULL_HANDLE;
    ForgetAppliedDrawState();
}

void GfxDeviceVKBase::PrepareDrawRecording()
{
    if (!m_IsWorkerDevice || m_CurrentRecorder == nullptr || m_CurrentRecorder->GetCommandBuffer() != VK_NULL_HANDLE)
        return;
    // Draws are recorded only inside the pass; a job without one records none.
    if (m_JobRenderPass == VK_NULL_HANDLE || m_JobFramebuffer == VK_NULL_HANDLE)
        return;
    m_CurrentRecorder->Begin(kCommandBufferInsideRenderPass, m_JobRenderPass, m_JobFramebuffer);
    ForgetAppliedDrawState();
}

namespace
{
template <typename DeviceState>
auto SourceOf(const DeviceState* state) -> decltype(&state->sourceState)
{
    return state != nullptr ? &state->sourceState : nullptr;
}

void ToArray(const RectInt& rect, std::int32_t (&out)[4])
{
    out[0] = rect.x;
    out[1] = rect.y;
    out[2] = rect.width;
    out[3] = rect.height;
}
} // namespace

void GfxDeviceVKBase::SetBlendState(const DeviceBlendState* state)
{
    ::SetBlendState(m_RenderState, SourceOf(state));
}

void GfxDeviceVKBase::SetRasterState(const DeviceRasterState* state)
{
    ::SetRasterState(m_RenderState, SourceOf(state));
}

void GfxDeviceVKBase::SetDepthState(const DeviceDepthState* state)
{
    ::SetDepthState(m_RenderState, SourceOf(state));
}

void GfxDeviceVKBase::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    ::SetStencilState(m_RenderState, SourceOf(state), stencilRef);
}

void GfxDeviceVKBase::SetInvertCulling(bool invert)
{
    m_State.userBackfaceInversion = invert;
    m_State.stateChanged = true;
    ::SetInvertCulling(m_RenderState, invert);
}

void GfxDeviceVKBase::SetForceCullMode(int cullMode)
{
    m_State.forcedCullMode = cullMode;
    m_State.stateChanged = true;
    ::SetForceCullMode(m_RenderState, static_cast<std::int8_t>(cullMode));
}

void GfxDeviceVKBase::SetWireframe(bool wireframe)
{
    ::SetWireframe(m_RenderState, wireframe, GetVulkanCaps().wireframe);
}

void GfxDeviceVKBase::SetViewport(const RectInt& rect)
{
    std::int32_t rectangle[4];
    ToArray(rect, rectangle);
    ::SetViewport(m_RenderState, rectangle);
}

void GfxDeviceVKBase::SetScissorRect(const RectInt& rect)
{
    std::int32_t rectangle[4];
    ToArray(rect, rectangle);
    ::SetScissorRect(m_RenderState, rectangle);
}

void GfxDeviceVKBase::SetUserDepthBias(float bias, float slopeBias)
{
    GfxThreadableDevice::SetUserDepthBias(bias, slopeBias);
    ::SetUserDepthBias(m_RenderState, bias, slopeBias);
}

void GfxDeviceVKBase::SetTextures(int stage, int count, const TextureBinding* textures)
{
    if (stage <= 0 || stage >= kGpuProgramStageSlots || count <= 0 || textures == nullptr)
        return;
    PrepareCommandBuffer();
    if (m_Textures == nullptr || m_CurrentRecorder == nullptr)
        return;
    // A texture unit of the Vulkan device is the binding code its program gave the texture.
    constexpr int kChunk = 32;
    VKTextureBinding bindings[kChunk];
    for (int first = 0; first < count; first += kChunk)
    {
        const int n = std::min(kChunk, count - first);
        for (int i = 0; i < n; ++i)
        {
            const TextureBinding& binding = textures[first + i];
            bindings[i] = {static_cast<BindingCode>(binding.textureUnit), binding.samplerIndex,
                           static_cast<std::int32_t>(binding.textureID)};
        }
        ::SetTextures(m_RenderState, *m_Textures, bindings, n, *m_CurrentRecorder);
    }
}

void GfxDeviceVKBase::DestroySubProgram(ShaderSubProgram* subProgram)
{
    if (GfxDeviceVK* main = GetMainVulkanDevice(); main != nullptr && main != this)
        main->DestroySubProgram(subProgram);
    else
        DestroyShaderSubProgram(subProgram, *this);
}

void GfxDeviceVKBase::DestroyGpuProgram(GpuProgram* program)
{
    ForgetProgram(program);
    if (GfxDeviceVK* main = GetMainVulkanDevice(); main != nullptr && main != this)
        main->DestroyGpuProgram(program);
    else
        GfxThreadableDevice::DestroyGpuProgram(program);
}

VKTargetOrientation GfxDeviceVKBase::OrientationOf(const RenderTargetSetup& setup)
{
    VKTargetOrientation orientation;
    if (const RenderSurface* first = setup.colorCount > 0 ? setup.color[0] : setup.depth; first != nullptr)
    {
        orientation.height = first->height;
        orientation.flipped = IsStoredTopRowFirst(*first);
    }
    return orientation;
}

bool GfxDeviceVKBase::IsStoredTopRowFirst(const RenderSurface& surface)
{
    // The swap chain shows its images' first row at the top of the window. Drawing them the right
    // way up takes a negative viewport height; a driver without it shows them upside down.
    return surface.backBuffer != 0 && IsDeviceExtensionEnabled("VK_KHR_maintenance1");
}

void GfxDeviceVKBase::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    if (m_DeviceState != nullptr && m_CurrentRecorder != nullptr)
        m_DeviceState->SetRenderTargets(*m_CurrentRecorder, setup);
    ::OnRenderTargetsChanged(m_RenderState, setup, OrientationOf(setup));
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
