// The Vulkan device's compute slots on lavapipe under the validation layer: kernels from SPIR-V,
// compute buffers written, dispatched into and read back, constant buffers uploaded by bind point,
// indirect dispatches and the ids and ranges that are refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/vulkan/BufferVK.h"
#include "Runtime/GfxDevice/vulkan/Tests/GfxDeviceVKTest.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Shaders/FillIndices.h"
#include "Shaders/ScaleByConstant.h"

namespace
{
constexpr std::uint32_t kValueCount = 64;
} // namespace

class GfxDeviceVKComputeTest : public GfxDeviceVKTest
{
protected:
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            for (GfxBuffer* buffer : m_Buffers)
                m_Device->DeleteBuffer(buffer);
            m_Device->FinishRendering();
        }
        GfxDeviceVKTest::TearDown();
    }

    ComputeBufferID MakeComputeBuffer(std::uint32_t size, const void* data = nullptr)
    {
        const GfxBufferDesc desc = {size, kGfxBufferTargetCompute, kGfxBufferUsageStatic, 4};
        GfxBuffer* buffer = m_Device->CreateBuffer(desc, data, 0);
        EXPECT_NE(buffer, nullptr);
        if (buffer == nullptr)
            return 0;
        m_Buffers.push_back(buffer);
        return static_cast<BufferVK*>(buffer)->GetComputeBufferID();
    }

    std::vector<std::uint32_t> ReadValues(ComputeBufferID id)
    {
        std::vector<std::uint32_t> values(kValueCount, 0xCDCDCDCD);
        m_Device->GetComputeBufferData(id, values.data(), kValueCount * 4, 0);
        return values;
    }

    std::vector<GfxBuffer*> m_Buffers;
};

TEST_F(GfxDeviceVKComputeTest, ADispatchFillsAStorageBufferThatReadsBack)
{
    ComputeProgramHandle program = m_Device->CreateComputeProgram(
        reinterpret_cast<const std::uint8_t*>(kFillIndicesSpirv), sizeof(kFillIndicesSpirv));
    ASSERT_TRUE(program.IsValid());
    const ComputeBufferID values = MakeComputeBuffer(kValueCount * 4);
    const std::uint32_t three = 3;
    const ComputeBufferID factor = MakeComputeBuffer(4, &three);
    ASSERT_NE(values, 0u);
    ASSERT_NE(factor, 0u);
    EXPECT_NE(values, factor);

    const ComputeBufferID buffers[2] = {values, factor};
    const int bindPoints[2] = {0, (2 << 16) | 3};
    m_Device->UpdateComputeResources(0, nullptr, nullptr, 2, buffers, bindPoints);
    m_Device->DispatchComputeProgram(program, kValueCount / 16, 1, 1);
    std::vector<std::uint32_t> results = ReadValues(values);
    for (std::uint32_t i = 0; i < kValueCount; ++i)
        ASSERT_EQ(results[i], 3 * i) << i;

    // New data for the factor, and an indirect dispatch of half the groups.
    const std::uint32_t five = 5;
    m_Device->SetComputeBufferData(factor, &five, 4, 0);
    const std::uint32_t zeros[kValueCount] = {};
    m_Device->SetComputeBufferData(values, zeros, sizeof(zeros), 0);
    const std::uint32_t groups[4] = {0, kValueCount / 32, 1, 1}; // at offset 4
    const ComputeBufferID arguments = MakeComputeBuffer(sizeof(groups), groups);
    m_Device->UpdateComputeResources(0, nullptr, nullptr, 2, buffers, bindPoints);
    m_Device->DispatchComputeProgramIndirect(program, arguments, 4);
    results = ReadValues(values);
    for (std::uint32_t i = 0; i < kValueCount; ++i)
        ASSERT_EQ(results[i], i < kValueCount / 2 ? 5 * i : 0u) << i;

    // Arguments that would be read past their buffer dispatch nothing; unknown ids do nothing.
    m_Device->SetComputeBufferData(values, zeros, sizeof(zeros), 0);
    m_Device->DispatchComputeProgramIndirect(program, arguments, 8);
    m_Device->DispatchComputeProgramIndirect(program, 4242, 0);
    m_Device->SetComputeBufferData(4242, zeros, sizeof(zeros), 0);
    EXPECT_EQ(ReadValues(values), std::vector<std::uint32_t>(kValueCount, 0));
    {
        LogCapture log;
        m_Device->SetComputeBufferData(values, zeros, sizeof(zeros), 8);
        EXPECT_NE(log.Output().find("outside the buffer"), std::string::npos) << log.Output();
    }
    m_Device->DestroyComputeProgram(program);
    EXPECT_FALSE(program.IsValid());
}

TEST_F(GfxDeviceVKComputeTest, ABufferIsKnownByTheIdItsDescriptionCarries)
{
    // The caller takes the id first, as compute buffers made through the threaded client do.
    GfxBufferDesc desc = {kValueCount * 4, kGfxBufferTargetCompute, kGfxBufferUsageDynamic, 4};
    desc.computeBufferID = m_Device->CreateComputeBufferID();
    GfxBuffer* buffer = m_Device->CreateBuffer(desc, nullptr, 0);
    ASSERT_NE(buffer, nullptr);
    m_Buffers.push_back(buffer);
    EXPECT_EQ(static_cast<BufferVK*>(buffer)->GetComputeBufferID(), desc.computeBufferID);
    std::vector<std::uint32_t> values(kValueCount);
    for (std::uint32_t i = 0; i < kValueCount; ++i)
        values[i] = 1000 + i;
    m_Device->SetComputeBufferData(desc.computeBufferID, values.data(), values.size() * 4, 0);
    EXPECT_EQ(ReadValues(desc.computeBufferID), values);
}

TEST_F(GfxDeviceVKComputeTest, ConstantBuffersWithABindPointAreUploadedWhateverTheDirtyMask)
{
    ComputeConstantBufferHandle handles[3];
    const std::uint32_t sizes[3] = {4, 4, 4};
    m_Device->CreateComputeConstantBuffers(3, sizes, handles);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(handles[i].object), static_cast<std::uintptr_t>(i + 1));

    ComputeProgramHandle program = m_Device->CreateComputeProgram(
        reinterpret_cast<const std::uint8_t*>(kScaleByConstantSpirv), sizeof(kScaleByConstantSpirv));
    ASSERT_TRUE(program.IsValid());
    const ComputeBufferID values = MakeComputeBuffer(kValueCount * 4);
    ASSERT_NE(values, 0u);
    const ComputeBufferID buffers[1] = {values};
    const int bufferPoints[1] = {0};
    // Factor 7 to binding 1, a buffer without a bind point, offset 100 to binding 2; dirty mask 0.
    const std::uint32_t data[3] = {7, 999, 100};
    const std::uint32_t offsets[3] = {0, 4, 8};
    const int bindPoints[3] = {1, -1, 2};
    m_Device->UpdateComputeConstantBuffers(3, handles, 0, sizeof(data), reinterpret_cast<const std::uint8_t*>(data),
                                           sizes, offsets, bindPoints);
    m_Device->UpdateComputeResources(0, nullptr, nullptr, 1, buffers, bufferPoints);
    m_Device->DispatchComputeProgram(program, kValueCount / 16, 1, 1);
    const std::vector<std::uint32_t> results = ReadValues(values);
    for (std::uint32_t i = 0; i < kValueCount; ++i)
        ASSERT_EQ(results[i], 7 * i + 100) << i;

    // A buffer whose range lies outside the data is refused.
    const std::uint32_t pastOffsets[3] = {0, 4, 12};
    LogCapture log;
    m_Device->UpdateComputeConstantBuffers(3, handles, 0, sizeof(data), reinterpret_cast<const std::uint8_t*>(data),
                                           sizes, pastOffsets, bindPoints);
    EXPECT_NE(log.Output().find("lies outside its data"), std::string::npos) << log.Output();
    m_Device->DestroyComputeProgram(program);
}
