#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/vulkan/ComputeProgramVK.h"
#include "Runtime/GfxDevice/vulkan/DescriptorBindingState.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanFrameTest.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Shaders/FillIndices.h"

class ComputeProgramVKTest : public VulkanFrameTest
{
protected:
    VKBufferResource* MakeStorage(std::uint64_t size)
    {
        VKBufferResource* buffer = Allocator().CreateBuffer(size, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                                            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                                VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        EXPECT_NE(buffer, nullptr);
        if (buffer != nullptr)
            std::memset(buffer->GetMapped(), 0, size);
        return buffer;
    }
};

TEST_F(ComputeProgramVKTest, TheFirstDispatchMakesTheLayoutsAndTheKernelRuns)
{
    ComputeProgramVK program(m_Device, kFillIndicesSpirv, sizeof(kFillIndicesSpirv));
    ASSERT_TRUE(program.CreateShaderModule());
    VKBufferResource* values = MakeStorage(64 * 4);
    VKBufferResource* factor = MakeStorage(4);
    ASSERT_NE(values, nullptr);
    ASSERT_NE(factor, nullptr);
    const std::uint32_t three = 3;
    std::memcpy(factor->GetMapped(), &three, 4);

    DescriptorBindingState bindings(VK_PIPELINE_BIND_POINT_COMPUTE);
    bindings.BindStorageBuffer(0, {values->GetBuffer(), 0, 64 * 4});
    bindings.BindStorageBuffer((2u << 16) | 3, {factor->GetBuffer(), 0, 4});
    const VkPipeline pipeline = program.GetPipeline(bindings);
    ASSERT_NE(pipeline, VK_NULL_HANDLE);
    // Sets 0 and 2 make three set layouts, set 1 an empty one; set 2 holds binding 3 only.
    EXPECT_EQ(program.m_SetCount, 3u);
    EXPECT_NE(program.m_SetLayouts[1], VK_NULL_HANDLE);
    EXPECT_EQ(program.GetBindingTypes(0)[0], VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    EXPECT_EQ(program.GetBindingTypes(2)[3], VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    EXPECT_EQ(program.GetBindingTypes(2)[0], -1);
    EXPECT_EQ(program.GetTypeCounts(2).counts[VK_DESCRIPTOR_TYPE_STORAGE_BUFFER], 1u);
    EXPECT_EQ(program.GetPipeline(bindings), pipeline);

    BeginFrame();
    program.SetLayouts(bindings);
    g_VulkanAPI.vkCmdBindPipeline(m_Recorder->GetCommandBuffer(), VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    ASSERT_TRUE(bindings.Flush(*m_Recorder, program));
    g_VulkanAPI.vkCmdDispatch(m_Recorder->GetCommandBuffer(), 4, 1, 1);
    FinishRendering();
    const std::uint32_t* results = static_cast<const std::uint32_t*>(values->GetMapped());
    for (std::uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(results[i], 3 * i) << i;

    // Another descriptor type at a bound place does not fit the layouts made.
    DescriptorBindingState other(VK_PIPELINE_BIND_POINT_COMPUTE);
    other.BindUniformBuffer(0, {values->GetBuffer(), 0, 64}, nullptr);
    LogCapture log;
    EXPECT_EQ(program.GetPipeline(other), VK_NULL_HANDLE);
    EXPECT_EQ(program.GetPipeline(other), VK_NULL_HANDLE);
    EXPECT_EQ(log.Entries().size(), 1u);
    m_ReleaseQueue.Release(values);
    m_ReleaseQueue.Release(factor);
}

TEST_F(ComputeProgramVKTest, SlotsOfOneSetBecomeExactlyThoseBindings)
{
    ComputeProgramVK program(m_Device, kFillIndicesSpirv, sizeof(kFillIndicesSpirv));
    VKBufferResource* values = MakeStorage(64);
    ASSERT_NE(values, nullptr);
    DescriptorBindingState bindings(VK_PIPELINE_BIND_POINT_COMPUTE);
    for (std::uint32_t slot : {0u, 3u, 7u})
        bindings.BindStorageBuffer(slot, {values->GetBuffer(), 0, 64});
    // No module: the layouts are made, the pipeline is not.
    EXPECT_EQ(program.GetPipeline(bindings), VK_NULL_HANDLE);
    EXPECT_EQ(program.m_SetCount, 0u);
    ComputeProgramVK made(m_Device, kFillIndicesSpirv, sizeof(kFillIndicesSpirv));
    ASSERT_TRUE(made.CreateShaderModule());
    DescriptorBindingState kernel(VK_PIPELINE_BIND_POINT_COMPUTE);
    for (std::uint32_t slot : {0u, 3u, 7u})
        kernel.BindStorageBuffer(slot, {values->GetBuffer(), 0, 64});
    kernel.BindStorageBuffer((2u << 16) | 3, {values->GetBuffer(), 0, 4});
    ASSERT_NE(made.GetPipeline(kernel), VK_NULL_HANDLE);
    EXPECT_EQ(made.GetTypeCounts(0).counts[VK_DESCRIPTOR_TYPE_STORAGE_BUFFER], 3u);
    for (int slot = 0; slot < kDescriptorBindingCount; ++slot)
        EXPECT_EQ(made.GetBindingTypes(0)[slot], slot == 0 || slot == 3 || slot == 7 ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER : -1)
            << slot;
    m_ReleaseQueue.Release(values);
}
