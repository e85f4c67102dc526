#include "Runtime/GfxDevice/vulkan/GraphicsPipelineDescription.h"

#include <bit>
#include <cstring>

#include "Runtime/GfxDevice/vulkan/GpuProgramsVK.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassCache.h"
#include "Runtime/GfxDevice/vulkan/VKRenderSurface.h"
#include "Runtime/GfxDevice/vulkan/VKVertexFormats.h"
#include "Runtime/GfxDevice/vulkan/VertexDeclarationVK.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
struct PrimitiveTopology
{
    VkPrimitiveTopology topology;
    std::uint32_t patchControlPoints;
};
constexpr PrimitiveTopology kTopologies[] = {
    {VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, 3}, {VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP, 0},
    {VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, 4}, {VK_PRIMITIVE_TOPOLOGY_LINE_LIST, 2},
    {VK_PRIMITIVE_TOPOLOGY_LINE_STRIP, 0},    {VK_PRIMITIVE_TOPOLOGY_POINT_LIST, 1},
};

constexpr VkBlendFactor kBlendFactors[] = {
    VK_BLEND_FACTOR_ZERO,      VK_BLEND_FACTOR_ONE,       VK_BLEND_FACTOR_DST_COLOR,
    VK_BLEND_FACTOR_SRC_COLOR, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR, VK_BLEND_FACTOR_SRC_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR, VK_BLEND_FACTOR_DST_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
    VK_BLEND_FACTOR_SRC_ALPHA_SATURATE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
};
constexpr VkBlendOp kBlendOps[] = {VK_BLEND_OP_ADD, VK_BLEND_OP_SUBTRACT, VK_BLEND_OP_REVERSE_SUBTRACT,
                                   VK_BLEND_OP_MIN, VK_BLEND_OP_MAX};
constexpr VkLogicOp kLogicOps[] = {
    VK_LOGIC_OP_CLEAR,      VK_LOGIC_OP_SET,         VK_LOGIC_OP_COPY,         VK_LOGIC_OP_COPY_INVERTED,
    VK_LOGIC_OP_NO_OP,      VK_LOGIC_OP_INVERT,      VK_LOGIC_OP_AND,          VK_LOGIC_OP_NAND,
    VK_LOGIC_OP_OR,         VK_LOGIC_OP_NOR,         VK_LOGIC_OP_XOR,          VK_LOGIC_OP_EQUIVALENT,
    VK_LOGIC_OP_AND_REVERSE, VK_LOGIC_OP_AND_INVERTED, VK_LOGIC_OP_OR_REVERSE, VK_LOGIC_OP_OR_INVERTED,
};
constexpr VkCompareOp kStencilCompare[] = {
    VK_COMPARE_OP_ALWAYS,  VK_COMPARE_OP_NEVER,     VK_COMPARE_OP_LESS,
    VK_COMPARE_OP_EQUAL,   VK_COMPARE_OP_LESS_OR_EQUAL, VK_COMPARE_OP_GREATER,
    VK_COMPARE_OP_NOT_EQUAL, VK_COMPARE_OP_GREATER_OR_EQUAL, VK_COMPARE_OP_ALWAYS,
};
// Depth is reversed on this device: nearer is greater.
constexpr VkCompareOp kDepthCompare[] = {
    VK_COMPARE_OP_ALWAYS,  VK_COMPARE_OP_NEVER,        VK_COMPARE_OP_GREATER,
    VK_COMPARE_OP_EQUAL,   VK_COMPARE_OP_GREATER_OR_EQUAL, VK_COMPARE_OP_LESS,
    VK_COMPARE_OP_NOT_EQUAL, VK_COMPARE_OP_LESS_OR_EQUAL, VK_COMPARE_OP_ALWAYS,
};

template <class T, std::size_t N>
T FromTable(const T (&table)[N], unsigned index, T fallback)
{
    return index < N ? table[index] : fallback;
}

VkStencilOp StencilOp(std::uint8_t op)
{
    return op <= VK_STENCIL_OP_DECREMENT_AND_WRAP ? static_cast<VkStencilOp>(op) : VK_STENCIL_OP_KEEP;
}

VkStencilOpState StencilFace(const GfxStencilState& state, const GfxStencilFaceState& face)
{
    VkStencilOpState out = {};
    out.failOp = StencilOp(face.failOp);
    out.passOp = StencilOp(face.passOp);
    out.depthFailOp = StencilOp(face.depthFailOp);
    out.compareOp = FromTable(kStencilCompare, face.func, VK_COMPARE_OP_ALWAYS);
    out.compareMask = state.readMask;
    out.writeMask = state.writeMask;
    return out;
}

VkColorComponentFlags WriteMask(std::uint8_t engineMask)
{
    VkColorComponentFlags mask = 0;
    if (engineMask & 8)
        mask |= VK_COLOR_COMPONENT_R_BIT;
    if (engineMask & 4)
        mask |= VK_COLOR_COMPONENT_G_BIT;
    if (engineMask & 2)
        mask |= VK_COLOR_COMPONENT_B_BIT;
    if (engineMask & 1)
        mask |= VK_COLOR_COMPONENT_A_BIT;
    return mask;
}

VkPipelineColorBlendAttachmentState PassThroughAttachment(VkColorComponentFlags writeMask)
{
    VkPipelineColorBlendAttachmentState attachment = {};
    attachment.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
    attachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
    attachment.colorBlendOp = VK_BLEND_OP_ADD;
    attachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    attachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    attachment.alphaBlendOp = VK_BLEND_OP_ADD;
    attachment.colorWriteMask = writeMask;
    return attachment;
}

constexpr VkColorComponentFlags kAllComponents =
    VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
} // namespace

void FillVertexInputState(VKPipelineDescription& out, const GraphicsPipelineKey& key, bool& valid)
{
    VkPipelineVertexInputStateCreateInfo& input = out.vertexInput;
    input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    input.pVertexBindingDescriptions = out.bindings;
    input.pVertexAttributeDescriptions = out.attributes;
    const GpuProgramVK& program = *key.program;
    const VertexDeclarationVK* declaration = key.vertexDeclaration;
    if (declaration == nullptr)
        return;
    const std::uint32_t strideLimit = GetVulkanCaps().properties.limits.maxVertexInputBindingStride;
    std::uint32_t bindingCount = 0;
    while (bindingCount < kPipelineKeyStreamCount && key.strides[bindingCount] != 0)
    {
        const std::uint32_t stride = key.strides[bindingCount];
        if (stride > strideLimit)
        {
            LogPrintf("Error: Vertex input binding stride (%d) is above the device limit (%d)\n",
                      static_cast<int>(stride), static_cast<int>(strideLimit));
            valid = false;
        }
        out.bindings[bindingCount] = {bindingCount, stride, VK_VERTEX_INPUT_RATE_VERTEX};
        ++bindingCount;
    }
    const std::uint32_t streamBindings = bindingCount;
    std::uint32_t attributeCount = 0;
    bool missingChannel = false;
    for (int channel = 0; channel < kVulkanVertexInputCount; ++channel)
    {
        if ((program.GetInputMask() & (1u << channel)) == 0)
            continue;
        const VertexChannelLayout& layout = declaration->key.channels[channel];
        VkVertexInputAttributeDescription& attribute = out.attributes[attributeCount++];
        attribute.location = static_cast<std::uint32_t>(program.GetVertexInputs()[channel]);
        if (layout.dimension == 0)
        {
            // Read from the zero-stride binding of the device's default vertex data.
            attribute.binding = streamBindings;
            attribute.format = VK_FORMAT_R32G32B32A32_SFLOAT;
            attribute.offset = 0;
            missingChannel = true;
            continue;
        }
        attribute.binding = layout.stream;
        attribute.format = VertexFormatToVkFormat(layout.format, layout.dimension);
        attribute.offset = layout.offset;
        if (layout.stream >= streamBindings || attribute.format == VK_FORMAT_UNDEFINED)
        {
            ErrorString("Vulkan: a vertex channel reads a stream without vertex data; the draw is skipped");
            valid = false;
        }
    }
    if (missingChannel)
        out.bindings[bindingCount++] = {streamBindings, 0, VK_VERTEX_INPUT_RATE_INSTANCE};
    input.vertexBindingDescriptionCount = bindingCount;
    input.vertexAttributeDescriptionCount = attributeCount;
}

void FillColorBlendState(VKPipelineDescription& out, const VKRenderPassKey& renderPass, const GfxBlendState* blend)
{
    VkPipelineColorBlendStateCreateInfo& state = out.colorBlend;
    state.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    state.attachmentCount = static_cast<std::uint32_t>(renderPass.GetColorCount());
    state.pAttachments = out.blendAttachments;
    state.logicOpEnable = VK_FALSE;
    state.logicOp = VK_LOGIC_OP_NO_OP;
    for (float& constant : state.blendConstants)
        constant = 1.0f;
    const VkPhysicalDeviceFeatures& features = GetVulkanContext().enabledFeatures;
    for (std::uint32_t i = 0; i < state.attachmentCount && i < 8; ++i)
    {
        if (blend == nullptr)
        {
            out.blendAttachments[i] = PassThroughAttachment(kAllComponents);
            continue;
        }
        const bool separate = features.independentBlend == VK_TRUE && (blend->flags & 1) != 0;
        const GfxBlendTargetState& target = blend->renderTargets[separate ? i : 0];
        const VkColorComponentFlags writeMask = WriteMask(target.writeMask);
        if (target.blendOp >= 5 && target.blendOp <= 20 && features.logicOp == VK_TRUE)
        {
            state.logicOpEnable = VK_TRUE;
            state.logicOp = kLogicOps[target.blendOp - 5];
            out.blendAttachments[i] = PassThroughAttachment(writeMask);
            continue;
        }
        VkPipelineColorBlendAttachmentState& attachment = out.blendAttachments[i];
        attachment = {};
        attachment.srcColorBlendFactor = FromTable(kBlendFactors, target.srcBlend, VK_BLEND_FACTOR_ONE);
        attachment.dstColorBlendFactor = FromTable(kBlendFactors, target.dstBlend, VK_BLEND_FACTOR_ZERO);
        attachment.srcAlphaBlendFactor = FromTable(kBlendFactors, target.srcBlendAlpha, VK_BLEND_FACTOR_ONE);
        attachment.dstAlphaBlendFactor = FromTable(kBlendFactors, target.dstBlendAlpha, VK_BLEND_FACTOR_ZERO);
        attachment.colorBlendOp = FromTable(kBlendOps, target.blendOp, VK_BLEND_OP_ADD);
        attachment.alphaBlendOp = FromTable(kBlendOps, target.blendOpAlpha, VK_BLEND_OP_ADD);
        attachment.colorWriteMask = writeMask;
        const bool replace = attachment.srcColorBlendFactor == VK_BLEND_FACTOR_ONE &&
                             attachment.dstColorBlendFactor == VK_BLEND_FACTOR_ZERO &&
                             attachment.srcAlphaBlendFactor == VK_BLEND_FACTOR_ONE &&
                             attachment.dstAlphaBlendFactor == VK_BLEND_FACTOR_ZERO;
        attachment.blendEnable = replace ? VK_FALSE : VK_TRUE;
        const int format = renderPass.Entry(static_cast<int>(i))[0];
        if (attachment.blendEnable &&
            (GetVulkanFormatProperties(format).optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT) == 0)
        {
            LogPrintf("Vulkan: Blending not supported for format %d\n", format);
            attachment.blendEnable = VK_FALSE;
        }
    }
}

void FillRasterizationState(VkPipelineRasterizationStateCreateInfo& out, const GraphicsPipelineKey& key)
{
    out.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    out.depthClampEnable = VK_FALSE;
    out.rasterizerDiscardEnable = VK_FALSE;
    out.depthBiasEnable = VK_TRUE;
    out.depthBiasClamp = 0.0f;
    out.lineWidth = 1.0f;
    out.polygonMode = VK_POLYGON_MODE_FILL;
    out.cullMode = VK_CULL_MODE_NONE;
    out.frontFace = VK_FRONT_FACE_CLOCKWISE;
    const GfxRasterState* raster = key.rasterState;
    if (raster == nullptr)
        return;
    const std::uint8_t flips = key.flags & (kPipelineKeyInvertCulling | kPipelineKeyOddNegativeScale |
                                            kPipelineKeyInvertProjection | kPipelineKeyFlippedTarget);
    const bool odd = (std::popcount(flips) & 1) != 0;
    out.frontFace = odd ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    if ((key.flags & kPipelineKeyWireframe) != 0)
        out.polygonMode = VK_POLYGON_MODE_LINE;
    out.depthBiasConstantFactor = -(static_cast<float>(raster->depthBias) + key.extraDepthBias);
    out.depthBiasSlopeFactor = -(raster->slopeScaledDepthBias + key.extraSlopeBias);
    const int cull = key.forcedCullMode != -1 ? key.forcedCullMode : raster->cullMode;
    out.cullMode = cull == 1 ? VK_CULL_MODE_FRONT_BIT : cull == 2 ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE;
}

void FillDepthStencilState(VkPipelineDepthStencilStateCreateInfo& out, const GfxDepthState* depth,
                           const GfxStencilState* stencil)
{
    out.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    out.depthBoundsTestEnable = VK_FALSE;
    out.minDepthBounds = 0.0f;
    out.maxDepthBounds = 1.0f;
    out.depthTestEnable = depth != nullptr ? VK_TRUE : VK_FALSE;
    out.depthWriteEnable = depth != nullptr && depth->depthWrite != 0 ? VK_TRUE : VK_FALSE;
    out.depthCompareOp = depth != nullptr ? FromTable(kDepthCompare, depth->depthFunc, VK_COMPARE_OP_ALWAYS)
                                          : VK_COMPARE_OP_ALWAYS;
    if (stencil == nullptr)
    {
        out.stencilTestEnable = VK_FALSE;
        out.front = {VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP, VK_COMPARE_OP_ALWAYS, 255, 255, 0};
        out.back = out.front;
        return;
    }
    out.stencilTestEnable = stencil->enabled != 0 ? VK_TRUE : VK_FALSE;
    out.front = StencilFace(*stencil, stencil->front);
    out.back = StencilFace(*stencil, stencil->back);
}

void FillMultisampleState(VkPipelineMultisampleStateCreateInfo& out, const VKRenderPassKey& renderPass,
                          const GfxBlendState* blend)
{
    out.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    const int sampleBits = renderPass.GetEntryCount() > 0 ? (renderPass.Entry(0)[1] & 7) : 0;
    out.rasterizationSamples = RoundSampleCount(1 << sampleBits, GetVulkanCaps().colorSampleCounts);
    out.sampleShadingEnable = VK_FALSE;
    out.minSampleShading = 1.0f;
    out.alphaToCoverageEnable = blend != nullptr && (blend->flags & 2) != 0 ? VK_TRUE : VK_FALSE;
    out.alphaToOneEnable = VK_FALSE;
}

bool FillPipelineDescription(VKPipelineDescription& out, const GraphicsPipelineKey& key,
                             VKRenderPassCache& renderPasses)
{
    std::memset(&out, 0, sizeof(out));
    if (key.program == nullptr || key.program->IsEmpty())
        return false;
    const GpuProgramVK& program = *key.program;
    VkGraphicsPipelineCreateInfo& info = out.info;
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.layout = program.m_PipelineLayout;
    info.renderPass = renderPasses.GetRenderPass(key.renderPass);
    info.subpass = 0;
    info.basePipelineIndex = -1;
    if (info.renderPass == VK_NULL_HANDLE)
        return false;

    const bool keepFragment = key.renderPass.GetColorCount() > 0 || GetVulkanCaps().keepFragmentStage ||
                              (program.GetFlags() & 3) != 0;
    for (int stage = 0; stage < kVulkanStageCount; ++stage)
        if (program.HasStage(stage) && (stage != kVulkanStageFragment || keepFragment))
            out.stages[info.stageCount++] = program.GetStageCreateInfo(stage);
    info.pStages = out.stages;

    bool valid = true;
    FillVertexInputState(out, key, valid);
    info.pVertexInputState = &out.vertexInput;

    const bool tessellated = program.HasStage(kVulkanStageHull) || program.HasStage(kVulkanStageDomain);
    const PrimitiveTopology topology =
        FromTable(kTopologies, static_cast<unsigned>(key.primitiveType), kTopologies[0]);
    out.inputAssembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    out.inputAssembly.topology = tessellated ? VK_PRIMITIVE_TOPOLOGY_PATCH_LIST : topology.topology;
    info.pInputAssemblyState = &out.inputAssembly;
    if (tessellated)
    {
        out.tessellation.sType = VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO;
        out.tessellation.patchControlPoints = topology.patchControlPoints != 0 ? topology.patchControlPoints : 3;
        info.pTessellationState = &out.tessellation;
    }
    out.viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    out.viewport.viewportCount = 1;
    out.viewport.scissorCount = 1;
    info.pViewportState = &out.viewport;
    FillRasterizationState(out.rasterization, key);
    info.pRasterizationState = &out.rasterization;
    FillMultisampleState(out.multisample, key.renderPass, key.blendState);
    info.pMultisampleState = &out.multisample;
    FillDepthStencilState(out.depthStencil, key.depthState, key.stencilState);
    info.pDepthStencilState = &out.depthStencil;
    FillColorBlendState(out, key.renderPass, key.blendState);
    info.pColorBlendState = &out.colorBlend;
    out.dynamicStates[0] = VK_DYNAMIC_STATE_VIEWPORT;
    out.dynamicStates[1] = VK_DYNAMIC_STATE_SCISSOR;
    out.dynamicStates[2] = VK_DYNAMIC_STATE_STENCIL_REFERENCE;
    out.dynamicState.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    out.dynamicState.dynamicStateCount = 3;
    out.dynamicState.pDynamicStates = out.dynamicStates;
    info.pDynamicState = &out.dynamicState;
    return valid;
}

VkPipeline CreateGraphicsPipeline(const GraphicsPipelineKey& key, void* renderPasses)
{
    if (key.program == nullptr)
        return VK_NULL_HANDLE;
    key.program->SetSpecializationValues(key.variant);
    VKPipelineDescription description;
    if (!FillPipelineDescription(description, key, *static_cast<VKRenderPassCache*>(renderPasses)))
        return VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    const VkResult result = g_VulkanAPI.vkCreateGraphicsPipelines(GetPipelineDevice(), GetPipelineCache(), 1,
                                                                  &description.info, nullptr, &pipeline);
    if (result != VK_SUCCESS)
    {
        LogPrintf("Vulkan: could not create a pipeline object [%d]\n", static_cast<int>(result));
        return VK_NULL_HANDLE;
    }
    return pipeline;
}
