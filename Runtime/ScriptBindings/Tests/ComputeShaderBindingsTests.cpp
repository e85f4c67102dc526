// MoxelEngine.ComputeShader from C# on Mono over the OpenGL device (llvmpipe): a GLSL kernel found,
// given values and a compute buffer, dispatched directly and with counts from an arguments buffer
// and read back; a missing kernel, a bad kernel index, null or released buffers and a negative
// group count raise or are refused with a message. The same kernel recorded into a command buffer
// runs when the buffer is executed; the command buffer calls refuse bad arguments.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Tests/ComputeShaderTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class ComputeShaderBindings : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_Device->HasCompute());
        SetGfxDevice(m_Device);
        CreateGlobalShaderPassContext(false);
        SetShaderPropertyNameInterner(&PropertyNameToID);
        ASSERT_TRUE(ComputeShader::RegisterFactory());
        InitPropertyNameTable();
        m_Shader = static_cast<ComputeShader*>(
            ProduceObject(TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Shader, nullptr);
        m_Shader->GetVariants().push_back(AffineKernelVariant(GetGraphicsCaps()->gles.glContextLevel));
        m_Shader->AwakeFromLoad(0);
    }
    void TearDown() override
    {
        if (m_Shader != nullptr)
            DeleteObject(m_Shader);
        DestroyGlobalShaderPassContext();
        SetGfxDevice(nullptr);
        GLDeviceTest::TearDown();
    }

    std::string Call(const char* method, const char* probe = "ComputeShaderProbe")
    {
        return CallTestsMethod(probe, method, {ScriptingWrapperForObject(m_Shader)});
    }

    ComputeShader* m_Shader = nullptr;
};

TEST_F(ComputeShaderBindings, ScriptsDispatchAKernelAndReadItsBufferBack)
{
    LogCapture log;
    EXPECT_EQ(Call("Dispatches"), "0 8x1x1 [6,8,10,12,14,16,18,20,22,24,26,28,30,32,34,36] "
                                  "[6,8,10,12,14,16,18,20,0,0,0,0,0,0,0,0]");
    EXPECT_NE(log.Output().find("DispatchIndirect: the arguments at byte offset 4 lie outside the buffer of 12 bytes"),
              std::string::npos)
        << log.Output();
}

TEST_F(ComputeShaderBindings, MissingKernelsBadIndicesAndMissingBuffersRaise)
{
    LogCapture log;
    const std::string getRef = "System.NullReferenceException|GetRef";
    EXPECT_EQ(Call("Refusals"), "MoxelEngine.MoxelException|FindKernel failed;"
                                "MoxelEngine.MoxelException|Invalid kernel index passed. 000;" +
                                    getRef + ";" + getRef + ";" + getRef + ";System.NullReferenceException|;returned;True");
    EXPECT_NE(log.Output().find("Kernel 'Absent' not found"), std::string::npos) << log.Output();
    EXPECT_NE(log.Output().find("Thread group count (4294967295, 1, 1)"), std::string::npos) << log.Output();
}
// The same kernel through a command buffer: nothing reaches the buffer until ExecuteCommandBuffer.
TEST_F(ComputeShaderBindings, ScriptsRecordADispatchIntoACommandBufferAndExecuteIt)
{
    EXPECT_EQ(Call("Dispatches", "CommandBufferProbe"),
              "Unnamed command buffer;Compute;112 [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0] "
              "[2,5,8,11,14,17,20,23,26,29,32,35,38,41,44,47]");
}

TEST_F(ComputeShaderBindings, CommandBufferCallsRefuseBadArgumentsAndAReleasedBuffer)
{
    LogCapture log;
    const std::string getRef = "System.NullReferenceException|GetRef";
    EXPECT_EQ(Call("Refusals", "CommandBufferProbe"),
              "12 12 0;System.NullReferenceException|computeShader is null;"
              "System.ArgumentException|kernelIndex is negative|;"
              "System.ArgumentException|Zero-sized array is not allowed.|;"
              "System.NullReferenceException|mesh is null;System.ArgumentNullException;" +
                  getRef + ";" + getRef);
    EXPECT_NE(log.Output().find("Invalid color buffer count for SetRenderTarget"), std::string::npos) << log.Output();
}
} // namespace
