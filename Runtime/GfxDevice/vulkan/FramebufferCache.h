#pragma once
// The Vulkan device's framebuffers, made once per combination of render pass, attachment views,
// size and layer count and reused by every later pass with the same combination. A framebuffer
// lives until one of its views is destroyed (the cache hears of it through the resource listeners)
// or the cache goes. Any recording thread may ask; all access is under the cache's mutex.

#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListeners.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"
#include "Runtime/Threads/Mutex.h"

// Eight colour surfaces with their resolve targets, and the depth surface.
constexpr int kMaxFramebufferAttachments = 17;
constexpr int kMaxFramebufferColorSurfaces = 8;

struct FramebufferKey
{
    std::uint32_t attachmentCount;
    std::uint32_t width;
    std::uint32_t height;
    VkRenderPass renderPass;
    VkImageView views[kMaxFramebufferAttachments]; // null past the count
    std::uint32_t layers;
};

// Attachment count, width, height, render pass, the views up to the count, then layers, each as an
// unsigned number; the first difference decides.
struct FramebufferKeyLess
{
    bool operator()(const FramebufferKey& a, const FramebufferKey& b) const;
};

// The surfaces a pass renders to, as the render-pass code resolved them: a colour surface without a
// view (or without a resolve target) adds nothing in its place.
struct FramebufferSurface
{
    VkImageView view;
    VkImageView resolveView; // a multisampled colour surface's resolve target, or null
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t layerCount;
};

struct FramebufferSetup
{
    FramebufferSurface colors[kMaxFramebufferColorSurfaces];
    std::uint32_t colorCount;
    FramebufferSurface depth;
    VkFormat depthFormat; // VK_FORMAT_UNDEFINED: no depth attachment
    bool hasDepth;
    std::int32_t mipLevel;
    std::int32_t depthSlice; // -1: every slice
};

// What a beginning pass gets; empty (all zero) before GetFramebuffer fills it.
struct FramebufferBinding
{
    VkFramebuffer framebuffer;
    std::uint32_t width;
    std::uint32_t height;
    VkImageView views[kMaxFramebufferAttachments];
    std::uint32_t attachmentCount;
};

// The key a setup renders to with the render pass.
FramebufferKey BuildFramebufferKey(const FramebufferSetup& setup, VkRenderPass renderPass);

class FramebufferCache : public ResourceListener
{
public:
    // Listens for destroyed image views until destroyed.
    explicit FramebufferCache(VkDevice device);
    ~FramebufferCache() override;
    FramebufferCache(const FramebufferCache&) = delete;
    FramebufferCache& operator=(const FramebufferCache&) = delete;

    // Fills the binding for the setup and render pass, making the framebuffer on first use. A
    // failed creation is reported and leaves the binding's framebuffer null (the pass must be
    // skipped); the next request tries again.
    void GetFramebuffer(FramebufferBinding& binding, const FramebufferSetup& setup, VkRenderPass renderPass);

    // Destroys every framebuffer among whose views the view is; before the view itself goes.
    void ReleaseImageView(VkImageView view);
    void OnImageViewDestroyed(VkImageView view) override { ReleaseImageView(view); }

    std::size_t GetFramebufferCount();

private:
    using Map = std::map<FramebufferKey, VkFramebuffer, FramebufferKeyLess,
                         stl_allocator<std::pair<const FramebufferKey, VkFramebuffer>, kMemGfxDevice>>;
    Mutex m_Mutex;
    Map m_Framebuffers;
    VkDevice m_Device;
};

// The name the rest of the device uses.
using VKFramebufferCache = FramebufferCache;
