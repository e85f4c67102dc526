// Compute buffers over a recording null device that claims compute shaders: the device buffers
// they make, the cut-or-ignore rule of their data calls, counters, counter copies, the list of
// live buffers, buffers destroyed off the main thread, and a device without compute.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/ComputeBuffer.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class RecordingComputeDevice : public NullGfxDevice
{
public:
    struct Transfer
    {
        ComputeBufferID id;
        std::size_t size;
        std::size_t offset;
        bool operator==(const Transfer&) const = default;
    };

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags) override
    {
        created.push_back(desc);
        return NullGfxDevice::CreateBuffer(desc, initialData, flags);
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        ++deleted;
        NullGfxDevice::DeleteBuffer(buffer);
    }
    void FreeComputeBufferID(ComputeBufferID id) override { freedIDs.push_back(id); }
    void SetComputeBufferData(ComputeBufferID id, const void*, std::size_t size, std::size_t offset) override
    {
        uploads.push_back({id, size, offset});
    }
    void GetComputeBufferData(ComputeBufferID id, void*, std::size_t size, std::size_t offset) override
    {
        readBacks.push_back({id, size, offset});
    }
    void SetComputeBufferCounterValue(ComputeBufferID id, std::uint32_t value) override
    {
        counters.push_back({id, value, 0});
    }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, std::uint32_t offset) override
    {
        counterCopies.push_back({source, destination, offset});
    }

    std::vector<GfxBufferDesc> created;
    std::vector<ComputeBufferID> freedIDs;
    std::vector<Transfer> uploads;
    std::vector<Transfer> readBacks;
    std::vector<Transfer> counters;      // {id, value, 0}
    std::vector<Transfer> counterCopies; // {source, destination, offset}
    int deleted = 0;
};

class ComputeBufferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = *GetGraphicsCaps();
        GetGraphicsCaps()->shaderFeatureBits |= kShaderFeatureCompute;
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        *GetGraphicsCaps() = m_SavedCaps;
    }

    RecordingComputeDevice m_Device;
    GraphicsCaps m_SavedCaps;
};

TEST_F(ComputeBufferTest, TheTypeWordGivesTheDeviceBufferItsUsageAndTheIdIsTakenBeforehand)
{
    const struct
    {
        int type;
        std::uint32_t usage;
    } cases[] = {{0, 0x04}, {1, 0x08}, {2, 0x14}, {4, 0x24}, {256, 0x40}, {3, 0x18}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        m_Device.created.clear();
        ComputeBuffer buffer(10, 16, c.type);
        ASSERT_EQ(m_Device.created.size(), 1u);
        const GfxBufferDesc& desc = m_Device.created[0];
        EXPECT_EQ(desc.computeUsage, c.usage);
        EXPECT_EQ(desc.size, 160u);
        EXPECT_EQ(desc.stride, 16u);
        EXPECT_EQ(desc.target, kGfxBufferTargetCompute);
        EXPECT_NE(buffer.GetBufferID(), 0u);
        EXPECT_EQ(desc.computeBufferID, buffer.GetBufferID()) << "the id travels with the description";
        EXPECT_EQ(buffer.GetCount(), 10u);
        EXPECT_EQ(buffer.GetStride(), 16u);
    }
}

TEST_F(ComputeBufferTest, DataCallsMoveWholeElementsAndIgnoreMisalignedOrOutOfRangeOffsets)
{
    ComputeBuffer buffer(10, 16, 0);
    const ComputeBufferID id = buffer.GetBufferID();
    const std::uint8_t bytes[1000] = {};
    const struct
    {
        std::size_t size;
        std::size_t offset;
        std::size_t moved; // 0: nothing reaches the device
    } cases[] = {
        {1000, 32, 128}, // cut to the end
        {1000, 40, 0},   // not a multiple of the stride
        {1000, 160, 0},  // at the end
        {1000, 999999, 0},
        {20, 0, 16},     // the partial second element is dropped
        {15, 0, 0},      // less than one element
        {0, 0, 0},
        {160, 0, 160},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.offset);
        m_Device.uploads.clear();
        m_Device.readBacks.clear();
        buffer.SetData(bytes, c.size, c.offset);
        std::uint8_t out[1000];
        buffer.GetData(out, c.size, c.offset);
        if (c.moved == 0)
        {
            EXPECT_TRUE(m_Device.uploads.empty());
            EXPECT_TRUE(m_Device.readBacks.empty());
            continue;
        }
        const RecordingComputeDevice::Transfer expected{id, c.moved, c.offset};
        EXPECT_EQ(m_Device.uploads, std::vector<RecordingComputeDevice::Transfer>{expected});
        EXPECT_EQ(m_Device.readBacks, std::vector<RecordingComputeDevice::Transfer>{expected});
    }
    m_Device.uploads.clear();
    m_Device.readBacks.clear();
    buffer.SetData(nullptr, 16, 0);
    buffer.GetData(nullptr, 16, 0);
    EXPECT_TRUE(m_Device.uploads.empty() && m_Device.readBacks.empty()) << "null pointers move nothing";
}

TEST_F(ComputeBufferTest, OnlyBuffersWithACounterSetItOrServeAsTheSourceOfACounterCopy)
{
    ComputeBuffer plain(4, 4, 0);
    ComputeBuffer append(4, 4, kComputeBufferAppend);
    ComputeBuffer counter(4, 4, kComputeBufferCounter);
    plain.SetCounterValue(5);
    append.SetCounterValue(6);
    counter.SetCounterValue(7);
    using Transfer = RecordingComputeDevice::Transfer;
    EXPECT_EQ(m_Device.counters, (std::vector<Transfer>{{append.GetBufferID(), 6, 0}, {counter.GetBufferID(), 7, 0}}));

    ComputeBuffer::CopyCount(&plain, &counter, 0);
    ComputeBuffer::CopyCount(nullptr, &counter, 0);
    ComputeBuffer::CopyCount(&append, nullptr, 0);
    EXPECT_TRUE(m_Device.counterCopies.empty());
    ComputeBuffer::CopyCount(&append, &plain, 8);
    EXPECT_EQ(m_Device.counterCopies, (std::vector<Transfer>{{append.GetBufferID(), plain.GetBufferID(), 8}}));
}

TEST_F(ComputeBufferTest, AMisalignedCounterCopyOffsetIsWarnedAboutAndTheCopyStillGoes)
{
    ComputeBuffer source(4, 4, kComputeBufferAppend);
    ComputeBuffer destination(4, 4, 0);
    LogCapture log;
    ComputeBuffer::CopyCount(&source, &destination, 2);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"dstOffsetBytes must be a multiple of 4"});
    ASSERT_EQ(m_Device.counterCopies.size(), 1u);
    EXPECT_EQ(m_Device.counterCopies[0].offset, 2u) << "the device checks the range itself";
}

TEST_F(ComputeBufferTest, TheLiveListReleasesAndRemakesDeviceBuffersOfTheBuffersStillAlive)
{
    ComputeBuffer kept(2, 8, 0);
    auto released = std::make_unique<ComputeBuffer>(2, 8, 0);
    const ComputeBufferID firstID = kept.GetBufferID();
    released.reset();
    EXPECT_EQ(m_Device.deleted, 1);
    EXPECT_EQ(m_Device.freedIDs.size(), 1u);

    m_Device.created.clear();
    ComputeBuffer::ReleaseAllGpuBuffers();
    EXPECT_EQ(m_Device.deleted, 2) << "the released buffer is out of the list";
    EXPECT_EQ(kept.GetBufferID(), 0u);
    EXPECT_EQ(kept.GetGfxBuffer(), nullptr);
    const std::uint8_t bytes[16] = {};
    kept.SetData(bytes, 16, 0);
    EXPECT_TRUE(m_Device.uploads.empty()) << "without a device buffer nothing reaches the device";

    ComputeBuffer::RecreateAllGpuBuffers();
    ASSERT_EQ(m_Device.created.size(), 1u);
    EXPECT_NE(kept.GetBufferID(), 0u);
    EXPECT_NE(kept.GetBufferID(), firstID) << "a remade buffer has a new id";
    EXPECT_EQ(m_Device.created[0].size, 16u);
}

TEST_F(ComputeBufferTest, WithoutComputeShadersBuffersAnswerTheirSizesAndMoveNothing)
{
    GetGraphicsCaps()->shaderFeatureBits &= ~kShaderFeatureCompute;
    ComputeBuffer buffer(3, 12, kComputeBufferCounter);
    EXPECT_TRUE(m_Device.created.empty());
    EXPECT_EQ(buffer.GetBufferID(), 0u);
    EXPECT_EQ(buffer.GetCount(), 3u);
    EXPECT_EQ(buffer.GetStride(), 12u);
    const std::uint8_t bytes[36] = {};
    buffer.SetData(bytes, 36, 0);
    buffer.SetCounterValue(1);
    ComputeBuffer::CopyCount(&buffer, &buffer, 0);
    ComputeBuffer::RecreateAllGpuBuffers();
    EXPECT_TRUE(m_Device.uploads.empty() && m_Device.counters.empty() && m_Device.counterCopies.empty());
    EXPECT_TRUE(m_Device.created.empty());
}

TEST_F(ComputeBufferTest, ABufferLargerThanADeviceBufferHoldsGetsNoneAndAnError)
{
    LogCapture log;
    ComputeBuffer buffer(std::size_t{1} << 30, 8, 0);
    EXPECT_TRUE(m_Device.created.empty());
    EXPECT_EQ(buffer.GetBufferID(), 0u);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("more than a device buffer holds"), std::string::npos);
}
TEST_F(ComputeBufferTest, ABufferDestroyedOffTheMainThreadWaitsForItBeforeReachingTheDevice)
{
    ComputeBuffer* buffer = ComputeBuffer::Make(4, 4, 0);
    ASSERT_NE(buffer, nullptr);
    std::thread finalizer([buffer] { ComputeBuffer::Destroy(buffer); });
    finalizer.join();
    EXPECT_EQ(m_Device.deleted, 0) << "a script finalizer's thread never reaches the device";
    ComputeBuffer* next = ComputeBuffer::Make(4, 4, 0);
    EXPECT_EQ(m_Device.deleted, 1) << "the next buffer made on the main thread frees the waiting one";
    ComputeBuffer::Destroy(next);
    EXPECT_EQ(m_Device.deleted, 2);
}
} // namespace
