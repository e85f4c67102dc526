// Compute buffers on the OpenGL device (llvmpipe): data set and read back element-wise, a kernel
// writing the buffer under the id the buffer took beforehand, and device buffers released and
// made again for the buffers still alive.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/Graphics/ComputeBuffer.h"

namespace
{
constexpr char kSquaresSource[] = R"(#version 430
layout(local_size_x = 4) in;
layout(std430, binding = 0) buffer Values { uint values[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    values[i] = i * i + 1u;
}
)";

class ComputeBufferGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_Device->HasCompute()) << "llvmpipe's core 4.5 context has compute";
        ASSERT_TRUE(GetGraphicsCaps()->HasShaderCapabilities(kShaderFeatureCompute));
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GLDeviceTest::TearDown();
    }

    static std::vector<std::uint32_t> Read(ComputeBuffer& buffer)
    {
        std::vector<std::uint32_t> values(buffer.GetCount() * buffer.GetStride() / 4, 0xCDCDCDCDu);
        buffer.GetData(values.data(), values.size() * 4, 0);
        return values;
    }
};

TEST_F(ComputeBufferGLTest, DataGoesUpAndComesBackInWholeElements)
{
    ComputeBuffer buffer(4, 8, 0); // four elements of two words
    ASSERT_NE(buffer.GetBufferID(), 0u);
    const std::uint32_t all[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    buffer.SetData(all, sizeof(all), 0);
    EXPECT_EQ(Read(buffer), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Three words at element 2: the first element's worth lands, the partial second is dropped.
    const std::uint32_t three[3] = {30, 31, 32};
    buffer.SetData(three, sizeof(three), 16);
    EXPECT_EQ(Read(buffer), (std::vector<std::uint32_t>{1, 2, 3, 4, 30, 31, 7, 8}));
    // Past the end: cut to the last element.
    const std::uint32_t four[4] = {40, 41, 42, 43};
    buffer.SetData(four, sizeof(four), 24);
    EXPECT_EQ(Read(buffer), (std::vector<std::uint32_t>{1, 2, 3, 4, 30, 31, 40, 41}));
    // Misaligned: ignored.
    buffer.SetData(four, sizeof(four), 4);
    EXPECT_EQ(Read(buffer), (std::vector<std::uint32_t>{1, 2, 3, 4, 30, 31, 40, 41}));

    std::uint32_t tail[2] = {0, 0};
    buffer.GetData(tail, sizeof(tail), 8);
    EXPECT_EQ(tail[0], 3u);
    EXPECT_EQ(tail[1], 4u);
    EXPECT_NE(m_Device->GetNativeComputeBufferPointer(buffer.GetBufferID()), nullptr);
}

TEST_F(ComputeBufferGLTest, AKernelWritesTheBufferUnderTheIdItTookBeforehand)
{
    ComputeBuffer buffer(16, 4, 0);
    const ComputeBufferID id = buffer.GetBufferID();
    ASSERT_NE(id, 0u);
    ComputeProgramHandle program =
        m_Device->CreateComputeProgram(reinterpret_cast<const std::uint8_t*>(kSquaresSource), sizeof(kSquaresSource) - 1);
    ASSERT_TRUE(program.IsValid());
    const std::vector<std::uint32_t> zeros(16, 0);
    buffer.SetData(zeros.data(), zeros.size() * 4, 0);
    const int binding = 0;
    m_Device->UpdateComputeResources(0, nullptr, nullptr, 1, &id, &binding);
    m_Device->DispatchComputeProgram(program, 3, 1, 1); // 12 of the 16 values
    std::vector<std::uint32_t> expected(16, 0);
    for (std::uint32_t i = 0; i < 12; ++i)
        expected[i] = i * i + 1;
    EXPECT_EQ(Read(buffer), expected);
    m_Device->DestroyComputeProgram(program);
}

TEST_F(ComputeBufferGLTest, LiveBuffersGetNewDeviceBuffersThatWorkAfterAllWereReleased)
{
    ComputeBuffer buffer(4, 4, 0);
    const ComputeBufferID first = buffer.GetBufferID();
    ComputeBuffer::ReleaseAllGpuBuffers();
    EXPECT_EQ(m_Device->GetNativeComputeBufferPointer(first), nullptr) << "the old device buffer is gone";
    ComputeBuffer::RecreateAllGpuBuffers();
    ASSERT_NE(buffer.GetBufferID(), 0u);
    EXPECT_NE(buffer.GetBufferID(), first);
    const std::uint32_t values[4] = {9, 8, 7, 6};
    buffer.SetData(values, sizeof(values), 0);
    EXPECT_EQ(Read(buffer), (std::vector<std::uint32_t>{9, 8, 7, 6}));
}
} // namespace
