#pragma once
// Test fixture over the frame fixture with an image factory: the images a test makes, kept in
// m_Images, are released after it, and an image's texels are read back through a host-visible
// buffer once the GPU has finished.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanFrameTest.h"
#include "Runtime/GfxDevice/vulkan/VKImageCommands.h"
#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"

class VulkanImageTest : public VulkanFrameTest
{
protected:
    // The factory made and the first frame opened; for SetUp, once the frames are set up.
    void StartImages()
    {
        m_Factory = std::make_unique<VKImageFactory>(m_Context->physicalDevice, m_Device, m_ReleaseQueue);
        BeginFrame();
    }

    // The images released and the recorded work finished; for TearDown, before the frames go.
    void StopImages()
    {
        for (VKImage* image : m_Images)
            m_ReleaseQueue.Release(image, true);
        if (m_Recorder != nullptr && m_Recorder->GetCommandBuffer() != VK_NULL_HANDLE)
            FinishRendering();
        // The images' memory belongs to the factory: they go before it.
        if (m_Device != VK_NULL_HANDLE)
            g_VulkanAPI.vkDeviceWaitIdle(m_Device);
        m_ReleaseQueue.DestroyAll();
        m_Factory.reset();
    }

    // The texels of mip 0, layer 0, from the origin over the extent, after the GPU has finished.
    std::vector<std::uint8_t> ReadTexels(const VKImage& image, VkExtent3D extent)
    {
        VKBufferResource* buffer = CopyImageToBuffer(*m_Recorder, image, Allocator(), {0, 0, 0}, extent);
        EXPECT_NE(buffer, nullptr);
        if (buffer == nullptr)
            return {};
        FinishRendering();
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(buffer->GetMapped());
        std::vector<std::uint8_t> texels(bytes, bytes + buffer->GetSize());
        m_ReleaseQueue.Release(buffer);
        return texels;
    }

    std::unique_ptr<VKImageFactory> m_Factory;
    std::vector<VKImage*> m_Images;
};
