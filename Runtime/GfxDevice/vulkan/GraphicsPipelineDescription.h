#pragma once
// The complete VkGraphicsPipelineCreateInfo for a GraphicsPipelineKey, with storage for everything
// it points to: the program's stages, vertex input, input assembly, tessellation, dynamic viewport
// and scissor, rasterization, multisampling, depth-stencil (reversed depth: compare functions are
// mirrored), per-attachment colour blending with its per-format blend test, and the dynamic states
// (viewport, scissor, stencil reference). Pure description: nothing is created here but the
// render pass of the key's compatible render pass key.

#include <cstdint>

#include "Runtime/GfxDevice/vulkan/GraphicsPipelineKey.h"

class VKRenderPassCache;

struct VKPipelineDescription
{
    VkGraphicsPipelineCreateInfo info;
    VkPipelineShaderStageCreateInfo stages[5];
    VkVertexInputBindingDescription bindings[kPipelineKeyStreamCount + 1];
    VkVertexInputAttributeDescription attributes[8];
    VkPipelineVertexInputStateCreateInfo vertexInput;
    VkPipelineInputAssemblyStateCreateInfo inputAssembly;
    VkPipelineTessellationStateCreateInfo tessellation;
    VkPipelineViewportStateCreateInfo viewport;
    VkPipelineRasterizationStateCreateInfo rasterization;
    VkPipelineMultisampleStateCreateInfo multisample;
    VkPipelineDepthStencilStateCreateInfo depthStencil;
    VkPipelineColorBlendAttachmentState blendAttachments[8];
    VkPipelineColorBlendStateCreateInfo colorBlend;
    VkDynamicState dynamicStates[3];
    VkPipelineDynamicStateCreateInfo dynamicState;
};

// Fills the description; false (reported) when the key cannot make a valid pipeline: no program,
// a vertex stride above the device's limit, or an attribute on a stream that has no binding.
bool FillPipelineDescription(VKPipelineDescription& out, const GraphicsPipelineKey& key,
                             VKRenderPassCache& renderPasses);

void FillVertexInputState(VKPipelineDescription& out, const GraphicsPipelineKey& key, bool& valid);
void FillColorBlendState(VKPipelineDescription& out, const VKRenderPassKey& renderPass, const GfxBlendState* blend);
void FillRasterizationState(VkPipelineRasterizationStateCreateInfo& out, const GraphicsPipelineKey& key);
void FillDepthStencilState(VkPipelineDepthStencilStateCreateInfo& out, const GfxDepthState* depth,
                           const GfxStencilState* stencil);
void FillMultisampleState(VkPipelineMultisampleStateCreateInfo& out, const VKRenderPassKey& renderPass,
                          const GfxBlendState* blend);

// The pipeline of the key with the device-wide device and pipeline cache (PipelineTable.h); null,
// with "Vulkan: could not create a pipeline object [%d]\n", when Vulkan refuses it. renderPasses is
// the VKRenderPassCache. The program's specialization values are set from the key's variant first.
VkPipeline CreateGraphicsPipeline(const GraphicsPipelineKey& key, void* renderPasses);
