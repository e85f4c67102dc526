// The deletion queue on real frames of lavapipe: objects stamped with a frame the GPU has not
// finished wait in the queue, in release order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanFrameTest.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"

namespace
{
std::vector<std::string> s_Destroyed;

class NamedResource : public VKResource
{
public:
    explicit NamedResource(const char* name) : m_Name(name) {}
    ~NamedResource() override { s_Destroyed.push_back(m_Name); }

private:
    std::string m_Name;
};

// Releases another object into its queue when it dies, as a shader's sub-program does with its
// GPU program.
class ReleasingResource : public NamedResource
{
public:
    ReleasingResource(const char* name, DeferredReleaseQueue& queue, VKResource* next)
        : NamedResource(name), m_Queue(queue), m_Next(next)
    {
    }
    ~ReleasingResource() override { m_Queue.Release(m_Next, true); }

private:
    DeferredReleaseQueue& m_Queue;
    VKResource* m_Next;
};

class VKDeletionQueueTest : public VulkanFrameTest
{
protected:
    void SetUp() override
    {
        s_Destroyed.clear();
        VulkanFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        BeginFrame();
    }

    // An object used by the frame being recorded.
    NamedResource* UsedNow(const char* name)
    {
        NamedResource* resource = MOXEL_NEW(NamedResource, kMemGfxDevice, name);
        resource->Stamp(m_Recorder->GetFrameNumber());
        return resource;
    }
    NamedResource* Idle(const char* name)
    {
        NamedResource* resource = MOXEL_NEW(NamedResource, kMemGfxDevice, name);
        resource->Stamp(FrameFences::GetCompletedFrame());
        return resource;
    }
};

int s_WaitIdleCalls = 0;
VkResult VKAPI_CALL CountingDeviceWaitIdle(VkDevice device);
PFN_vkDeviceWaitIdle s_RealDeviceWaitIdle = nullptr;
VkResult VKAPI_CALL CountingDeviceWaitIdle(VkDevice device)
{
    ++s_WaitIdleCalls;
    return s_RealDeviceWaitIdle(device);
}
} // namespace

TEST_F(VKDeletionQueueTest, AnObjectOfACompletedFrameDiesAtRelease)
{
    VKDeletionQueue queue(m_Device);
    queue.Release(Idle("idle"));
    EXPECT_EQ(s_Destroyed, std::vector<std::string>{"idle"});
    EXPECT_EQ(queue.GetQueuedCount(), 0u);
    queue.Release(nullptr);
    EXPECT_EQ(queue.GetQueuedCount(), 0u);
}

TEST_F(VKDeletionQueueTest, AnAlwaysDeferredObjectWaitsForTheNextProcessing)
{
    VKDeletionQueue queue(m_Device);
    ReleaseResource(queue, Idle("deferred"), true);
    EXPECT_TRUE(s_Destroyed.empty());
    EXPECT_EQ(queue.GetQueuedCount(), 1u);
    queue.Process();
    EXPECT_EQ(s_Destroyed, std::vector<std::string>{"deferred"});
    EXPECT_EQ(queue.GetQueuedCount(), 0u);
}

TEST_F(VKDeletionQueueTest, AnObjectStaysQueuedWhileAnOlderOneIsInUse)
{
    VKDeletionQueue queue(m_Device);
    NamedResource* older = UsedNow("older");
    EXPECT_TRUE(older->IsInUse());
    queue.Release(older);
    queue.Release(Idle("newer"), true);
    queue.Process();
    EXPECT_TRUE(s_Destroyed.empty()) << "the idle object waits behind the one in use";
    EXPECT_EQ(queue.GetQueuedCount(), 2u);

    EndFrame();
    WaitForGPU();
    queue.Process();
    EXPECT_EQ(s_Destroyed, (std::vector<std::string>{"older", "newer"}));
    BeginFrame();
}

TEST_F(VKDeletionQueueTest, DestroyAllWaitsForTheDeviceFirst)
{
    s_WaitIdleCalls = 0;
    s_RealDeviceWaitIdle = g_VulkanAPI.vkDeviceWaitIdle;
    {
        ScopedEntryPoint<PFN_vkDeviceWaitIdle> wait(g_VulkanAPI.vkDeviceWaitIdle, &CountingDeviceWaitIdle);
        VKDeletionQueue queue(m_Device);
        queue.Release(UsedNow("a"));
        queue.Release(UsedNow("b"));
        queue.DestroyAll();
        EXPECT_EQ(s_WaitIdleCalls, 1);
        EXPECT_EQ(s_Destroyed, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(queue.GetQueuedCount(), 0u);
    }
}

TEST_F(VKDeletionQueueTest, DestroyAllAlsoDestroysWhatTheDestroyedObjectsRelease)
{
    VKDeletionQueue queue(m_Device);
    NamedResource* program = MOXEL_NEW(NamedResource, kMemGfxDevice, "program");
    ReleasingResource* subProgram = MOXEL_NEW(ReleasingResource, kMemGfxDevice, "sub-program", queue, program);
    queue.Release(subProgram, true);
    queue.DestroyAll();
    EXPECT_EQ(s_Destroyed, (std::vector<std::string>{"sub-program", "program"}));
    EXPECT_EQ(queue.GetQueuedCount(), 0u);
}
