#pragma once
// The Vulkan form of a compute kernel: its SPIR-V code and shader module, and the layouts and
// pipeline made at the first dispatch from what that dispatch bound in the compute binding state
// (the kernel carries no reflection of its own). Later dispatches must bind the same descriptor
// types at the same places: one that does not gets no pipeline (reported once) instead of a
// pipeline whose layout does not fit. Created, dispatched and destroyed on the device's thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/VKProgramResources.h"

class DescriptorBindingState;

class ComputeProgramVK : public VKProgramResources
{
public:
    ComputeProgramVK(VkDevice device, const void* code, std::size_t size);
    ~ComputeProgramVK() override;

    bool CreateShaderModule();
    // The pipeline for the dispatch's bindings, made at the first call; null when it cannot be made
    // or the bindings do not fit the layouts of the first dispatch.
    VkPipeline GetPipeline(const DescriptorBindingState& bindings);

    const DescriptorTypeCounts& GetTypeCounts(int setIndex) const { return m_TypeCounts[setIndex]; }
    const std::int32_t* GetBindingTypes(int setIndex) const { return m_BindingTypes[setIndex]; }
    // Hands the layouts to the compute binding state, before it is flushed.
    void SetLayouts(DescriptorBindingState& bindings) const;

private:
    bool CreateLayouts(const DescriptorBindingState& bindings);
    bool BindingsFitLayouts(const DescriptorBindingState& bindings) const;

    dynamic_array<std::uint8_t> m_Code = dynamic_array<std::uint8_t>(kMemGfxDevice);
    VkShaderModule m_Module = VK_NULL_HANDLE;
    VkPipeline m_Pipeline = VK_NULL_HANDLE;
    bool m_LayoutsMade = false;
    bool m_ReportedMismatch = false;
};
