// GfxDeviceVK's clears and render-target binding: a clear of the whole target before its pass
// begins becomes the pass's load operation, any other clear is recorded inside the pass.

#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"

#include "Runtime/GfxDevice/vulkan/VKRenderPassSwitcher.h"

void GfxDeviceVK::PrepareDrawRecording()
{
    if (m_CurrentRecorder == nullptr)
        return;
    if (m_DeviceState->IsBeginPending() || m_CurrentRecorder->GetMode() != kCommandBufferInsideRenderPass ||
        m_CurrentRecorder->GetCommandBuffer() == VK_NULL_HANDLE)
    {
        if (CanBeginTargetPass())
            m_DeviceState->RestartRenderPass(*m_CurrentRecorder);
        ForgetAppliedDrawState();
    }
}

void GfxDeviceVK::Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    StartFrameIfNeeded();
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    const bool deferred =
        CanBeginTargetPass() && m_DeviceState->TryDeferClear(clearFlags, rgba, static_cast<std::uint32_t>(stencil), depth);
    PrepareCommandBuffer();
    PrepareDrawRecording();
    if (!deferred && m_CurrentRecorder != nullptr)
        m_DeviceState->ClearAttachments(*m_CurrentRecorder, clearFlags, rgba, static_cast<std::uint32_t>(stencil),
                                        depth);
}

void GfxDeviceVK::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    if (m_CurrentRecorder == nullptr)
        EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    GfxDeviceVKBase::SetRenderTargetsImpl(setup);
}
