#pragma once
// BindingCode: the 32-bit description, made by the shader's binding data, of where a resource
// goes: bits 0-15 the binding number inside its set, bits 16-22 the set index, bits 23-24 the
// texel-buffer view kind, bit 25 storage (read-write) access, bits 26-30 the stages that use it
// (26 vertex, 27 fragment, 28 hull, 29 domain, 30 geometry; none: compute).

#include <cstdint>

#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

using BindingCode = std::uint32_t;

constexpr std::uint32_t kBindingCodeStorageBit = 1u << 25;
constexpr int kBindingCodeStageShift = 26;
constexpr std::uint32_t kBindingCodeStageMask = 0x1Fu << kBindingCodeStageShift;

inline std::uint32_t GetBindingSlot(BindingCode code)
{
    return code & 0xFFFF;
}
inline std::uint32_t GetBindingSet(BindingCode code)
{
    return (code >> 16) & 0x7F;
}
inline std::uint32_t GetBindingViewKind(BindingCode code)
{
    return (code >> 23) & 3;
}
inline bool IsStorageBinding(BindingCode code)
{
    return (code & kBindingCodeStorageBit) != 0;
}

// The shader stages of the code (compute when it names none).
VkShaderStageFlags GetBindingShaderStages(BindingCode code);
// The pipeline stages that read the resource, for barriers (compute when the code names none).
VkPipelineStageFlags GetBindingPipelineStages(BindingCode code);
