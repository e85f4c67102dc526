#include "Runtime/GfxDevice/vulkan/VKRenderPassCache.h"

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/VKRenderSurface.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GfxDevice/vulkan/VKRenderPassCache.cpp";
constexpr std::uint8_t kLoadActionClear = 1;
constexpr std::uint8_t kLoadActionDontCare = 2;

std::uint8_t LoadCode(std::uint8_t loadAction)
{
    return loadAction == kLoadActionClear      ? VK_ATTACHMENT_LOAD_OP_CLEAR
           : loadAction == kLoadActionDontCare ? VK_ATTACHMENT_LOAD_OP_DONT_CARE
                                               : VK_ATTACHMENT_LOAD_OP_LOAD;
}

bool HasImages(const RenderSurfaceVK& surface)
{
    return surface.holder != nullptr || surface.privateImage != nullptr || surface.swapChain != nullptr;
}

void FillEntry(std::uint8_t* entry, const RenderSurfaceVK& surface, std::uint8_t loadAction,
               std::uint8_t stencilLoadAction, std::uint8_t storeAction)
{
    const VkFormat format = GetSurfaceFormat(surface);
    if (static_cast<std::uint32_t>(format) > 0xFF)
        LogPrintf("Vulkan: render-target format %d cannot be described; the attachment is left unused\n",
                  static_cast<int>(format));
    entry[0] = static_cast<std::uint32_t>(format) > 0xFF ? 0 : static_cast<std::uint8_t>(format);
    // The count the surface's images were made with (the device may offer fewer than asked for).
    const VKImage* image = GetRenderImage(surface, 0);
    const std::uint32_t samples = image != nullptr ? image->samples : RoundSampleCount(surface.samples, 0x7F);
    std::uint8_t log2 = 0;
    while ((1u << log2) < samples)
        ++log2;
    const bool resolve = NeedsResolveInPass(surface, GetGraphicsCaps()->hasMultiSampleAutoResolve);
    entry[1] = static_cast<std::uint8_t>(log2 | (resolve ? kVKKeyResolveBit : 0));
    entry[2] = static_cast<std::uint8_t>(LoadCode(loadAction) | (LoadCode(stencilLoadAction) << 2) |
                                         (storeAction == kSurfaceStoreActionDiscard ? kVKKeyDontCareStoreBit : 0));
}

int CompareSigned(int a, int b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

VkAttachmentDescription Description(const std::uint8_t* entry, VkImageLayout layout)
{
    VkAttachmentDescription description = {};
    description.format = static_cast<VkFormat>(entry[0]);
    description.samples = static_cast<VkSampleCountFlagBits>(1u << (entry[1] & 0x07));
    description.loadOp = static_cast<VkAttachmentLoadOp>(entry[2] & kVKKeyLoadMask);
    description.storeOp =
        (entry[2] & kVKKeyDontCareStoreBit) ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE;
    description.stencilLoadOp = static_cast<VkAttachmentLoadOp>((entry[2] & kVKKeyStencilLoadMask) >> 2);
    description.stencilStoreOp = description.storeOp;
    description.initialLayout = layout;
    description.finalLayout = layout;
    return description;
}
} // namespace

VKRenderPassKey BuildRenderPassKey(const RenderTargetSetup& setup, std::uint32_t clearFlags)
{
    VKRenderPassKey key = {};
    int colors = 0;
    for (int slot = 0; slot < setup.colorCount && slot < kMaxColorRenderTargets; ++slot)
    {
        const RenderSurfaceVK* surface = static_cast<const RenderSurfaceVK*>(setup.color[slot]);
        if (surface == nullptr || !HasImages(*surface))
            continue;
        const std::uint8_t load = (clearFlags & kVKClearColor) ? kLoadActionClear : setup.colorLoadAction[slot];
        FillEntry(key.Entry(colors), *surface, load, 0, setup.colorStoreAction[slot]);
        ++colors;
    }
    key.bytes[0] = static_cast<std::uint8_t>(colors);
    const RenderSurfaceVK* depth = static_cast<const RenderSurfaceVK*>(setup.depth);
    if (depth != nullptr && depth->colorSurface == 0 && GetSurfaceFormat(*depth) != VK_FORMAT_UNDEFINED)
    {
        key.bytes[0] |= 0x80;
        const std::uint8_t load = (clearFlags & kVKClearDepth) ? kLoadActionClear : setup.depthLoadAction;
        const std::uint8_t stencilLoad = (clearFlags & kVKClearStencil) ? kLoadActionClear : setup.depthLoadAction;
        FillEntry(key.Entry(colors), *depth, load, stencilLoad, setup.depthStoreAction);
    }
    key.bytes[1] = static_cast<std::uint8_t>(setup.cubemapFace);
    const std::int16_t slice = static_cast<std::int16_t>(setup.depthSlice);
    std::memcpy(key.bytes + 2, &slice, sizeof(slice));
    return key;
}

VKRenderPassKey BuildCompatibleRenderPassKey(const RenderTargetSetup& setup)
{
    RenderTargetSetup attachments = setup;
    std::memset(attachments.colorLoadAction, 0, sizeof(attachments.colorLoadAction));
    std::memset(attachments.colorStoreAction, 0, sizeof(attachments.colorStoreAction));
    attachments.depthLoadAction = 0;
    attachments.depthStoreAction = 0;
    return BuildRenderPassKey(attachments, 0);
}

bool KeyLess(const VKRenderPassKey& a, const VKRenderPassKey& b)
{
    if (a.GetColorCount() != b.GetColorCount())
        return a.GetColorCount() < b.GetColorCount();
    if (a.HasDepth() != b.HasDepth())
        return !a.HasDepth();
    std::int16_t sliceA, sliceB;
    std::memcpy(&sliceA, a.bytes + 2, sizeof(sliceA));
    std::memcpy(&sliceB, b.bytes + 2, sizeof(sliceB));
    if (int order = CompareSigned(sliceA, sliceB))
        return order < 0;
    if (int order = CompareSigned(static_cast<std::int8_t>(a.bytes[1]), static_cast<std::int8_t>(b.bytes[1])))
        return order < 0;
    return std::memcmp(a.Entry(0), b.Entry(0), 3 * static_cast<std::size_t>(a.GetEntryCount())) < 0;
}

VkRenderPass CreateRenderPass(VkDevice device, const VKRenderPassKey& key)
{
    VkAttachmentDescription descriptions[2 * kMaxColorRenderTargets + 1];
    VkAttachmentReference colors[kMaxColorRenderTargets];
    VkAttachmentReference resolves[kMaxColorRenderTargets];
    std::uint32_t index = 0;
    bool anyResolve = false;
    const int colorCount = key.GetColorCount();
    for (int j = 0; j < colorCount; ++j)
    {
        const std::uint8_t* entry = key.Entry(j);
        descriptions[index] = Description(entry, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        colors[j] = {entry[0] != 0 ? index : VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        if (entry[1] & kVKKeyResolveBit)
        {
            VkAttachmentDescription& resolve = descriptions[index + 1];
            resolve = descriptions[index];
            resolve.samples = VK_SAMPLE_COUNT_1_BIT;
            resolve.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
            resolve.storeOp = (entry[2] & kVKKeyResolveDontCareStoreBit) ? VK_ATTACHMENT_STORE_OP_DONT_CARE
                                                                         : VK_ATTACHMENT_STORE_OP_STORE;
            resolves[j] = {index + 1, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
            anyResolve = true;
            index += 2;
        }
        else
        {
            resolves[j] = {VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_UNDEFINED};
            index += 1;
        }
    }
    VkAttachmentReference depth = {VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    if (key.HasDepth())
    {
        const std::uint8_t* entry = key.Entry(colorCount);
        descriptions[index] = Description(entry, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
        if (entry[0] != 0)
            depth.attachment = index;
        ++index;
    }
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<std::uint32_t>(colorCount);
    subpass.pColorAttachments = colors;
    subpass.pResolveAttachments = anyResolve ? resolves : nullptr;
    subpass.pDepthStencilAttachment = &depth;
    VkRenderPassCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = index;
    info.pAttachments = descriptions;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass pass = VK_NULL_HANDLE;
    if (!CheckVulkanResult(g_VulkanAPI.vkCreateRenderPass(device, &info, nullptr, &pass), kSourceFile, __LINE__))
        return VK_NULL_HANDLE;
    return pass;
}

VKRenderPassCache::~VKRenderPassCache()
{
    for (const auto& entry : m_Passes)
        if (entry.second != VK_NULL_HANDLE)
            g_VulkanAPI.vkDestroyRenderPass(m_Device, entry.second, nullptr);
}

VkRenderPass VKRenderPassCache::GetRenderPass(const VKRenderPassKey& key)
{
    if (key.bytes[0] == 0)
        return VK_NULL_HANDLE;
    Mutex::AutoLock lock(m_Mutex);
    VkRenderPass& pass = m_Passes.try_emplace(key, VK_NULL_HANDLE).first->second;
    if (pass == VK_NULL_HANDLE)
        pass = CreateRenderPass(m_Device, key);
    return pass;
}

std::size_t VKRenderPassCache::GetCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Passes.size();
}
