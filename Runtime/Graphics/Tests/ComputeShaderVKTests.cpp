// Compute shaders on the Vulkan device (lavapipe, under the validation layer): a SPIR-V kernel
// with stored bind points and two constant buffers, dispatched directly and with counts from an
// arguments buffer, its output read back through the compute buffer and compared with the CPU; the
// same dispatches recorded into a command buffer and executed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/vulkan/Tests/GfxDeviceVKTest.h"
#include "Runtime/Graphics/ComputeBuffer.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Tests/ComputeShaderTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Shaders/ScaleByConstant.h"
#include "Tests/Support/DriverLeakSuppressions.h"

// SDL's X11 video start keeps D-Bus blocks for the process, and the drivers theirs: not leaks of
// the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return MOXEL_DRIVER_LEAK_SUPPRESSIONS;
}

namespace
{
constexpr std::uint32_t kValueCount = 64;

class ComputeShaderVKTest : public GfxDeviceVKTest
{
protected:
    void SetUp() override
    {
        GfxDeviceVKTest::SetUp();
        if (HasFatalFailure())
            return;
        SetGfxDevice(m_Device);
        m_Objects.SetUp();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Objects.TearDown();
            m_Device->FinishRendering();
            SetGfxDevice(nullptr);
        }
        GfxDeviceVKTest::TearDown();
    }

    // "Values" at set 0 binding 0, constant buffers "Factor" and "Offset" at bindings 1 and 2.
    ComputeShader& LoadScale()
    {
        ComputeShader& shader = m_Objects.Make();
        ComputeShaderVariant variant = Variant(kGfxRendererVulkan, 0);
        variant.constantBuffers.push_back(ConstantBuffer("Factor", 4, {Param("factor", 0, 0, 1, 1)}));
        variant.constantBuffers.push_back(ConstantBuffer("Offset", 4, {Param("offset", 0, 0, 1, 1)}));
        ComputeShaderKernel kernel = Kernel("CSMain", kScaleByConstantSpirv, sizeof(kScaleByConstantSpirv), 16);
        kernel.cbs.push_back(Resource("Factor", 1));
        kernel.cbs.push_back(Resource("Offset", 2));
        kernel.outBuffers.push_back(Resource("Values", 0));
        variant.kernels.push_back(kernel);
        shader.GetVariants().push_back(Variant(kGfxRendererOpenGLCore, 12));
        shader.GetVariants().push_back(variant);
        shader.AwakeFromLoad(0);
        return shader;
    }

    ComputeShaderObjects m_Objects;
};

TEST_F(ComputeShaderVKTest, DirectAndIndirectDispatchesWriteWhatTheCPUComputes)
{
    ComputeShader& shader = LoadScale();
    ASSERT_EQ(shader.FindKernel(Name("CSMain")), 0);
    ASSERT_NE(shader.GetKernelState(0), nullptr);
    ASSERT_TRUE(shader.GetKernelState(0)->program.IsValid());
    ComputeBuffer values(kValueCount, 4, 0);
    ASSERT_NE(values.GetBufferID(), 0u);
    const std::vector<std::uint32_t> zeros(kValueCount, 0);
    values.SetData(zeros.data(), zeros.size() * 4, 0);
    ASSERT_TRUE(shader.SetBufferParam(0, Name("Values"), values.GetBufferID()));
    const std::uint32_t factor = 7, offset = 100;
    shader.SetValueParam(Name("factor"), 4, &factor);
    shader.SetValueParam(Name("offset"), 4, &offset);

    ASSERT_TRUE(shader.Dispatch(0, kValueCount / 16, 1, 1));
    EXPECT_EQ(ReadValues(values), AffineValues(kValueCount, kValueCount, 7, 100));

    values.SetData(zeros.data(), zeros.size() * 4, 0);
    ComputeBuffer arguments(4, 4, kComputeBufferIndirectArguments);
    const std::uint32_t groups[4] = {0, kValueCount / 32, 1, 1};
    arguments.SetData(groups, sizeof(groups), 0);
    const std::uint32_t three = 3;
    shader.SetValueParam(Name("factor"), 4, &three);
    ASSERT_TRUE(shader.DispatchIndirect(0, arguments.GetBufferID(), 4));
    EXPECT_EQ(ReadValues(values), AffineValues(kValueCount, kValueCount / 2, 3, 100));

    values.SetData(zeros.data(), zeros.size() * 4, 0);
    LogCapture log;
    EXPECT_FALSE(shader.Dispatch(0, GetGraphicsCaps()->computeGroupCountLimit[0] + 1, 1, 1));
    EXPECT_FALSE(shader.Dispatch(0, 1, 0, 1));
    EXPECT_NE(log.Output().find("Thread group count"), std::string::npos) << log.Output();
    EXPECT_EQ(ReadValues(values), zeros);
}
TEST_F(ComputeShaderVKTest, ACommandBufferDispatchWritesWhatTheCPUComputes)
{
    ComputeShader& shader = LoadScale();
    ComputeBuffer values(kValueCount, 4, 0);
    const std::vector<std::uint32_t> zeros(kValueCount, 0);
    values.SetData(zeros.data(), zeros.size() * 4, 0);
    ComputeBuffer arguments(3, 4, kComputeBufferIndirectArguments);
    const std::uint32_t groups[3] = {kValueCount / 32, 1, 1};
    arguments.SetData(groups, sizeof(groups), 0);
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    const std::uint32_t factor = 5, offset = 9;
    buffer->AddSetComputeParam(&shader, Name("factor"), &factor, 4);
    buffer->AddSetComputeParam(&shader, Name("offset"), &offset, 4);
    buffer->AddSetComputeBufferParam(&shader, 0, Name("Values"), values.GetBufferID());
    buffer->AddDispatchCompute(&shader, 0, kValueCount / 16, 1, 1);
    ShaderPassContext context(kMemShader);
    buffer->ExecuteCommandBuffer(context, CommandBufferCameraTargets(), 0, nullptr);
    EXPECT_EQ(ReadValues(values), AffineValues(kValueCount, kValueCount, 5, 9));

    values.SetData(zeros.data(), zeros.size() * 4, 0);
    buffer->Clear();
    buffer->AddDispatchComputeIndirect(&shader, 0, arguments.GetBufferID(), 0);
    buffer->ExecuteCommandBuffer(context, CommandBufferCameraTargets(), 0, nullptr);
    EXPECT_EQ(ReadValues(values), AffineValues(kValueCount, kValueCount / 2, 5, 9));
    buffer->ReleaseTemporaryResources();
    buffer->Release();
}
} // namespace
