#pragma once
// The 128-byte record that names one graphics pipeline of a Vulkan program: the program, the
// vertex layout and strides, the fixed-function state objects, the compatible render pass and a few
// override words. The key is compared and hashed as raw bytes, so whoever builds one clears it
// whole first (bytes that carry no state stay zero). The state objects are the device's interned
// copies (VKStateObjectCache), so a pointer stands for its contents for the device's life.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassCache.h"

class GpuProgramVK;
struct VertexDeclarationVK;

enum GraphicsPipelineKeyFlags : std::uint8_t
{
    kPipelineKeyInvertCulling = 1,
    kPipelineKeyOddNegativeScale = 2,
    kPipelineKeyInvertProjection = 4,
    kPipelineKeyWireframe = 8,
    // Drawn through a flipped viewport (a target stored top row first): the winding is mirrored.
    kPipelineKeyFlippedTarget = 16,
};

constexpr int kPipelineKeyStreamCount = 8;

struct GraphicsPipelineKey
{
    GpuProgramVK* program;                              // word 0
    std::uint16_t strides[kPipelineKeyStreamCount];     // bytes 8-23; the streams after the first 0 are unused
    const VertexDeclarationVK* vertexDeclaration;       // word 3
    const GfxBlendState* blendState;                    // word 4; null: no blending, all channels written
    const GfxRasterState* rasterState;                  // word 5; null: fill, no culling
    const GfxDepthState* depthState;                    // word 6; null: no depth test or write
    const GfxStencilState* stencilState;                // word 7; null: no stencil test
    VKRenderPassKey renderPass;                         // words 8-11, the compatible key
    float extraDepthBias;                               // word 12
    float extraSlopeBias;
    std::int8_t forcedCullMode;                         // byte 104; -1: the raster state's
    std::int8_t primitiveType;                          // byte 105; GfxPrimitiveType
    std::uint8_t spare[6];
    std::uint64_t variant;                              // word 14: the program's expression mask
    std::uint8_t flags;                                 // byte 120; GraphicsPipelineKeyFlags
    std::uint8_t spare2[7];

    void Clear() { std::memset(this, 0, sizeof(*this)); }
};
static_assert(sizeof(GraphicsPipelineKey) == 128, "pipeline keys are 128 bytes");
static_assert(offsetof(GraphicsPipelineKey, renderPass) == 64, "the render pass key is words 8 to 11");
static_assert(offsetof(GraphicsPipelineKey, forcedCullMode) == 104, "the cull override is byte 104");
static_assert(offsetof(GraphicsPipelineKey, variant) == 112, "the variant is word 14");
static_assert(offsetof(GraphicsPipelineKey, flags) == 120, "the flags are byte 120");

inline bool operator==(const GraphicsPipelineKey& a, const GraphicsPipelineKey& b)
{
    return std::memcmp(&a, &b, sizeof(GraphicsPipelineKey)) == 0;
}
