#include "Runtime/GfxDevice/vulkan/BindingCode.h"

namespace
{
template <class Flags, std::size_t Count>
Flags MapStageBits(BindingCode code, const Flags (&table)[Count], Flags none)
{
    const std::uint32_t stages = (code & kBindingCodeStageMask) >> kBindingCodeStageShift;
    if (stages == 0)
        return none;
    Flags flags = 0;
    for (std::size_t bit = 0; bit < Count; ++bit)
        if ((stages & (1u << bit)) != 0)
            flags |= table[bit];
    return flags;
}
} // namespace

VkShaderStageFlags GetBindingShaderStages(BindingCode code)
{
    static const VkShaderStageFlags kStages[] = {VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_FRAGMENT_BIT,
                                                 VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT,
                                                 VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT,
                                                 VK_SHADER_STAGE_GEOMETRY_BIT};
    return MapStageBits<VkShaderStageFlags>(code, kStages, VK_SHADER_STAGE_COMPUTE_BIT);
}

VkPipelineStageFlags GetBindingPipelineStages(BindingCode code)
{
    static const VkPipelineStageFlags kStages[] = {
        VK_PIPELINE_STAGE_VERTEX_SHADER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
        VK_PIPELINE_STAGE_TESSELLATION_CONTROL_SHADER_BIT, VK_PIPELINE_STAGE_TESSELLATION_EVALUATION_SHADER_BIT,
        VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT};
    return MapStageBits<VkPipelineStageFlags>(code, kStages, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
}
