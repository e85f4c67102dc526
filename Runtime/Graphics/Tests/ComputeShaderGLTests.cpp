// Compute shaders on the OpenGL device (llvmpipe): a GLSL kernel whose slots the device reads back
// from the linked program, given a constant-buffer value and a plain uniform, dispatched directly
// and with counts from an arguments buffer, its output read back and compared with the CPU.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/Graphics/ComputeBuffer.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Tests/ComputeShaderTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr std::uint32_t kValueCount = 64;

class ComputeShaderGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_Device->HasCompute()) << "llvmpipe's core 4.5 context has compute";
        SetGfxDevice(m_Device);
        m_Objects.SetUp();
        SetShaderPropertyNameInterner(&PropertyNameToID);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Objects.TearDown();
            SetGfxDevice(nullptr);
        }
        GLDeviceTest::TearDown();
    }

    ComputeShader& LoadAffine()
    {
        ComputeShader& shader = m_Objects.Make();
        shader.GetVariants().push_back(Variant(kGfxRendererVulkan, 0));
        shader.GetVariants().push_back(AffineKernelVariant(GetGraphicsCaps()->gles.glContextLevel));
        shader.AwakeFromLoad(0);
        return shader;
    }

    ComputeShaderObjects m_Objects;
};

TEST_F(ComputeShaderGLTest, TheDeviceGivesTheKernelItsSlotsGroupSizeAndConstantBuffer)
{
    ComputeShader& shader = LoadAffine();
    const int kernel = shader.FindKernel(Name("CSMain"));
    ASSERT_EQ(kernel, 0);
    std::uint32_t x = 0, y = 0, z = 0;
    ASSERT_TRUE(shader.GetKernelThreadGroupSizes(0, x, y, z));
    EXPECT_EQ(x, 8u);
    EXPECT_EQ(y, 1u);
    const ComputeShaderVariant& variant = shader.FindVariantForDevice();
    ASSERT_EQ(variant.constantBuffers.size(), 1u);
    const ComputeShaderCB& params = variant.constantBuffers[0];
    EXPECT_EQ(params.name, Name("Params"));
    EXPECT_EQ(params.byteSize, 16) << "std140 rounds the block up to a register";
    ASSERT_EQ(params.params.size(), 2u);
    // GL lists the members in an order of its own.
    const ComputeShaderParam* offset = nullptr;
    for (const ComputeShaderParam& param : params.params)
        offset = param.name == Name("g_Offset") ? &param : offset;
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->offset, 4);
    EXPECT_EQ(offset->type, kComputeParamUInt);
    EXPECT_EQ(offset->colCount, 1);
    EXPECT_EQ(offset->arraySize, 0);
    EXPECT_EQ(shader.GetKernelState(0)->cbBindPoints[0], 1);
    ASSERT_EQ(variant.kernels[0].outBuffers.size(), 1u);
    EXPECT_EQ(variant.kernels[0].outBuffers[0].name, Name("Values"));
    ASSERT_EQ(shader.GetKernelState(0)->uniforms.size(), 1u);
    EXPECT_EQ(shader.GetKernelState(0)->uniforms[0].name, Name("u_Add"));
}

TEST_F(ComputeShaderGLTest, DirectAndIndirectDispatchesWriteWhatTheCPUComputes)
{
    ComputeShader& shader = LoadAffine();
    ComputeBuffer values(kValueCount, 4, 0);
    ASSERT_NE(values.GetBufferID(), 0u);
    const std::vector<std::uint32_t> zeros(kValueCount, 0);
    values.SetData(zeros.data(), zeros.size() * 4, 0);
    ASSERT_TRUE(shader.SetBufferParam(0, Name("Values"), values.GetBufferID()));
    const std::uint32_t multiplier = 3, offset = 7, add = 100;
    shader.SetValueParam(Name("g_Multiplier"), 4, &multiplier);
    shader.SetValueParam(Name("g_Offset"), 4, &offset);
    shader.SetValueParam(Name("u_Add"), 4, &add);

    ASSERT_TRUE(shader.Dispatch(0, kValueCount / 8, 1, 1));
    EXPECT_EQ(ReadValues(values), AffineValues(kValueCount, kValueCount, 3, 107));
    EXPECT_EQ(shader.GetDirtyMask(), 0u);

    // Half the groups from an arguments buffer at byte offset 4, with a new multiplier.
    values.SetData(zeros.data(), zeros.size() * 4, 0);
    ComputeBuffer arguments(4, 4, kComputeBufferIndirectArguments);
    const std::uint32_t groups[4] = {0, kValueCount / 16, 1, 1};
    arguments.SetData(groups, sizeof(groups), 0);
    const std::uint32_t five = 5;
    shader.SetValueParam(Name("g_Multiplier"), 4, &five);
    ASSERT_TRUE(shader.DispatchIndirect(0, arguments.GetBufferID(), 4));
    EXPECT_EQ(ReadValues(values), AffineValues(kValueCount, kValueCount / 2, 5, 107));

    // Refused dispatches leave the buffer alone.
    values.SetData(zeros.data(), zeros.size() * 4, 0);
    LogCapture log;
    const std::uint32_t limit = GetGraphicsCaps()->computeGroupCountLimit[0];
    EXPECT_GE(limit, 65535u);
    EXPECT_FALSE(shader.Dispatch(0, limit + 1, 1, 1));
    EXPECT_FALSE(shader.Dispatch(0, 0, 1, 1));
    EXPECT_FALSE(shader.DispatchIndirect(0, arguments.GetBufferID(), 2));
    EXPECT_NE(log.Output().find("Thread group count"), std::string::npos) << log.Output();
    EXPECT_EQ(ReadValues(values), zeros);
}

TEST_F(ComputeShaderGLTest, AKernelThatDoesNotCompileIsReportedAtDispatch)
{
    ComputeShader& shader = m_Objects.Make();
    ComputeShaderVariant variant = Variant(kGfxRendererOpenGLCore, GetGraphicsCaps()->gles.glContextLevel);
    const char broken[] = "#version 430\nlayout(local_size_x = 1) in;\nvoid main() { undefined(); }\n";
    variant.kernels.push_back(Kernel("Broken", broken, sizeof(broken) - 1, 1));
    shader.GetVariants().push_back(variant);
    {
        LogCapture compileLog;
        shader.AwakeFromLoad(0);
    }
    LogCapture log;
    EXPECT_FALSE(shader.Dispatch(0, 1, 1, 1));
    EXPECT_NE(log.Output().find("Kernel at index (0) is invalid"), std::string::npos) << log.Output();
}
// The same kernel recorded into a command buffer and executed: its values, buffer and dispatches
// reach the device only when the buffer runs; a buffer released after recording makes the commands
// that name it do nothing.
TEST_F(ComputeShaderGLTest, ACommandBufferDispatchWritesWhatTheCPUComputes)
{
    ComputeShader& shader = LoadAffine();
    ComputeBuffer values(kValueCount, 4, 0);
    const std::vector<std::uint32_t> zeros(kValueCount, 0);
    values.SetData(zeros.data(), zeros.size() * 4, 0);
    ComputeBuffer arguments(3, 4, kComputeBufferIndirectArguments);
    const std::uint32_t groups[3] = {kValueCount / 32, 1, 1};
    arguments.SetData(groups, sizeof(groups), 0);

    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    const std::uint32_t multiplier = 4, offset = 1, add = 10, two = 2;
    buffer->AddSetComputeParam(&shader, Name("g_Multiplier"), &multiplier, 4);
    buffer->AddSetComputeParam(&shader, Name("g_Offset"), &offset, 4);
    buffer->AddSetComputeParam(&shader, Name("u_Add"), &add, 4);
    buffer->AddSetComputeBufferParam(&shader, 0, Name("Values"), values.GetBufferID());
    buffer->AddDispatchCompute(&shader, 0, kValueCount / 8, 1, 1);
    EXPECT_EQ(ReadValues(values), zeros) << "recording reaches no device";

    ShaderPassContext context(kMemShader);
    buffer->ExecuteCommandBuffer(context, CommandBufferCameraTargets(), 0, nullptr);
    EXPECT_EQ(ReadValues(values), AffineValues(kValueCount, kValueCount, 4, 11));

    // An indirect dispatch of a quarter of the groups, with a new multiplier.
    values.SetData(zeros.data(), zeros.size() * 4, 0);
    buffer->Clear();
    buffer->AddSetComputeParam(&shader, Name("g_Multiplier"), &two, 4);
    buffer->AddDispatchComputeIndirect(&shader, 0, arguments.GetBufferID(), 0);
    // Arguments past the buffer's end are refused, not read.
    buffer->AddDispatchComputeIndirect(&shader, 0, arguments.GetBufferID(), 4);
    LogCapture log;
    buffer->ExecuteCommandBuffer(context, CommandBufferCameraTargets(), 0, nullptr);
    EXPECT_EQ(ReadValues(values), AffineValues(kValueCount, kValueCount / 4, 2, 11));
    EXPECT_NE(log.Output().find("DispatchCompute: the arguments at byte offset 4 lie outside the buffer of 12 bytes"),
              std::string::npos)
        << log.Output();

    // A buffer released after recording: its binding and indirect dispatch do nothing.
    ComputeBuffer* released = ComputeBuffer::Make(kValueCount, 4, kComputeBufferIndirectArguments);
    const ComputeBufferID releasedID = released->GetBufferID();
    buffer->Clear();
    buffer->AddDispatchComputeIndirect(&shader, 0, releasedID, 0);
    buffer->AddCopyCounterValue(releasedID, values.GetBufferID(), 0);
    ComputeBuffer::Destroy(released);
    values.SetData(zeros.data(), zeros.size() * 4, 0);
    buffer->ExecuteCommandBuffer(context, CommandBufferCameraTargets(), 0, nullptr);
    EXPECT_EQ(ReadValues(values), zeros);
    buffer->ReleaseTemporaryResources();
    buffer->Release();
}
} // namespace
