#pragma once
// The Vulkan device's description of every core image format, indexed by the format's number
// (VK_FORMAT_UNDEFINED 0 through VK_FORMAT_ASTC_12x12_SRGB_BLOCK 184): texel block extent, block
// size in bytes, component count, whether it holds colour, depth, stencil or compressed blocks, and
// its number format. The values are those the Vulkan specification defines. Constant; any thread.

#include <cstdint>

enum VKFormatKind : std::uint8_t
{
    kVKFormatKindColor = 0,
    kVKFormatKindDepth = 1,
    kVKFormatKindStencil = 2,
    kVKFormatKindDepthStencil = 3,
    kVKFormatKindCompressed = 4,
};

enum VKFormatFlags : std::uint16_t
{
    kVKFormatSRGB = 1,
    kVKFormatUNorm = 2,
    kVKFormatSNorm = 4,
    kVKFormatUInt = 8,
    kVKFormatSInt = 16,
    kVKFormatUFloat = 32,
    kVKFormatSFloat = 64,
    kVKFormatUScaled = 128,
    // Signed scaled formats carry no flag.
};

struct VKFormatDesc
{
    std::uint8_t blockWidth;  // texels per block horizontally (1 for uncompressed formats)
    std::uint8_t blockHeight; // texels per block vertically
    std::uint8_t blockSize;   // bytes per block (per texel for uncompressed formats)
    std::uint8_t componentCount;
    std::uint8_t kind;         // VKFormatKind
    std::uint16_t formatFlags; // VKFormatFlags; a depth-stencil format carries both parts' flags
    std::uint32_t reserved[3];
};

constexpr int kVKFormatDescCount = 185;

// The row of a core format number; the undefined row (all zero) for any other number.
const VKFormatDesc& GetVKFormatDesc(int format);
