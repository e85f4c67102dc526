#include "Runtime/GfxDevice/vulkan/FramebufferCache.h"

#include <cstring>

#include "Runtime/GfxDevice/vulkan/VKResult.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
void Append(FramebufferKey& key, VkImageView view)
{
    if (view != VK_NULL_HANDLE && key.attachmentCount < kMaxFramebufferAttachments)
        key.views[key.attachmentCount++] = view;
}

bool Contains(const FramebufferKey& key, VkImageView view)
{
    for (std::uint32_t i = 0; i < key.attachmentCount; ++i)
        if (key.views[i] == view)
            return true;
    return false;
}

template <class T>
int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::uintptr_t Number(const void* handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}
} // namespace

bool FramebufferKeyLess::operator()(const FramebufferKey& a, const FramebufferKey& b) const
{
    int order = Compare(a.attachmentCount, b.attachmentCount);
    if (order == 0)
        order = Compare(a.width, b.width);
    if (order == 0)
        order = Compare(a.height, b.height);
    if (order == 0)
        order = Compare(Number(a.renderPass), Number(b.renderPass));
    for (std::uint32_t i = 0; order == 0 && i < a.attachmentCount && i < kMaxFramebufferAttachments; ++i)
        order = Compare(Number(a.views[i]), Number(b.views[i]));
    if (order == 0)
        order = Compare(a.layers, b.layers);
    return order < 0;
}

FramebufferKey BuildFramebufferKey(const FramebufferSetup& setup, VkRenderPass renderPass)
{
    FramebufferKey key;
    std::memset(&key, 0, sizeof(key));
    key.renderPass = renderPass;
    const std::uint32_t colorCount =
        setup.colorCount < kMaxFramebufferColorSurfaces ? setup.colorCount : kMaxFramebufferColorSurfaces;
    const FramebufferSurface* sized = colorCount > 0 ? &setup.colors[0] : (setup.hasDepth ? &setup.depth : nullptr);
    if (sized != nullptr)
    {
        const std::uint32_t shift = static_cast<std::uint32_t>(setup.mipLevel) % 32;
        key.width = sized->width >> shift;
        key.height = sized->height >> shift;
    }
    for (std::uint32_t i = 0; i < colorCount; ++i)
    {
        Append(key, setup.colors[i].view);
        Append(key, setup.colors[i].resolveView);
    }
    if (setup.hasDepth && setup.depthFormat != VK_FORMAT_UNDEFINED)
        Append(key, setup.depth.view);
    key.layers = setup.depthSlice == -1 && colorCount > 0 ? setup.colors[0].layerCount : 1;
    return key;
}

FramebufferCache::FramebufferCache(VkDevice device) : m_Device(device)
{
    GetResourceListenerRegistry().Register(this, 1 << kResourceEventImageViewDestroyed);
}

FramebufferCache::~FramebufferCache()
{
    GetResourceListenerRegistry().Unregister(this);
    for (const auto& [key, framebuffer] : m_Framebuffers)
        if (framebuffer != VK_NULL_HANDLE)
            g_VulkanAPI.vkDestroyFramebuffer(m_Device, framebuffer, nullptr);
}

void FramebufferCache::GetFramebuffer(FramebufferBinding& binding, const FramebufferSetup& setup,
                                      VkRenderPass renderPass)
{
    std::memset(&binding, 0, sizeof(binding));
    const FramebufferKey key = BuildFramebufferKey(setup, renderPass);
    Mutex::AutoLock lock(m_Mutex);
    auto [entry, inserted] = m_Framebuffers.try_emplace(key, VK_NULL_HANDLE);
    if (entry->second == VK_NULL_HANDLE)
    {
        // The views are the map entry's own, which live as long as the entry.
        const FramebufferKey& stored = entry->first;
        VkFramebufferCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        info.renderPass = stored.renderPass;
        info.attachmentCount = stored.attachmentCount;
        info.pAttachments = stored.views;
        info.width = stored.width;
        info.height = stored.height;
        info.layers = stored.layers;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        const VkResult result = g_VulkanAPI.vkCreateFramebuffer(m_Device, &info, nullptr, &framebuffer);
        if (result != VK_SUCCESS)
        {
            ErrorString(FormatString("Vulkan framebuffer %ux%u with %u attachments could not be created (%s)",
                                     stored.width, stored.height, stored.attachmentCount, VkResultToString(result))
                            .c_str());
            framebuffer = VK_NULL_HANDLE;
        }
        entry->second = framebuffer;
    }
    binding.framebuffer = entry->second;
    binding.width = key.width;
    binding.height = key.height;
    binding.attachmentCount = key.attachmentCount;
    std::memcpy(binding.views, key.views, sizeof(binding.views));
}

void FramebufferCache::ReleaseImageView(VkImageView view)
{
    Mutex::AutoLock lock(m_Mutex);
    for (Map::iterator it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        if (!Contains(it->first, view))
        {
            ++it;
            continue;
        }
        if (it->second != VK_NULL_HANDLE)
            g_VulkanAPI.vkDestroyFramebuffer(m_Device, it->second, nullptr);
        it = m_Framebuffers.erase(it);
    }
}

std::size_t FramebufferCache::GetFramebufferCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Framebuffers.size();
}
