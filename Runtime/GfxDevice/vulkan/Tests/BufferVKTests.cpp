// Vulkan buffers on lavapipe under the validation layer, with frames really submitted and fenced:
// versions taken and recycled as the GPU finishes frames, uploads and read-backs both in place and
// through staging copies, and the barriers the buffer's accesses need, read back from the
// recorder's deferred stream. Lavapipe has one memory type (device-local and host-visible), so the
// staging paths run on memory types of our own (SeparateMemoryTypes.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/vulkan/BufferVK.h"
#include "Runtime/GfxDevice/vulkan/Tests/DeferredStreamDecoder.h"
#include "Runtime/GfxDevice/vulkan/Tests/SeparateMemoryTypes.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanFrameTest.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListeners.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::vector<VkBuffer> s_Created;
std::vector<VkBuffer> s_Destroyed;
PFN_vkCreateBuffer s_RealCreateBuffer = nullptr;
PFN_vkDestroyBuffer s_RealDestroyBuffer = nullptr;

VKAPI_ATTR VkResult VKAPI_CALL RecordingCreateBuffer(VkDevice device, const VkBufferCreateInfo* info,
                                                     const VkAllocationCallbacks* callbacks, VkBuffer* buffer)
{
    const VkResult result = s_RealCreateBuffer(device, info, callbacks, buffer);
    if (result == VK_SUCCESS)
        s_Created.push_back(*buffer);
    return result;
}

VKAPI_ATTR void VKAPI_CALL RecordingDestroyBuffer(VkDevice device, VkBuffer buffer,
                                                  const VkAllocationCallbacks* callbacks)
{
    s_Destroyed.push_back(buffer);
    s_RealDestroyBuffer(device, buffer, callbacks);
}

class RecordingListener : public ResourceListener
{
public:
    void OnBufferDestroyed(VkBuffer buffer) override { buffers.push_back(buffer); }
    void OnDescriptorBufferDestroyed(VkBuffer buffer) override { descriptorBuffers.push_back(buffer); }
    void OnBufferViewDestroyed(VkBufferView view) override { views.push_back(view); }
    std::vector<VkBuffer> buffers;
    std::vector<VkBuffer> descriptorBuffers;
    std::vector<VkBufferView> views;
};

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i);
    return bytes;
}

class BufferVKTest : public VulkanFrameTest
{
protected:
    void SetUp() override
    {
        VulkanFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        s_Created.clear();
        s_Destroyed.clear();
        s_RealCreateBuffer = g_VulkanAPI.vkCreateBuffer;
        s_RealDestroyBuffer = g_VulkanAPI.vkDestroyBuffer;
        g_VulkanAPI.vkCreateBuffer = &RecordingCreateBuffer;
        g_VulkanAPI.vkDestroyBuffer = &RecordingDestroyBuffer;
        BeginFrame();
    }

    void TearDown() override
    {
        VulkanFrameTest::TearDown();
        if (s_RealCreateBuffer != nullptr)
        {
            g_VulkanAPI.vkCreateBuffer = s_RealCreateBuffer;
            g_VulkanAPI.vkDestroyBuffer = s_RealDestroyBuffer;
        }
        m_SeparateMemory.reset();
    }

    // Before the allocator is made: GPU buffers in device-local memory apart from host memory.
    void UseSeparateMemory()
    {
        m_SeparateMemory = std::make_unique<ScopedSeparateMemoryTypes>();
        ASSERT_TRUE(Allocator().HasSeparateVideoMemory());
    }

    BufferVK* MakeBuffer(std::uint64_t size, std::uint32_t target, std::int32_t usage, const void* data)
    {
        return new BufferVK(Allocator(), BufferVKDesc{size, target, usage}, data, *m_Recorder);
    }

    std::unique_ptr<ScopedSeparateMemoryTypes> m_SeparateMemory;
};

struct BarrierStep
{
    VkPipelineStageFlags stages;
    VkAccessFlags access;
    const char* expected; // "none", "execution" or "memory"
    VkPipelineStageFlags expectedSourceStages;
    VkAccessFlags expectedSourceAccess;
};
} // namespace

TEST_F(BufferVKTest, BarriersAreRecordedOnlyForHazards)
{
    const BarrierStep steps[] = {
        {VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT, "none", 0, 0},
        {VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, VK_ACCESS_INDEX_READ_BIT, "none", 0, 0},
        {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, "execution",
         VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, 0},
        {VK_PIPELINE_STAGE_VERTEX_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT, "memory", VK_PIPELINE_STAGE_TRANSFER_BIT,
         VK_ACCESS_TRANSFER_WRITE_BIT},
        {VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT, "none", 0, 0},
        {VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_WRITE_BIT, "execution",
         VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0},
        {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, "memory", VK_PIPELINE_STAGE_HOST_BIT,
         VK_ACCESS_HOST_WRITE_BIT},
    };
    // An idle recorder keeps every barrier in its stream.
    VKCommandBuffer recorder(m_Device, m_Context->queueFamilyIndex);
    recorder.Reset(1);
    const VkBuffer buffer = reinterpret_cast<VkBuffer>(std::uintptr_t(0x1234));
    VkPipelineStageFlags trackedStages = 0;
    VkAccessFlags trackedAccess = 0;
    std::size_t seen = 0;
    for (const BarrierStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "step " << (&step - steps));
        recorder.BufferBarrier(&trackedStages, &trackedAccess, buffer, step.stages, step.access);
        const DecodedStream stream = DecodeDeferredStream(recorder.GetStreamData(), recorder.GetStreamSize());
        ASSERT_TRUE(stream.complete);
        if (std::string(step.expected) == "none")
        {
            EXPECT_EQ(stream.commands.size(), seen);
            continue;
        }
        ASSERT_EQ(stream.commands.size(), seen + 1);
        const DecodedCommand& command = stream.commands[seen++];
        EXPECT_EQ(command.code, kDeferredBufferBarriers);
        EXPECT_EQ(command.U32(0), step.expectedSourceStages);
        EXPECT_EQ(command.U32(1), step.stages);
        EXPECT_EQ(command.U32(2), 1u);
        const VkBufferMemoryBarrier barrier = command.Value<VkBufferMemoryBarrier>(3);
        EXPECT_EQ(barrier.buffer, buffer);
        EXPECT_EQ(barrier.srcAccessMask, step.expectedSourceAccess);
        EXPECT_EQ(barrier.dstAccessMask, std::string(step.expected) == "memory" ? step.access : 0u);
        EXPECT_EQ(barrier.offset, 0u);
        EXPECT_EQ(barrier.size, VK_WHOLE_SIZE);
        EXPECT_EQ(barrier.srcQueueFamilyIndex, VK_QUEUE_FAMILY_IGNORED);
        EXPECT_EQ(trackedStages, step.stages);
        EXPECT_EQ(trackedAccess, step.access);
    }
    recorder.Reset(2);
}

TEST_F(BufferVKTest, ADynamicBufferSettlesOnAFewVersions)
{
    BufferVK* buffer = MakeBuffer(256, kVKBufferTargetVertex, kGfxBufferUsageDynamic, nullptr);
    EXPECT_EQ(buffer->GetCurrentVersion(), nullptr) << "no storage before the first write";
    std::set<VkBuffer> versions;
    for (int frame = 0; frame < 16; ++frame)
    {
        const std::vector<std::uint8_t> data = Pattern(256, static_cast<std::uint8_t>(frame));
        ASSERT_TRUE(buffer->Update(data.data(), *m_Recorder, 0, 0));
        const VkBuffer handle = buffer->GetHandleForDraw(*m_Recorder);
        ASSERT_NE(handle, VK_NULL_HANDLE);
        versions.insert(handle);
        EXPECT_EQ(std::memcmp(buffer->GetCurrentVersion()->GetMapped(), data.data(), 256), 0);
        EndFrame();
        BeginFrame();
    }
    // How many versions the buffer needs depends on how far the GPU lags behind, which the test
    // cannot steer; the frame fences bound it: at most two frames are in flight once a frame has
    // been submitted, so a version three frames old is always free again.
    EXPECT_LE(versions.size(), 4u) << "three frames in flight and the one being written";
    EXPECT_EQ(s_Created.size(), versions.size()) << "each version is made once and then reused";
    EXPECT_TRUE(s_Destroyed.empty()) << "retired versions are kept for reuse";
    delete buffer;
    WaitForGPU();
    EXPECT_EQ(std::set<VkBuffer>(s_Destroyed.begin(), s_Destroyed.end()), versions)
        << "deleting the buffer releases its current and retired versions";
}

TEST_F(BufferVKTest, AWriteToAStaticBufferInUseTakesANewVersion)
{
    const std::vector<std::uint8_t> first = Pattern(128, 1);
    BufferVK* buffer = MakeBuffer(128, kVKBufferTargetIndex, kGfxBufferUsageStatic, first.data());
    ASSERT_NE(buffer->GetCurrentVersion(), nullptr);
    EXPECT_EQ(buffer->GetCurrentVersion()->GetUsage() & VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
              VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
    EXPECT_EQ(std::memcmp(buffer->GetCurrentVersion()->GetMapped(), first.data(), 128), 0);
    const VkBuffer old = buffer->GetHandleForDraw(*m_Recorder);

    const std::vector<std::uint8_t> second = Pattern(128, 50);
    ASSERT_TRUE(buffer->Update(second.data(), *m_Recorder, 0, 0));
    EXPECT_NE(buffer->GetNativeHandle(), old);
    EXPECT_EQ(m_ReleaseQueue.GetQueuedCount(), 1u) << "the old version waits for its frame";
    EXPECT_TRUE(s_Destroyed.empty());
    EndFrame();
    WaitForGPU();
    EXPECT_EQ(s_Destroyed, std::vector<VkBuffer>{old});
    EXPECT_EQ(m_ReleaseQueue.GetQueuedCount(), 0u);
    BeginFrame();

    // A version the GPU is done with is written in place only by buffers rewritten often; a
    // static one always takes a new version.
    const VkBuffer current = buffer->GetNativeHandle();
    ASSERT_TRUE(buffer->Update(first.data(), *m_Recorder, 0, 0));
    EXPECT_NE(buffer->GetNativeHandle(), current);
    EXPECT_EQ(buffer->GetRetiredCount(), 0u);
    delete buffer;
}

TEST_F(BufferVKTest, ReadBackGivesTheRangeAtItsOffset)
{
    for (const bool separate : {false, true})
    {
        SCOPED_TRACE(separate ? "staging copies" : "in place");
        if (separate)
        {
            EndFrame();
            WaitForGPU();
            m_Allocator.reset();
            UseSeparateMemory();
            BeginFrame();
        }
        const std::vector<std::uint8_t> data = Pattern(128, 0);
        BufferVK* buffer = MakeBuffer(128, kVKBufferTargetVertex, kGfxBufferUsageStatic, data.data());
        ASSERT_NE(buffer->GetCurrentVersion(), nullptr);
        EXPECT_EQ(buffer->GetCurrentVersion()->IsHostVisible(), !separate);
        EXPECT_EQ(buffer->GetCurrentVersion()->GetMapped() == nullptr, separate);

        std::uint8_t read[16] = {};
        ASSERT_TRUE(buffer->ReadBack(read, 16, 32, *m_Recorder));
        EXPECT_EQ(std::memcmp(read, data.data() + 32, 16), 0);

        // Size 0 writes the whole buffer.
        const std::vector<std::uint8_t> whole = Pattern(128, 100);
        ASSERT_TRUE(buffer->Update(whole.data(), *m_Recorder, 0, 0));
        std::vector<std::uint8_t> back(128);
        ASSERT_TRUE(buffer->ReadBack(back.data(), 128, 0, *m_Recorder));
        EXPECT_EQ(back, whole);
        EXPECT_EQ(buffer->BeginWrite(0) == nullptr, separate) << "device-local memory has no mapping";
        delete buffer;
    }
}

TEST_F(BufferVKTest, RangesOutsideTheBufferAreRefused)
{
    const std::vector<std::uint8_t> data = Pattern(128, 7);
    BufferVK* buffer = MakeBuffer(128, kVKBufferTargetVertex, kGfxBufferUsageDynamic, data.data());
    ASSERT_NE(buffer->GetCurrentVersion(), nullptr);
    std::uint8_t read[32] = {};
    LogCapture log;
    EXPECT_FALSE(buffer->Update(data.data(), *m_Recorder, 16, 120));
    EXPECT_FALSE(buffer->Update(data.data(), *m_Recorder, 16, ~std::uint64_t(0) - 4));
    EXPECT_FALSE(buffer->ReadBack(read, 32, 100, *m_Recorder));
    EXPECT_FALSE(buffer->GetCurrentVersion()->Upload(data.data(), 8, 124, *m_Recorder, Allocator()));
    EXPECT_FALSE(buffer->GetCurrentVersion()->Upload(data.data(), 0, 0, *m_Recorder, Allocator()));
    EXPECT_EQ(buffer->BeginWrite(128), nullptr);
    const std::vector<LogCapture::Entry> errors = log.Entries();
    ASSERT_EQ(errors.size(), 4u);
    for (const LogCapture::Entry& error : errors)
        EXPECT_EQ(error.logType, kLogTypeError);
    EXPECT_NE(errors[0].message.find("outside its 128 bytes"), std::string::npos) << errors[0].message;
    ASSERT_TRUE(buffer->ReadBack(read, 8, 120, *m_Recorder));
    EXPECT_EQ(std::memcmp(read, data.data() + 120, 8), 0) << "the last bytes are still in range";
    delete buffer;
}

TEST_F(BufferVKTest, ComputeBuffersHaveTexelViewsOrACounter)
{
    RecordingListener listener;
    GetResourceListenerRegistry().Register(&listener, (1 << kResourceEventBufferDestroyed) |
                                                          (1 << kResourceEventDescriptorBufferDestroyed) |
                                                          (1 << kResourceEventBufferViewDestroyed));
    BufferVK* structured = MakeBuffer(64, kVKBufferTargetComputeStructured, kGfxBufferUsageStatic, nullptr);
    VKBufferResource* version = structured->GetCurrentVersion();
    ASSERT_NE(version, nullptr) << "a compute buffer has storage at once";
    EXPECT_EQ(structured->GetCounterVersion(), nullptr);
    EXPECT_EQ(version->GetTexelView(kVKTexelViewNone), VK_NULL_HANDLE);
    std::vector<VkBufferView> views;
    for (int kind = kVKTexelViewFloat; kind <= kVKTexelViewUInt; ++kind)
    {
        views.push_back(version->GetTexelView(kind));
        EXPECT_NE(views.back(), VK_NULL_HANDLE);
    }
    EXPECT_EQ(version->GetTexelView(4), VK_NULL_HANDLE);
    const VkBuffer structuredBuffer = version->GetBuffer();

    BufferVK* append = MakeBuffer(64, kVKBufferTargetComputeAppend, kGfxBufferUsageStatic, nullptr);
    ASSERT_NE(append->GetCounterVersion(), nullptr);
    EXPECT_EQ(append->GetCurrentVersion()->GetTexelView(kVKTexelViewFloat), VK_NULL_HANDLE);
    append->SetCounter(7, *m_Recorder);
    append->CopyCounterTo(*structured, 8, *m_Recorder);
    std::uint32_t counted[4] = {};
    ASSERT_TRUE(structured->ReadBack(counted, sizeof(counted), 0, *m_Recorder));
    EXPECT_EQ(counted[2], 7u) << "the counter was copied to offset 8";

    delete structured;
    delete append;
    EndFrame();
    WaitForGPU();
    GetResourceListenerRegistry().Unregister(&listener);
    EXPECT_EQ(std::set<VkBufferView>(listener.views.begin(), listener.views.end()),
              std::set<VkBufferView>(views.begin(), views.end()));
    EXPECT_EQ(listener.buffers.size(), 3u) << "two buffers and the counter";
    EXPECT_EQ(listener.descriptorBuffers.size(), 3u) << "all three are storage buffers";
    EXPECT_NE(std::find(listener.buffers.begin(), listener.buffers.end(), structuredBuffer), listener.buffers.end());
    BeginFrame();
}
