#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/ConstantBufferSet.h"
#include "Runtime/GfxDevice/vulkan/DescriptorBindingState.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanProgramTest.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/ShaderExpression/ExpressionValue.h"
#include "Shaders/DrawOffset.h"
#include "Shaders/DrawTint.h"
#include "Shaders/HighSetTexture.h"
#include "Shaders/PassPatch.h"
#include "Shaders/PlainColour.h"

namespace
{
std::vector<std::uint8_t> VertexAndFragment(const VulkanStageCode& fragment)
{
    return MakeVulkanProgramData({StageCode(kDrawOffsetSpirv), fragment, {}, {}, {}});
}

int g_ModulesDestroyed = 0;
PFN_vkDestroyShaderModule g_RealDestroyShaderModule = nullptr;
VKAPI_ATTR void VKAPI_CALL CountingDestroyShaderModule(VkDevice device, VkShaderModule module,
                                                       const VkAllocationCallbacks* allocator)
{
    ++g_ModulesDestroyed;
    g_RealDestroyShaderModule(device, module, allocator);
}
} // namespace

class GpuProgramsVKTest : public VulkanProgramTest
{
};

TEST_F(GpuProgramsVKTest, ABindingOnlyInSetTwoGetsEmptyLayoutsBelowIt)
{
    GpuProgramParameters* parameters = MOXEL_NEW(GpuProgramParameters, kMemGfxDevice);
    parameters->AddTextureParam("_Albedo", Code(2, 0, kFragmentUse), -1, kTexDim2D, nullptr);
    GpuProgramVK* program = MakeProgram(VertexAndFragment(StageCode(kHighSetTextureSpirv)), parameters, 0);
    ASSERT_TRUE(program->IsSupported());
    EXPECT_EQ(program->m_SetCount, 3u);
    for (int set = 0; set < 3; ++set)
        EXPECT_NE(program->m_SetLayouts[set], VK_NULL_HANDLE) << set;
    EXPECT_EQ(program->m_SetLayouts[3], VK_NULL_HANDLE);
    EXPECT_EQ(program->m_BindingTypes[0][0], -1);
    EXPECT_EQ(program->m_BindingTypes[1][0], -1);
    EXPECT_EQ(program->m_BindingTypes[2][0], VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER);
    EXPECT_EQ(program->m_BindingTypes[2][1], -1);
    EXPECT_EQ(program->m_TypeCounts[2].counts[VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER], 1u);
    EXPECT_NE(program->m_PipelineLayout, VK_NULL_HANDLE);
    EXPECT_TRUE(program->HasStage(kVulkanStageVertex));
    EXPECT_TRUE(program->HasStage(kVulkanStageFragment));
    EXPECT_FALSE(program->HasStage(kVulkanStageHull));
    EXPECT_EQ(program->GetInputMask(), 1u);
    MOXEL_DELETE(program, kMemGfxDevice);
}

TEST_F(GpuProgramsVKTest, NoBindingsGiveAPipelineLayoutWithoutSets)
{
    GpuProgram* program = MakeProgram(
        MakeVulkanProgramData({StageCode(kDrawOffsetSpirv), StageCode(kPlainColourSpirv), {}, {}, {}}), nullptr);
    // The vertex stage's block is not among the (absent) parameters, so no set is declared.
    GpuProgramVK* vulkan = static_cast<GpuProgramVK*>(program);
    ASSERT_TRUE(vulkan->IsSupported());
    EXPECT_EQ(vulkan->m_SetCount, 0u);
    EXPECT_NE(vulkan->m_PipelineLayout, VK_NULL_HANDLE);
    EXPECT_NE(m_Output.parameters, nullptr);
    MOXEL_DELETE(vulkan, kMemGfxDevice);
}

TEST_F(GpuProgramsVKTest, ThePushConstantBlockMakesNoBinding)
{
    GpuProgramParameters* parameters = MOXEL_NEW(GpuProgramParameters, kMemGfxDevice);
    parameters->AddConstantBuffer("PerDraw", 48, Code(0, 0, kVertexUse), kConstantBufferOrdinary);
    parameters->AddConstantBuffer("Tint", 16, Code(0, 1, kFragmentUse), kConstantBufferOrdinary);
    GpuProgramVK* program = MakeProgram(VertexAndFragment(StageCode(kDrawTintSpirv)), parameters, 0);
    ASSERT_TRUE(program->IsSupported());
    EXPECT_EQ(program->GetPushConstantBuffer(), 1);
    EXPECT_EQ(program->GetPushConstantCode(), Code(0, 1, kFragmentUse));
    EXPECT_EQ(program->m_SetCount, 1u);
    EXPECT_EQ(program->m_BindingTypes[0][0], VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC);
    EXPECT_EQ(program->m_BindingTypes[0][1], -1);
    EXPECT_EQ(program->m_HighestBinding[0], 0);
    const std::uint64_t alignment = GetVulkanCaps().properties.limits.minUniformBufferOffsetAlignment;
    EXPECT_EQ(program->GetConstantBufferSpace(), ((48 + alignment - 1) / alignment + (16 + alignment - 1) / alignment) * alignment);
    MOXEL_DELETE(program, kMemGfxDevice);
}

TEST_F(GpuProgramsVKTest, ExpressionNamesDecodeWithTheirEscapes)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    // "Pz4/" is base64 of "?>?", "YT0rMQ==" of "a=+1", "WA==" of "X".
    const Case cases[] = {
        {"Pz4XB", "?>?"},
        {"YT0rMQXCXC", "a=+1"},
        {"WAXCXC", "X"},
        {"XXYT0rMQ", "\x5D\x84\xF4\xAC\xC4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeExpressionParameterName(c.name), core::string(c.text)) << c.name;
    EXPECT_EQ(DecodeExpressionParameterName(ExpressionName("_Fade > 0.5 && _Mode == 2").c_str()),
              core::string("_Fade > 0.5 && _Mode == 2"));
}

TEST_F(GpuProgramsVKTest, ExpressionsSetTheirStagesAndFindTheirConstants)
{
    GpuProgramParameters* parameters = MOXEL_NEW(GpuProgramParameters, kMemGfxDevice);
    const int block = parameters->AddConstantBuffer("PerDraw", 48, Code(0, 0, kVertexUse), kConstantBufferOrdinary);
    parameters->AddValueParam("_Fade", 32, 0, kShaderParamFloat, 1, block, nullptr);
    NameID("_Fade");
    const std::string both = ExpressionName("_Fade > 0.5");
    const std::string fragmentOnly = ExpressionName("_Missing != 0");
    NameID(both.c_str());
    NameID(fragmentOnly.c_str());
    parameters->AddValueParam(fragmentOnly.c_str(), Code(0, 1, kFragmentUse), 0, kShaderParamFloat, 1, -1, nullptr);
    parameters->AddValueParam(both.c_str(), Code(0, 0, kVertexUse | kFragmentUse), 0, kShaderParamFloat, 1, -1,
                              nullptr);
    GpuProgramVK* program = MakeProgram(
        MakeVulkanProgramData({StageCode(kDrawOffsetSpirv), StageCode(kPlainColourSpirv), {}, {}, {}}), parameters, 0);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_EQ(program->GetExpressions().size(), 2u);
    EXPECT_NE(program->GetExpressions()[0], nullptr);
    EXPECT_NE(program->GetExpressions()[1], nullptr);
    EXPECT_EQ(program->GetSpecializationMask(kVulkanStageVertex), 1u);
    EXPECT_EQ(program->GetSpecializationMask(kVulkanStageFragment), 3u);
    const VkSpecializationInfo* fragment = program->GetStageCreateInfo(kVulkanStageFragment).pSpecializationInfo;
    ASSERT_NE(fragment, nullptr);
    ASSERT_EQ(fragment->mapEntryCount, 2u);
    EXPECT_EQ(fragment->pMapEntries[1].constantID, 1u);
    EXPECT_EQ(fragment->pMapEntries[1].offset, 4u);
    EXPECT_EQ(fragment->dataSize, 8u);
    ASSERT_EQ(program->GetVariableBindings().size(), 2u);
    for (const ExpressionVariableBinding& variable : program->GetVariableBindings())
    {
        if (variable.nameID == NameID("_Fade"))
        {
            EXPECT_EQ(variable.constantBuffer, 0);
            EXPECT_EQ(variable.offset, 32);
            EXPECT_EQ(variable.componentCount, 1);
            EXPECT_EQ(variable.valueType, kBaseTypeFloat);
        }
        else
        {
            EXPECT_EQ(variable.constantBuffer, -1);
        }
    }
    program->SetSpecializationValues(2);
    EXPECT_EQ(static_cast<const std::uint32_t*>(fragment->pData)[0], 0u);
    EXPECT_EQ(static_cast<const std::uint32_t*>(fragment->pData)[1], 1u);
    MOXEL_DELETE(program, kMemGfxDevice);
}

TEST_F(GpuProgramsVKTest, AHullStageWithoutTessellationDestroysTheModulesMadeBeforeIt)
{
    VkPhysicalDeviceFeatures& features = GetVulkanContext().enabledFeatures;
    const VkBool32 tessellation = features.tessellationShader;
    features.tessellationShader = VK_FALSE;
    g_ModulesDestroyed = 0;
    ScopedEntryPoint<PFN_vkDestroyShaderModule> destroy(g_VulkanAPI.vkDestroyShaderModule,
                                                        &CountingDestroyShaderModule);
    g_RealDestroyShaderModule = destroy.Original();
    GpuProgram* program = MakeProgram(MakeVulkanProgramData({StageCode(kDrawOffsetSpirv), StageCode(kPlainColourSpirv),
                                                             StageCode(kPassPatchSpirv), {}, {}}),
                                      nullptr, 0);
    features.tessellationShader = tessellation;
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ(g_ModulesDestroyed, 2);
    MOXEL_DELETE(program, kMemGfxDevice);
    EXPECT_EQ(g_ModulesDestroyed, 2);
}

TEST_F(GpuProgramsVKTest, DataAndParametersOutOfRangeGiveTheUnsupportedProgram)
{
    const std::vector<std::uint8_t> good = VertexAndFragment(StageCode(kHighSetTextureSpirv));
    std::vector<std::uint8_t> pastTheEnd = good;
    const std::uint32_t hugeOffset = static_cast<std::uint32_t>(good.size()) - 4;
    std::memcpy(pastTheEnd.data() + 12, &hugeOffset, 4);
    std::vector<std::uint8_t> damagedCode = good;
    damagedCode[good.size() - 3] ^= 0xFF;
    damagedCode.resize(good.size() - 1);
    using AddParameters = void (*)(GpuProgramParameters&);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> data;
        AddParameters add;
        bool supported;
    };
    const Case cases[] = {
        {"the texture in set 2", good, [](GpuProgramParameters& p) { p.AddTextureParam("a", Code(2, 0, kFragmentUse), -1, kTexDim2D, nullptr); }, true},
        {"slot 16", good, [](GpuProgramParameters& p) { p.AddTextureParam("a", Code(2, 16, kFragmentUse), -1, kTexDim2D, nullptr); }, false},
        {"set 4", good, [](GpuProgramParameters& p) { p.AddTextureParam("a", Code(4, 0, kFragmentUse), -1, kTexDim2D, nullptr); }, false},
        {"two at one binding", good, [](GpuProgramParameters& p) {
             p.AddTextureParam("a", Code(2, 0, kFragmentUse), -1, kTexDim2D, nullptr);
             p.AddBufferParam("b", Code(2, 0, kFragmentUse), nullptr, -1, 0);
         }, false},
        {"expression position past the count", good, [](GpuProgramParameters& p) {
             p.AddTextureParam("a", Code(2, 0, kFragmentUse), -1, kTexDim2D, nullptr);
             p.AddValueParam("Pz4XB", Code(0, 1, kFragmentUse), 0, kShaderParamFloat, 1, -1, nullptr);
         }, false},
        {"random-write index 8", good, [](GpuProgramParameters& p) { p.AddUAVParam("u", Code(1, 0, kFragmentUse), 8, nullptr); }, false},
        {"stage code past the data", pastTheEnd, [](GpuProgramParameters&) {}, false},
        {"damaged stage code", damagedCode, [](GpuProgramParameters&) {}, false},
        {"43 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 43), [](GpuProgramParameters&) {}, false},
        {"44 bytes, no stage", std::vector<std::uint8_t>(44, 0), [](GpuProgramParameters&) {}, true},
        // The fragment slot of a shader whose program data, in the vertex slot, holds every stage.
        {"no bytes", {}, [](GpuProgramParameters&) {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GpuProgramParameters* parameters = MOXEL_NEW(GpuProgramParameters, kMemGfxDevice);
        c.add(*parameters);
        GpuProgram* program = MakeProgram(c.data, parameters, 0);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->IsSupported(), c.supported);
        EXPECT_EQ(m_Output.parameters, parameters);
        MOXEL_DELETE(program, kMemGfxDevice);
    }
}

TEST_F(GpuProgramsVKTest, ConstantBuffersMoveOnlyWhenRecordedBytesWouldChangeAndFeedTheExpressions)
{
    GpuProgramParameters* parameters = MOXEL_NEW(GpuProgramParameters, kMemGfxDevice);
    const int block = parameters->AddConstantBuffer("PerDraw", 48, Code(0, 0, kVertexUse), kConstantBufferOrdinary);
    parameters->AddValueParam("_Fade", 32, 0, kShaderParamFloat, 1, block, nullptr);
    NameID("_Fade");
    const std::string fade = ExpressionName("_Fade > 0.5");
    NameID(fade.c_str());
    parameters->AddValueParam(fade.c_str(), Code(0, 0, kFragmentUse), 0, kShaderParamFloat, 1, -1, nullptr);
    GpuProgramVK* program = MakeProgram(
        MakeVulkanProgramData({StageCode(kDrawOffsetSpirv), StageCode(kPlainColourSpirv), {}, {}, {}}), parameters, 0);
    ASSERT_TRUE(program->IsSupported());

    const std::uint64_t alignment = GetVulkanCaps().properties.limits.minUniformBufferOffsetAlignment;
    VKRingBuffer ring(Allocator(), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, 1 << 16, false,
                      static_cast<std::uint32_t>(alignment), kVKRingConstants, nullptr);
    ConstantBufferSet buffers(ring, alignment);
    ASSERT_TRUE(buffers.Setup(nullptr, m_Frame, *m_Output.parameters, program->GetConstantBufferSpace()));
    ASSERT_EQ(buffers.GetCount(), 1u);
    const float high = 0.75f;
    const float low = 0.25f;
    ASSERT_TRUE(buffers.Write(nullptr, m_Frame, 0, &high, 4, 32, false));
    std::uint64_t mask = 0;
    program->EvaluateExpressions(buffers, mask);
    EXPECT_EQ(mask, 1u);

    DescriptorBindingState bindings(VK_PIPELINE_BIND_POINT_GRAPHICS);
    buffers.BindAll(bindings);
    const VkDeviceSize boundOffset = buffers.GetEntry(0).offset;
    // The same bytes again: the recorded block serves on.
    ASSERT_TRUE(buffers.Write(nullptr, m_Frame, 0, &high, 4, 32, false));
    EXPECT_EQ(buffers.GetEntry(0).offset, boundOffset);
    // New bytes, or a forced write: a fresh block holding the old contents.
    ASSERT_TRUE(buffers.Write(nullptr, m_Frame, 0, &low, 4, 32, false));
    EXPECT_NE(buffers.GetEntry(0).offset, boundOffset);
    float old = 0.0f;
    buffers.BindAll(bindings);
    std::memcpy(&old, buffers.GetEntry(0).data + 32, 4);
    EXPECT_EQ(old, low);
    const VkDeviceSize movedOffset = buffers.GetEntry(0).offset;
    ASSERT_TRUE(buffers.Write(nullptr, m_Frame, 0, &low, 4, 32, true));
    EXPECT_NE(buffers.GetEntry(0).offset, movedOffset);
    program->EvaluateExpressions(buffers, mask);
    EXPECT_EQ(mask, 0u);
    // Out of the buffer: refused.
    EXPECT_FALSE(buffers.Write(nullptr, m_Frame, 0, &low, 4, 46, false));
    EXPECT_FALSE(buffers.Write(nullptr, m_Frame, 1, &low, 4, 0, false));

    // Without expressions the mask is left alone.
    GpuProgramVK* plain = MakeProgram(
        MakeVulkanProgramData({StageCode(kDrawOffsetSpirv), StageCode(kPlainColourSpirv), {}, {}, {}}), nullptr, 0);
    mask = 0xABC;
    plain->EvaluateExpressions(buffers, mask);
    EXPECT_EQ(mask, 0xABCu);
    MOXEL_DELETE(plain, kMemGfxDevice);
    MOXEL_DELETE(program, kMemGfxDevice);
}
