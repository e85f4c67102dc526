#pragma once
// Test helper: Vulkan program data as the shader compiler delivers it, from glslang's SPIR-V: a
// flags word, an (offset, size) pair per stage (vertex, fragment, hull, domain, geometry), then
// each present stage's SPIR-V in our SMOL-V encoding. Also the binding codes the parameters carry.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/SmolV/SmolV.h"
#include "Runtime/GfxDevice/vulkan/BindingCode.h"
#include "Runtime/Utilities/Base64.h"

struct VulkanStageCode
{
    const std::uint32_t* words = nullptr;
    std::size_t wordCount = 0;
};

template <std::size_t N>
VulkanStageCode StageCode(const std::uint32_t (&words)[N])
{
    return {words, N};
}

inline std::vector<std::uint8_t> MakeVulkanProgramData(const VulkanStageCode (&stages)[5], std::uint32_t flags = 0)
{
    std::vector<std::uint8_t> data(44, 0);
    std::memcpy(data.data(), &flags, 4);
    for (int stage = 0; stage < 5; ++stage)
    {
        if (stages[stage].words == nullptr)
            continue;
        const std::size_t size = stages[stage].wordCount * 4;
        std::vector<std::uint8_t> encoded(smolv::GetEncodedBufferSizeBound(size));
        encoded.resize(smolv::Encode(stages[stage].words, size, encoded.data(), encoded.size()));
        EXPECT_FALSE(encoded.empty());
        const std::uint32_t offset = static_cast<std::uint32_t>(data.size());
        const std::uint32_t length = static_cast<std::uint32_t>(encoded.size());
        std::memcpy(data.data() + 4 + 8 * stage, &offset, 4);
        std::memcpy(data.data() + 8 + 8 * stage, &length, 4);
        data.insert(data.end(), encoded.begin(), encoded.end());
    }
    return data;
}

enum TestShaderStageBits : std::uint32_t
{
    kVertexUse = 1u << 26,
    kFragmentUse = 1u << 27,
    kHullUse = 1u << 28,
};

constexpr std::int32_t Code(std::uint32_t set, std::uint32_t slot, std::uint32_t stages)
{
    return static_cast<std::int32_t>((set << 16) | slot | stages);
}

// The identifier-safe parameter name of an expression, as the shader compiler writes it.
inline std::string ExpressionName(const char* text)
{
    core::string base64;
    Base64Encode(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text), base64, 0, "");
    std::string name;
    for (char c : base64)
        name += c == '+' ? "XA" : c == '/' ? "XB" : c == '=' ? "XC" : c == 'X' ? "XX" : std::string(1, c);
    return name;
}
