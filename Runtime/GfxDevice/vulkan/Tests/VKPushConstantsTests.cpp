// The push-constant rewrite on SPIR-V that glslang compiled from the GLSL in Shaders/ at build
// time: which block is converted and the value and size reported, checked against spirv-dis's
// reading of the result; every rewritten module must pass spirv-val and become a shader module on
// lavapipe under the validation layer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKPushConstants.h"
#include "Shaders/BlockSizes.h"
#include "Shaders/FloatArray.h"
#include "Shaders/LargeThenSmallBlock.h"
#include "Shaders/NoUniformBlock.h"
#include "Shaders/OneSmallBlock.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
template <std::size_t N>
dynamic_array<std::uint32_t> Module(const std::uint32_t (&words)[N])
{
    dynamic_array<std::uint32_t> module(kMemTempAlloc);
    module.assign(words, words + N);
    return module;
}

std::vector<std::uint32_t> Words(const dynamic_array<std::uint32_t>& module)
{
    return std::vector<std::uint32_t>(module.begin(), module.end());
}

class PushConstantTest : public VulkanDeviceTest
{
protected:
    std::string WriteModule(const dynamic_array<std::uint32_t>& module)
    {
        const std::string path = m_Scratch.Path() + "/module" + std::to_string(m_Written++) + ".spv";
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(module.data()), module.size() * 4);
        return path;
    }

    // spirv-val's verdict for Vulkan 1.0, with its messages on failure.
    testing::AssertionResult PassesSpirvVal(const dynamic_array<std::uint32_t>& module)
    {
        const std::string command = std::string(MOXEL_TEST_SPIRV_VAL) + " --target-env vulkan1.0 " +
                                    WriteModule(module) + " 2>&1";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return testing::AssertionFailure() << "spirv-val could not be run";
        char line[512];
        while (std::fgets(line, sizeof(line), pipe) != nullptr)
            output += line;
        if (pclose(pipe) != 0)
            return testing::AssertionFailure() << output;
        return testing::AssertionSuccess();
    }

    // The module as spirv-dis prints it.
    std::string Disassemble(const dynamic_array<std::uint32_t>& module)
    {
        const std::string tool = std::string(MOXEL_TEST_SPIRV_VAL);
        const std::string dis = tool.substr(0, tool.rfind("spirv-val")) + "spirv-dis";
        FILE* pipe = popen((dis + " " + WriteModule(module) + " 2>&1").c_str(), "r");
        std::string output;
        char line[512];
        while (pipe != nullptr && std::fgets(line, sizeof(line), pipe) != nullptr)
            output += line;
        if (pipe != nullptr)
            pclose(pipe);
        return output;
    }

    bool MakesShaderModule(const dynamic_array<std::uint32_t>& module)
    {
        VkShaderModuleCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
        info.codeSize = module.size() * 4;
        info.pCode = module.data();
        VkShaderModule shader = VK_NULL_HANDLE;
        const bool made = g_VulkanAPI.vkCreateShaderModule(m_Device, &info, nullptr, &shader) == VK_SUCCESS;
        g_VulkanAPI.vkDestroyShaderModule(m_Device, shader, nullptr);
        return made;
    }

    ScratchFolder m_Scratch;
    int m_Written = 0;
};

int CountLines(const std::string& text, const std::string& a, const std::string& b)
{
    int count = 0;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(a) != std::string::npos && line.find(b) != std::string::npos)
            ++count;
        start = end + 1;
    }
    return count;
}
} // namespace

TEST_F(PushConstantTest, AFittingBlockBecomesPushConstants)
{
    dynamic_array<std::uint32_t> module = Module(kOneSmallBlockSpirv);
    const std::uint32_t bound = module[3];
    std::uint32_t size = 99;
    EXPECT_EQ(ConvertUniformBlockToPushConstants(module, 128, &size), 0x38000000 | (0 << 16) | 1);
    EXPECT_EQ(size, 64u) << "three vectors and a three-component one counted as four";
    EXPECT_EQ(module.size(), std::size(kOneSmallBlockSpirv) - 8 + 12)
        << "two decorations out, three pointer types in";
    EXPECT_EQ(module[3], bound + 3) << "new pointer types for the vec4 members, the float and the vec3";
    EXPECT_TRUE(PassesSpirvVal(module));
    EXPECT_TRUE(MakesShaderModule(module));
    const std::string text = Disassemble(module);
    EXPECT_EQ(CountLines(text, "OpVariable", "PushConstant"), 1) << text;
    EXPECT_EQ(CountLines(text, "OpVariable", "Uniform"), 0) << text;
    EXPECT_EQ(CountLines(text, "OpDecorate %u ", "Binding"), 0) << text;
    EXPECT_EQ(CountLines(text, "OpDecorate %u ", "DescriptorSet"), 0) << text;
    EXPECT_EQ(CountLines(text, "OpAccessChain %_ptr_Uniform", ""), 0) << "every chain retyped\n" << text;
}

TEST_F(PushConstantTest, ABlockTooLargeIsSkippedForALaterOne)
{
    dynamic_array<std::uint32_t> module = Module(kLargeThenSmallBlockSpirv);
    const std::uint32_t bound = module[3];
    std::uint32_t size = 0;
    EXPECT_EQ(ConvertUniformBlockToPushConstants(module, 128, &size), 0x38000000 | (2 << 16) | 3);
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(module[3], bound + 1) << "the two chains into the small block share one new pointer type";
    EXPECT_TRUE(PassesSpirvVal(module));
    EXPECT_TRUE(MakesShaderModule(module));
    const std::string text = Disassemble(module);
    EXPECT_EQ(CountLines(text, "OpVariable", "PushConstant"), 1) << text;
    EXPECT_EQ(CountLines(text, "OpVariable", "Uniform"), 1) << "the large block stays a uniform buffer\n" << text;
    EXPECT_EQ(CountLines(text, "OpDecorate %large ", "Binding 0"), 1) << text;

    // With room for both, the first is the one converted.
    dynamic_array<std::uint32_t> roomy = Module(kLargeThenSmallBlockSpirv);
    EXPECT_EQ(ConvertUniformBlockToPushConstants(roomy, 256, &size), 0x38000000 | (1 << 16) | 0);
    EXPECT_EQ(size, 144u);
    EXPECT_TRUE(PassesSpirvVal(roomy));
}

TEST_F(PushConstantTest, SizesFollowTheLayoutRules)
{
    const struct
    {
        const char* name;
        std::vector<std::uint32_t> spirv;
        std::uint32_t size;
    } cases[] = {
        {"vec4 then vec3", std::vector<std::uint32_t>(std::begin(kBlockSizesSpirv), std::end(kBlockSizesSpirv)), 32},
        {"four floats", std::vector<std::uint32_t>(std::begin(kFloatArraySpirv), std::end(kFloatArraySpirv)), 64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<std::uint32_t> tight(kMemTempAlloc);
        tight.assign(c.spirv.data(), c.spirv.data() + c.spirv.size());
        std::uint32_t size = 0;
        EXPECT_EQ(ConvertUniformBlockToPushConstants(tight, c.size, &size), 0x38000000);
        EXPECT_EQ(size, c.size);
        EXPECT_TRUE(PassesSpirvVal(tight));

        dynamic_array<std::uint32_t> cramped(kMemTempAlloc);
        cramped.assign(c.spirv.data(), c.spirv.data() + c.spirv.size());
        EXPECT_EQ(ConvertUniformBlockToPushConstants(cramped, c.size - 16, &size), -1);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(Words(cramped), c.spirv) << "unchanged";
    }
}

TEST_F(PushConstantTest, ModulesItCannotConvertComeBackUnchanged)
{
    const std::vector<std::uint32_t> plain(std::begin(kNoUniformBlockSpirv), std::end(kNoUniformBlockSpirv));
    dynamic_array<std::uint32_t> module = Module(kNoUniformBlockSpirv);
    std::uint32_t size = 7;
    EXPECT_EQ(ConvertUniformBlockToPushConstants(module, 128, &size), -1) << "the function comes first";
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Words(module), plain);

    // Cut inside the first instruction, cut inside one of the function's, a word count of 0, a
    // header alone.
    const std::vector<std::uint32_t> small(std::begin(kOneSmallBlockSpirv), std::end(kOneSmallBlockSpirv));
    std::size_t insideFunction = 5;
    while (insideFunction < small.size() && ((small[insideFunction] & 0xFFFFu) != 54))
        insideFunction += small[insideFunction] >> 16;
    ASSERT_LT(insideFunction, small.size());
    insideFunction += (small[insideFunction] >> 16) + 1; // past OpFunction, inside the instruction after it
    std::vector<std::vector<std::uint32_t>> broken = {
        std::vector<std::uint32_t>(small.begin(), small.begin() + 6),
        std::vector<std::uint32_t>(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(insideFunction)),
        small,
        std::vector<std::uint32_t>(small.begin(), small.begin() + 5),
    };
    broken[2][5] &= 0xFFFFu;
    for (const std::vector<std::uint32_t>& words : broken)
    {
        dynamic_array<std::uint32_t> bad(kMemTempAlloc);
        bad.assign(words.data(), words.data() + words.size());
        EXPECT_EQ(ConvertUniformBlockToPushConstants(bad, 128, nullptr), -1);
        EXPECT_EQ(Words(bad), words);
    }

    // A module that already has push constants keeps its uniform block.
    dynamic_array<std::uint32_t> converted = Module(kLargeThenSmallBlockSpirv);
    ASSERT_GE(ConvertUniformBlockToPushConstants(converted, 128, nullptr), 0);
    const std::vector<std::uint32_t> once = Words(converted);
    EXPECT_EQ(ConvertUniformBlockToPushConstants(converted, 256, nullptr), -1);
    EXPECT_EQ(Words(converted), once);
}
