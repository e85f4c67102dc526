#include "Runtime/GfxDevice/vulkan/VKFence.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GfxDevice/vulkan/VKFence";

dynamic_array<VkFence> s_FreeFences(kMemDynamicArray);
dynamic_array<VkFence> s_InFlightFences(kMemDynamicArray); // oldest first
std::uint64_t s_FramesInFlight = 0;
// Written by the frame thread only; read by recording threads.
std::atomic<std::uint64_t> s_CompletedFrames{0};

void ReleaseFenceList(void* list)
{
    static_cast<dynamic_array<VkFence>*>(list)->clear();
}

RegisterRuntimeInitializeAndCleanup s_ReleaseFreeFences(nullptr, &ReleaseFenceList, 0, &s_FreeFences);
RegisterRuntimeInitializeAndCleanup s_ReleaseInFlightFences(nullptr, &ReleaseFenceList, 0, &s_InFlightFences);

bool WaitForOldest(VkDevice device)
{
    const VkResult result = g_VulkanAPI.vkWaitForFences(device, 1, &s_InFlightFences[0], VK_TRUE, UINT64_MAX);
    return CheckVulkanResult(result, kSourceFile, __LINE__) && result == VK_SUCCESS;
}

// Moves the oldest count fences to the free list and counts their frames as completed.
void RetireOldest(size_t count)
{
    for (size_t i = 0; i < count; ++i)
        s_FreeFences.push_back(s_InFlightFences[i]);
    s_InFlightFences.erase(s_InFlightFences.begin(), s_InFlightFences.begin() + count);
    s_CompletedFrames.fetch_add(count, std::memory_order_release);
}
} // namespace

std::uint64_t FrameFences::Init(VkDevice device, std::uint64_t count)
{
    s_FramesInFlight = count;
    s_CompletedFrames.store(0, std::memory_order_release);
    s_FreeFences.reserve(count);
    s_InFlightFences.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i)
        s_FreeFences.push_back(CreateFence(device, false));
    return s_CompletedFrames.load(std::memory_order_relaxed) + 1;
}

VkFence FrameFences::NextFrameFence(VkDevice device, std::uint64_t* frameCounter)
{
    if (s_FreeFences.empty())
    {
        // The caller did not retire: the oldest frame must end before its fence can be reused.
        if (s_InFlightFences.empty())
            return VK_NULL_HANDLE;
        WaitForOldest(device);
        RetireOldest(1);
    }
    VkFence fence = s_FreeFences[0];
    s_FreeFences[0] = s_FreeFences.back();
    s_FreeFences.pop_back();
    g_VulkanAPI.vkResetFences(device, 1, &fence);
    if (s_InFlightFences.size() == s_InFlightFences.capacity())
        s_InFlightFences.reserve(s_InFlightFences.capacity() != 0 ? s_InFlightFences.capacity() * 2 : 1);
    s_InFlightFences.push_back(fence);
    ++*frameCounter;
    return fence;
}

bool FrameFences::RetireCompleted(VkDevice device)
{
    if (s_InFlightFences.empty())
        return true;
    bool deviceAlive = true;
    size_t finished = 0;
    if (s_InFlightFences.size() >= s_FramesInFlight)
    {
        deviceAlive = WaitForOldest(device);
        finished = 1;
    }
    while (finished < s_InFlightFences.size())
    {
        const VkResult result = g_VulkanAPI.vkWaitForFences(device, 1, &s_InFlightFences[finished], VK_TRUE, 0);
        if (result == VK_TIMEOUT)
            break;
        if (!CheckVulkanResult(result, kSourceFile, __LINE__))
            deviceAlive = false;
        ++finished;
    }
    RetireOldest(finished);
    return deviceAlive;
}

std::uint64_t FrameFences::GetCompletedFrame()
{
    return s_CompletedFrames.load(std::memory_order_acquire);
}

void FrameFences::Shutdown(VkDevice device)
{
    if (!s_InFlightFences.empty())
        CheckVulkanResult(g_VulkanAPI.vkWaitForFences(device, static_cast<std::uint32_t>(s_InFlightFences.size()),
                                                      s_InFlightFences.data(), VK_TRUE, UINT64_MAX),
                          kSourceFile, __LINE__);
    s_CompletedFrames.fetch_add(s_FramesInFlight, std::memory_order_release);
    for (VkFence fence : s_InFlightFences)
        g_VulkanAPI.vkDestroyFence(device, fence, nullptr);
    for (VkFence fence : s_FreeFences)
        g_VulkanAPI.vkDestroyFence(device, fence, nullptr);
    s_InFlightFences.clear();
    s_FreeFences.clear();
    s_FramesInFlight = 0;
}

std::uint64_t FrameFences::GetFreeCount()
{
    return s_FreeFences.size();
}

std::uint64_t FrameFences::GetInFlightCount()
{
    return s_InFlightFences.size();
}

VkFence CreateFence(VkDevice device, bool signaled)
{
    VkFenceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    info.flags = signaled ? VK_FENCE_CREATE_SIGNALED_BIT : 0;
    VkFence fence = VK_NULL_HANDLE;
    g_VulkanAPI.vkCreateFence(device, &info, nullptr, &fence);
    return fence;
}
