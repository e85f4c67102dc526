#include "Runtime/GfxDevice/vulkan/VKRenderPassSwitcher.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKImageCommands.h"
#include "Runtime/GfxDevice/vulkan/VKRenderSurface.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr std::uint32_t kPendingLoadActions = 1;
constexpr std::uint32_t kPendingClear = 2;
constexpr std::uint8_t kLoadActionClear = 1;

const RenderSurfaceVK* SurfaceOf(const RenderSurface* surface)
{
    return static_cast<const RenderSurfaceVK*>(surface);
}

bool HasImages(const RenderSurfaceVK* surface)
{
    return surface != nullptr &&
           (surface->holder != nullptr || surface->privateImage != nullptr || surface->swapChain != nullptr);
}

bool HasDepthAttachment(const RenderTargetSetup& setup)
{
    const RenderSurfaceVK* depth = SurfaceOf(setup.depth);
    return depth != nullptr && depth->colorSurface == 0 && GetSurfaceFormat(*depth) != VK_FORMAT_UNDEFINED;
}

bool SameSurfaces(const RenderTargetSetup& a, const RenderTargetSetup& b)
{
    return std::equal(std::begin(a.color), std::end(a.color), std::begin(b.color)) && a.depth == b.depth &&
           a.colorCount == b.colorCount && a.mipLevel == b.mipLevel && a.cubemapFace == b.cubemapFace &&
           a.depthSlice == b.depthSlice;
}

void EndOpenSecondary(VKCommandBuffer& commandBuffer)
{
    if (commandBuffer.GetCommandBuffer() != VK_NULL_HANDLE && commandBuffer.GetMode() != kCommandBufferPrimary)
        commandBuffer.End();
}

// The store bits of a multisampled entry and of its resolve attachment for a colour finish.
void ApplyColorFinish(std::uint8_t& operations, int colorFinish)
{
    static constexpr bool kDontCare[5][2] = {{false, false}, {false, false}, {true, false}, {false, true}, {true, true}};
    if (colorFinish <= 0 || colorFinish > 4)
        return;
    operations = static_cast<std::uint8_t>(operations & ~(kVKKeyDontCareStoreBit | kVKKeyResolveDontCareStoreBit));
    if (kDontCare[colorFinish][0])
        operations |= kVKKeyDontCareStoreBit;
    if (kDontCare[colorFinish][1])
        operations |= kVKKeyResolveDontCareStoreBit;
}

FramebufferSurface FramebufferSurfaceOf(const RenderSurfaceVK& surface, VkImageView view)
{
    const VkExtent3D extent = GetSurfaceExtent(surface);
    return {view, VK_NULL_HANDLE, extent.width, extent.height, static_cast<std::uint32_t>(GetSurfaceLayerCount(surface))};
}
} // namespace

VKRenderPassSwitcher::VKRenderPassSwitcher(const RectInt& requestedViewport, FramebufferCache& framebuffers,
                                           VKRenderPassCache& renderPasses)
    : m_Viewport(requestedViewport), m_Framebuffers(framebuffers), m_RenderPasses(renderPasses)
{
}

VKRenderPassSwitcher::~VKRenderPassSwitcher() = default;

void VKRenderPassSwitcher::SetRenderTargets(VKCommandBuffer& commandBuffer, const RenderTargetSetup& requested)
{
    RenderTargetSetup setup = requested;
    if (setup.mipLevel != 0)
    {
        const RenderSurfaceVK* reference = SurfaceOf(setup.colorCount != 0 ? setup.color[0] : setup.depth);
        const int mips = reference != nullptr ? GetSurfaceMipCount(*reference) : 1;
        if (static_cast<std::uint32_t>(setup.mipLevel) >= static_cast<std::uint32_t>(mips))
            setup.mipLevel = mips - 1;
    }
    if (SameSurfaces(setup, m_Setup))
    {
        if (!m_BeginPending)
            return;
        for (int i = 0; i < m_Setup.colorCount && i < kMaxColorRenderTargets; ++i)
        {
            if (setup.colorLoadAction[i] != 0)
                m_Setup.colorLoadAction[i] = setup.colorLoadAction[i];
            m_Setup.colorStoreAction[i] = setup.colorStoreAction[i] == kSurfaceStoreActionDiscard ? 1 : 0;
        }
        if (setup.depthLoadAction != 0)
            m_Setup.depthLoadAction = setup.depthLoadAction;
        m_Setup.depthStoreAction = setup.depthStoreAction == kSurfaceStoreActionDiscard ? 1 : 0;
        return;
    }
    // A clear waiting for the old targets' pass is carried out by beginning it.
    if (HasPendingClear())
    {
        if (m_InRenderPass)
            EndRenderPass(commandBuffer, nullptr, 0);
        EndOpenSecondary(commandBuffer);
        BeginRenderPass(commandBuffer);
    }
    m_Setup = setup;
    m_BeginPending = true;
    m_PendingFlags = 0;
    m_PendingClear = {};
}

bool VKRenderPassSwitcher::HasPendingClear() const
{
    return m_BeginPending && m_PendingFlags != 0 &&
           ((m_PendingFlags & kPendingClear) ||
            ((m_PendingFlags & kPendingLoadActions) && m_Setup.depthLoadAction == kLoadActionClear));
}

void VKRenderPassSwitcher::SetAllLoadActions(int backBufferIndex, std::uint8_t loadAction)
{
    m_BackBufferIndex = backBufferIndex;
    m_BeginPending = true;
    m_TargetLive = true;
    for (int i = 0; i < m_Setup.colorCount && i < kMaxColorRenderTargets; ++i)
        m_Setup.colorLoadAction[i] = loadAction;
    m_Setup.depthLoadAction = loadAction;
    m_PendingFlags |= kPendingLoadActions;
}

bool VKRenderPassSwitcher::TryDeferClear(std::uint32_t clearFlags, const float color[4], std::uint32_t stencil,
                                         float depth)
{
    if (!m_BeginPending || m_Viewport.x != 0 || m_Viewport.y != 0)
        return false;
    const RenderSurfaceVK* reference =
        m_Setup.depth != nullptr ? SurfaceOf(m_Setup.depth) : (m_Setup.colorCount != 0 ? SurfaceOf(m_Setup.color[0]) : nullptr);
    const VkExtent3D extent = reference != nullptr ? GetSurfaceExtent(*reference) : VkExtent3D{0, 0, 0};
    const std::uint32_t shift = static_cast<std::uint32_t>(m_Setup.mipLevel) % 32;
    if (static_cast<std::uint32_t>(m_Viewport.width) != (extent.width >> shift) ||
        static_cast<std::uint32_t>(m_Viewport.height) != (extent.height >> shift))
        return false;
    m_PendingClear.flags = clearFlags;
    std::copy(color, color + 4, m_PendingClear.color);
    m_PendingClear.depth = 1.0f - depth;
    m_PendingClear.stencil = stencil;
    m_PendingFlags |= kPendingClear;
    return true;
}

bool VKRenderPassSwitcher::ClearAttachments(VKCommandBuffer& commandBuffer, std::uint32_t clearFlags,
                                            const float color[4], std::uint32_t stencil, float depth)
{
    if (!m_TargetLive)
        return false;
    const VkCommandBuffer buffer = commandBuffer.GetCommandBuffer();
    if (!m_InRenderPass || buffer == VK_NULL_HANDLE)
        return false;
    // The viewport clipped to the pass: Vulkan refuses rectangles outside the render area.
    const std::int32_t x0 = std::max(m_Viewport.x, 0);
    const std::int32_t y0 = std::max(m_Viewport.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(m_Viewport.x) + m_Viewport.width, m_Framebuffer.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(m_Viewport.y) + m_Viewport.height, m_Framebuffer.height);
    if (x1 <= x0 || y1 <= y0)
        return true;
    VkClearRect rect = {};
    rect.rect = {{x0, y0}, {static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)}};
    rect.layerCount = 1;
    VkClearAttachment entries[kVKRenderPassKeyMaxEntries];
    std::uint32_t count = 0;
    if (clearFlags & kVKClearColor)
    {
        for (int j = 0; j < m_Key.GetColorCount(); ++j)
        {
            VkClearAttachment& entry = entries[count++];
            entry.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
            entry.colorAttachment = static_cast<std::uint32_t>(j);
            std::copy(color, color + 4, entry.clearValue.color.float32);
        }
    }
    if (m_Key.HasDepth() && (clearFlags & (kVKClearDepth | kVKClearStencil)))
    {
        const VkFormat format = static_cast<VkFormat>(m_Key.Entry(m_Key.GetColorCount())[0]);
        VkClearAttachment& entry = entries[count];
        entry.aspectMask = 0;
        if ((clearFlags & kVKClearDepth) && IsVKDepthFormat(format))
            entry.aspectMask |= VK_IMAGE_ASPECT_DEPTH_BIT;
        if ((clearFlags & kVKClearStencil) && HasVKStencil(format))
            entry.aspectMask |= VK_IMAGE_ASPECT_STENCIL_BIT;
        entry.colorAttachment = 0;
        entry.clearValue.depthStencil = {1.0f - depth, stencil};
        if (entry.aspectMask != 0)
            ++count;
    }
    if (count != 0)
        g_VulkanAPI.vkCmdClearAttachments(buffer, count, entries, 1, &rect);
    return true;
}

void VKRenderPassSwitcher::RestartRenderPass(VKCommandBuffer& commandBuffer)
{
    if (m_InRenderPass)
        EndRenderPass(commandBuffer, nullptr, 0);
    EndOpenSecondary(commandBuffer);
    BeginRenderPass(commandBuffer);
    m_BeginPending = false;
}

void VKRenderPassSwitcher::BindFramebuffer(VKCommandBuffer& commandBuffer, VkRenderPass compatible)
{
    FramebufferSetup framebuffer = {};
    framebuffer.mipLevel = m_Setup.mipLevel;
    framebuffer.depthSlice = m_Setup.depthSlice;
    const int face = m_Setup.cubemapFace;
    const std::uint32_t index = static_cast<std::uint32_t>(m_BackBufferIndex < 0 ? 0 : m_BackBufferIndex);
    m_UseCount = 0;
    for (int slot = 0; slot < m_Setup.colorCount && slot < kMaxColorRenderTargets; ++slot)
    {
        const RenderSurfaceVK* surface = SurfaceOf(m_Setup.color[slot]);
        if (!HasImages(surface))
            continue;
        VKAttachmentUse& use = m_Uses[m_UseCount++];
        use = AttachmentForSurface(*surface, commandBuffer, face, m_Setup.depthSlice, index, m_Setup.mipLevel);
        framebuffer.colors[framebuffer.colorCount++] = FramebufferSurfaceOf(*surface, GetAttachmentView(use));
    }
    if (HasDepthAttachment(m_Setup))
    {
        const RenderSurfaceVK& depth = *SurfaceOf(m_Setup.depth);
        VKAttachmentUse& use = m_Uses[m_UseCount++];
        use = AttachmentForSurface(depth, commandBuffer, face, m_Setup.depthSlice, index, m_Setup.mipLevel);
        framebuffer.depth = FramebufferSurfaceOf(depth, GetAttachmentView(use));
        framebuffer.depthFormat = GetSurfaceFormat(depth);
        framebuffer.hasDepth = true;
    }
    m_Framebuffers.GetFramebuffer(m_Framebuffer, framebuffer, compatible);
}

void VKRenderPassSwitcher::ReleaseFramebuffer(VKCommandBuffer& commandBuffer)
{
    for (std::uint32_t i = 0; i < m_UseCount; ++i)
        ReleaseAttachment(m_Uses[i], commandBuffer);
    m_UseCount = 0;
    m_Framebuffer = {};
}

void VKRenderPassSwitcher::BeginRenderPass(VKCommandBuffer& commandBuffer)
{
    m_ClearFlags = 0;
    std::copy(m_PendingClear.color, m_PendingClear.color + 4, m_ClearColor.color.float32);
    m_ClearDepthStencil.depthStencil = {m_PendingClear.depth, m_PendingClear.stencil};
    if (m_PendingFlags & kPendingClear)
    {
        m_ClearFlags = m_PendingClear.flags;
        m_PendingClear = {};
        m_PendingFlags &= ~kPendingClear;
    }
    const VkRenderPass compatible = m_RenderPasses.GetRenderPass(BuildCompatibleRenderPassKey(m_Setup));
    BindFramebuffer(commandBuffer, compatible);
    const std::uint32_t index = static_cast<std::uint32_t>(m_BackBufferIndex < 0 ? 0 : m_BackBufferIndex);
    m_MipQueue.clear();
    for (int slot = 0; slot < m_Setup.colorCount && slot < kMaxColorRenderTargets; ++slot)
    {
        const RenderSurfaceVK* surface = SurfaceOf(m_Setup.color[slot]);
        constexpr std::uint32_t kAutoMips = kRenderSurfaceMipMaps | kRenderSurfaceAutoGenerateMips;
        if (surface != nullptr && surface->colorSurface != 0 && (surface->flags & kAutoMips) == kAutoMips)
            if (VKImage* image = GetRenderImage(*surface, index))
                m_MipQueue.push_back(image);
    }
    m_Key = BuildRenderPassKey(m_Setup, m_ClearFlags);
    m_RenderPass = m_RenderPasses.GetRenderPass(m_Key);
    m_BeginPending = false;
    if (m_RenderPass == VK_NULL_HANDLE || m_Framebuffer.framebuffer == VK_NULL_HANDLE)
    {
        // Nothing can be rendered into these targets: the pass is left out.
        if (m_Key.bytes[0] != 0)
            LogPrintf("Vulkan: render pass skipped, its render pass or framebuffer could not be made\n");
        ReleaseFramebuffer(commandBuffer);
        m_MipQueue.clear();
        return;
    }
    VkClearValue clears[kMaxFramebufferAttachments];
    std::uint32_t clearCount = 0;
    for (int j = 0; j < m_Key.GetColorCount(); ++j)
    {
        clears[clearCount++] = m_ClearColor;
        if (m_Key.Entry(j)[1] & kVKKeyResolveBit)
            clears[clearCount++] = m_ClearColor;
    }
    if (m_Key.HasDepth())
        clears[clearCount++] = m_ClearDepthStencil;
    VkRenderPassBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = m_RenderPass;
    begin.framebuffer = m_Framebuffer.framebuffer;
    begin.renderArea.extent = {m_Framebuffer.width, m_Framebuffer.height};
    begin.clearValueCount = clearCount;
    begin.pClearValues = clears;
    commandBuffer.BeginRenderPass(begin);
    commandBuffer.Begin(kCommandBufferInsideRenderPass, m_RenderPass, m_Framebuffer.framebuffer);
    m_InRenderPass = true;
    // A pass in progress renders into live targets: clears inside it are recorded.
    m_TargetLive = true;
}

void VKRenderPassSwitcher::EndRenderPass(VKCommandBuffer& commandBuffer, const int* depthStoreAction,
                                         int colorFinish)
{
    m_InRenderPass = false;
    EndOpenSecondary(commandBuffer);
    for (int j = 0; j < m_Key.GetColorCount(); ++j)
        if (m_Key.Entry(j)[1] & kVKKeyResolveBit)
            ApplyColorFinish(m_Key.Entry(j)[2], colorFinish);
    if (depthStoreAction != nullptr && m_Key.HasDepth())
    {
        std::uint8_t& operations = m_Key.Entry(m_Key.GetColorCount())[2];
        operations = static_cast<std::uint8_t>((operations & ~kVKKeyDontCareStoreBit) |
                                               ((*depthStoreAction & 1) ? kVKKeyDontCareStoreBit : 0));
    }
    const VkRenderPass final = m_RenderPasses.GetRenderPass(m_Key);
    // The same pass continuing on the framebuffer it just wrote loads what it did not clear.
    VKRenderPassKey continuing = m_Key;
    for (int j = 0; j < continuing.GetEntryCount(); ++j)
    {
        std::uint8_t& operations = continuing.Entry(j)[2];
        const bool depth = j == continuing.GetColorCount();
        if (!depth && !(m_ClearFlags & kVKClearColor))
            operations &= static_cast<std::uint8_t>(~kVKKeyLoadMask);
        if (depth && !(m_ClearFlags & kVKClearDepth))
            operations &= static_cast<std::uint8_t>(~kVKKeyLoadMask);
        if (depth && !(m_ClearFlags & kVKClearStencil))
            operations &= static_cast<std::uint8_t>(~kVKKeyStencilLoadMask);
    }
    commandBuffer.EndRenderPass(final, m_RenderPasses.GetRenderPass(continuing));
    ReleaseFramebuffer(commandBuffer);
    for (VKImage* image : m_MipQueue)
        GenerateMipmapsByBlit(commandBuffer, *image, -1);
    m_MipQueue.clear();
}

void VKRenderPassSwitcher::EndRenderTarget(VKCommandBuffer& commandBuffer, bool keepPendingClear,
                                           int depthStoreAction, int colorFinish)
{
    if (!keepPendingClear && HasPendingClear())
        RestartRenderPass(commandBuffer);
    if (m_InRenderPass)
        EndRenderPass(commandBuffer, &depthStoreAction, colorFinish);
    m_TargetLive = false;
}

void VKRenderPassSwitcher::FinishRenderTarget(VKCommandBuffer& commandBuffer, int depthStoreAction, int colorFinish)
{
    const bool anyMemoryless =
        std::any_of(m_Uses, m_Uses + m_UseCount, [](const VKAttachmentUse& use) { return use.memoryless; });
    if (!m_InRenderPass || m_BeginPending || !anyMemoryless)
    {
        EndRenderTarget(commandBuffer, false, depthStoreAction, colorFinish);
        return;
    }
    const bool hasResolves = m_Framebuffer.attachmentCount > static_cast<std::uint32_t>(m_Key.GetEntryCount());
    const bool depthMemoryless = m_Key.HasDepth() && m_UseCount != 0 && m_Uses[m_UseCount - 1].memoryless;
    if (((colorFinish == 1 || colorFinish == 3) && hasResolves) || (depthStoreAction == 0 && depthMemoryless))
        EndRenderTarget(commandBuffer, true, 1, kVKColorFinishDiscardBoth);
    else
        EndRenderTarget(commandBuffer, false, depthStoreAction, colorFinish);
}

void VKRenderPassSwitcher::QueueMipGeneration(VKCommandBuffer& commandBuffer, VKImage* image)
{
    if (image == nullptr || image->mipCount <= 1)
        return;
    if (!m_InRenderPass)
    {
        GenerateMipmapsByBlit(commandBuffer, *image, -1);
        return;
    }
    if (std::find(m_MipQueue.begin(), m_MipQueue.end(), image) == m_MipQueue.end())
        m_MipQueue.push_back(image);
}
