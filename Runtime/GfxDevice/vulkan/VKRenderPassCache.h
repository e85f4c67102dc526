#pragma once
// Render passes of the Vulkan device, described by packed 32-byte keys built from the bound render
// targets and made once per key. The full key carries the real load and store operations and is
// what passes begin and end with; the compatible key has every operation zero (load and store), so
// that pipelines made against it fit every load/store variant of the same attachments. Render passes
// live until the device goes; any recording thread may ask (one mutex over lookup and creation).

#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"
#include "Runtime/Threads/Mutex.h"

constexpr int kVKRenderPassKeyMaxEntries = 9;

// Byte 0: bits 0-6 the colour entry count, bit 7 a depth entry; byte 1 the cube face; bytes 2-3 the
// depth slice (signed); then 3 bytes per entry, colour entries first and depth last: the VkFormat,
// then bits 0-2 log2 of the samples and bit 3 a resolve attachment following, then bits 0-1 the
// load operation, bits 2-3 the stencil load operation, bit 4 don't-care store (of depth and
// stencil alike), bit 5 don't-care store of the resolve attachment. Unused bytes are zero.
struct VKRenderPassKey
{
    std::uint8_t bytes[32];

    int GetColorCount() const { return bytes[0] & 0x7F; }
    bool HasDepth() const { return (bytes[0] & 0x80) != 0; }
    int GetEntryCount() const { return GetColorCount() + (HasDepth() ? 1 : 0); }
    std::uint8_t* Entry(int index) { return bytes + 4 + 3 * index; }
    const std::uint8_t* Entry(int index) const { return bytes + 4 + 3 * index; }
};
static_assert(sizeof(VKRenderPassKey) == 32, "render pass keys are 32 bytes");

// Bits of the clears folded into a pass's load operations.
enum VKClearFlags : std::uint32_t
{
    kVKClearColor = 1,
    kVKClearDepth = 2,
    kVKClearStencil = 4,
};

// Entry fields.
constexpr std::uint8_t kVKKeyResolveBit = 0x08;
constexpr std::uint8_t kVKKeyLoadMask = 0x03;
constexpr std::uint8_t kVKKeyStencilLoadMask = 0x0C;
constexpr std::uint8_t kVKKeyDontCareStoreBit = 0x10;
constexpr std::uint8_t kVKKeyResolveDontCareStoreBit = 0x20;

// The key of the setup; clear flags force the colour, depth or stencil load operation to clear.
// Colour surfaces without images are left out (the next ones move up, each keeping its own slot's
// actions); a depth slot holding a colour surface or a surface without a format gives no depth.
VKRenderPassKey BuildRenderPassKey(const RenderTargetSetup& setup, std::uint32_t clearFlags);
// The same surfaces with every operation load and store.
VKRenderPassKey BuildCompatibleRenderPassKey(const RenderTargetSetup& setup);
// The cache's order: colour count, depth, depth slice, cube face, then the entries' bytes.
bool KeyLess(const VKRenderPassKey& a, const VKRenderPassKey& b);
inline bool operator==(const VKRenderPassKey& a, const VKRenderPassKey& b)
{
    return !KeyLess(a, b) && !KeyLess(b, a);
}

// The render pass of a key; null (reported) when Vulkan refuses it.
VkRenderPass CreateRenderPass(VkDevice device, const VKRenderPassKey& key);

class VKRenderPassCache
{
public:
    explicit VKRenderPassCache(VkDevice device) : m_Device(device) {}
    ~VKRenderPassCache();
    VKRenderPassCache(const VKRenderPassCache&) = delete;
    VKRenderPassCache& operator=(const VKRenderPassCache&) = delete;

    // Null, without locking, for a key without attachments; a pass that could not be made is
    // tried again by the next lookup.
    VkRenderPass GetRenderPass(const VKRenderPassKey& key);

    std::size_t GetCount();

private:
    struct Less
    {
        bool operator()(const VKRenderPassKey& a, const VKRenderPassKey& b) const { return KeyLess(a, b); }
    };
    using Map = std::map<VKRenderPassKey, VkRenderPass, Less,
                         stl_allocator<std::pair<const VKRenderPassKey, VkRenderPass>, kMemGfxDevice>>;
    VkDevice m_Device;
    Mutex m_Mutex;
    Map m_Passes;
};
