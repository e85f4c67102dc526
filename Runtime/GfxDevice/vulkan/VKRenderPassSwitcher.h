#pragma once
// What is bound as render target and which render pass is open. Binding targets never begins a
// pass: the switcher keeps the setup and begins the pass only when something is drawn or cleared
// into it. So a clear of the whole target that comes before the first draw becomes the pass's load
// operation, the store operations are decided when the pass ends, and mips of render textures are
// generated right after the pass that wrote them. Passes are begun with secondary contents; the
// draws go into a secondary buffer that continues the pass.
//
// Depth is reversed: clear values store 1 - depth. A switcher belongs to one recording context
// and is used by one thread at a time; only the render pass and framebuffer caches are shared.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/vulkan/FramebufferCache.h"
#include "Runtime/GfxDevice/vulkan/VKAttachmentUse.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassCache.h"

class VKCommandBuffer;
class VKImage;

// Store operations of multisampled colour attachments and their resolve attachments when a pass ends.
enum VKColorFinish : int
{
    kVKColorFinishUnchanged = 0,
    kVKColorFinishStoreBoth = 1,
    kVKColorFinishResolveOnly = 2,
    kVKColorFinishSamplesOnly = 3,
    kVKColorFinishDiscardBoth = 4,
};

class VKRenderPassSwitcher
{
public:
    // The viewport is the device's requested one (x, y, width, height), read by the clears.
    VKRenderPassSwitcher(const RectInt& requestedViewport, FramebufferCache& framebuffers,
                         VKRenderPassCache& renderPasses);
    ~VKRenderPassSwitcher();
    VKRenderPassSwitcher(const VKRenderPassSwitcher&) = delete;
    VKRenderPassSwitcher& operator=(const VKRenderPassSwitcher&) = delete;

    // Binds the targets (the mip clamped to the surfaces' levels). The same surfaces while their pass
    // runs change nothing; while its begin is pending, clears among the new load actions are merged
    // in. Other surfaces first carry out a pending clear of the old ones.
    void SetRenderTargets(VKCommandBuffer& commandBuffer, const RenderTargetSetup& setup);
    bool HasPendingClear() const;
    // Resumes rendering to the bound targets with the load action for every attachment (load when
    // resuming an idle target, don't care after a swap-chain image was acquired).
    void SetAllLoadActions(int backBufferIndex, std::uint8_t loadAction);
    // A clear of the whole target before the pass begins is kept for its load operations; false
    // when the clear must be recorded instead.
    bool TryDeferClear(std::uint32_t clearFlags, const float color[4], std::uint32_t stencil, float depth);
    // Clears the attachments over the viewport (clipped to the pass's area) inside the pass; false
    // when no target is live.
    bool ClearAttachments(VKCommandBuffer& commandBuffer, std::uint32_t clearFlags, const float color[4],
                          std::uint32_t stencil, float depth);
    // Ends a pass that is open and begins the bound targets' pass.
    void RestartRenderPass(VKCommandBuffer& commandBuffer);
    // Ends the pass with the depth store action (0 store, 1 don't care) and the colour finish.
    void EndRenderTarget(VKCommandBuffer& commandBuffer, bool keepPendingClear, int depthStoreAction,
                         int colorFinish);
    // Ends the pass storing nothing, before the swap chain is rebuilt.
    void DiscardRenderTarget(VKCommandBuffer& commandBuffer) { EndRenderTarget(commandBuffer, true, 1, 4); }
    // Ends the pass; a pass with memoryless attachments that would store into them stores nothing.
    void FinishRenderTarget(VKCommandBuffer& commandBuffer, int depthStoreAction, int colorFinish);
    // The image's mips are generated after the pass (at once outside one), once per image.
    void QueueMipGeneration(VKCommandBuffer& commandBuffer, VKImage* image);

    bool IsBeginPending() const { return m_BeginPending; }
    bool IsInRenderPass() const { return m_InRenderPass; }
    const VKRenderPassKey& GetKey() const { return m_Key; }
    VkRenderPass GetRenderPass() const { return m_RenderPass; }
    const RenderTargetSetup& GetSetup() const { return m_Setup; }

private:
    struct PendingClear
    {
        std::uint32_t flags;
        float color[4];
        float depth; // already 1 - the requested depth
        std::uint32_t stencil;
    };

    void BeginRenderPass(VKCommandBuffer& commandBuffer);
    void EndRenderPass(VKCommandBuffer& commandBuffer, const int* depthStoreAction, int colorFinish);
    void BindFramebuffer(VKCommandBuffer& commandBuffer, VkRenderPass compatible);
    void ReleaseFramebuffer(VKCommandBuffer& commandBuffer);

    bool m_BeginPending = true;
    bool m_TargetLive = false;
    const RectInt& m_Viewport;
    FramebufferBinding m_Framebuffer = {};
    VKAttachmentUse m_Uses[kMaxFramebufferAttachments];
    std::uint32_t m_UseCount = 0;
    VkRenderPass m_RenderPass = VK_NULL_HANDLE;
    VKRenderPassKey m_Key = {};
    bool m_InRenderPass = false;
    std::uint32_t m_ClearFlags = 0;
    VkClearValue m_ClearColor = {};
    VkClearValue m_ClearDepthStencil = {};
    dynamic_array<VKImage*> m_MipQueue{kMemGfxDevice};
    std::uint32_t m_PendingFlags = 0;
    PendingClear m_PendingClear = {};
    RenderTargetSetup m_Setup = {};
    FramebufferCache& m_Framebuffers;
    VKRenderPassCache& m_RenderPasses;
    int m_BackBufferIndex = -1;
};
