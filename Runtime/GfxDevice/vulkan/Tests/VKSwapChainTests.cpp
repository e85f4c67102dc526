// The swap chain: its choices on faked surface lists, and a swap chain on a window of an Xvfb server
// of the suite's own, presented on lavapipe under the validation layer. Acquire and present
// failures come from a test's own entry points in the function table.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanImageTest.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/VKRenderSurface.h"
#include "Runtime/GfxDevice/vulkan/VKSwapChain.h"
#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Tests/Support/XvfbServer.h"

namespace
{
VkSurfaceCapabilitiesKHR Limits(std::uint32_t minImages, std::uint32_t maxImages)
{
    VkSurfaceCapabilitiesKHR capabilities = {};
    capabilities.minImageCount = minImages;
    capabilities.maxImageCount = maxImages;
    return capabilities;
}

TEST(VKSwapChainChoiceTest, SurfaceFormatFollowsTheColorSpace)
{
    const VkSurfaceFormatKHR formats[] = {{VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
                                          {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
                                          {VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}};
    VkSurfaceFormatKHR chosen;
    ASSERT_TRUE(ChooseSurfaceFormat(formats + 1, 2, true, chosen));
    EXPECT_EQ(chosen.format, VK_FORMAT_B8G8R8A8_SRGB);
    ASSERT_TRUE(ChooseSurfaceFormat(formats + 1, 2, false, chosen));
    EXPECT_EQ(chosen.format, VK_FORMAT_B8G8R8A8_UNORM);
    // A format above the sRGB range never counts as sRGB.
    ASSERT_TRUE(ChooseSurfaceFormat(formats, 3, false, chosen));
    EXPECT_EQ(chosen.format, VK_FORMAT_A2B10G10R10_UNORM_PACK32);
    EXPECT_FALSE(IsSRGBSurfaceFormat(VK_FORMAT_A2B10G10R10_UNORM_PACK32));
    for (VkFormat format : {VK_FORMAT_R8_SRGB, VK_FORMAT_R8G8_SRGB, VK_FORMAT_R8G8B8_SRGB, VK_FORMAT_B8G8R8_SRGB,
                            VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_A8B8G8R8_SRGB_PACK32})
        EXPECT_TRUE(IsSRGBSurfaceFormat(format)) << format;
    // None of the wanted kind: the first one; none at all: no choice.
    ASSERT_TRUE(ChooseSurfaceFormat(formats + 2, 1, false, chosen));
    EXPECT_EQ(chosen.format, VK_FORMAT_B8G8R8A8_SRGB);
    EXPECT_FALSE(ChooseSurfaceFormat(formats, 0, true, chosen));
}

TEST(VKSwapChainChoiceTest, PresentModeByVerticalSync)
{
    struct Case
    {
        int vsync;
        std::vector<VkPresentModeKHR> modes;
        VkPresentModeKHR expected;
    };
    const Case cases[] = {
        {1, {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR}, VK_PRESENT_MODE_MAILBOX_KHR},
        {1, {VK_PRESENT_MODE_FIFO_KHR}, VK_PRESENT_MODE_FIFO_KHR},
        {2, {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_KHR}, VK_PRESENT_MODE_FIFO_KHR},
        {0, {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_FIFO_RELAXED_KHR}, VK_PRESENT_MODE_FIFO_RELAXED_KHR},
        {0, {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_KHR}, VK_PRESENT_MODE_IMMEDIATE_KHR},
        {0, {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR}, VK_PRESENT_MODE_MAILBOX_KHR},
        {0, {}, VK_PRESENT_MODE_FIFO_KHR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChoosePresentMode(c.modes.data(), static_cast<std::uint32_t>(c.modes.size()), c.vsync), c.expected)
            << "vsync " << c.vsync << ", " << c.modes.size() << " modes";
}

TEST(VKSwapChainChoiceTest, ImageCountWithinTheSurfaceLimits)
{
    EXPECT_EQ(ChooseImageCount(Limits(2, 8)), 3u);
    EXPECT_EQ(ChooseImageCount(Limits(4, 8)), 4u);
    EXPECT_EQ(ChooseImageCount(Limits(2, 2)), 2u);
    EXPECT_EQ(ChooseImageCount(Limits(2, 0)), 3u);
}

TEST(VKSwapChainChoiceTest, ExtentOfTheSurfaceOrChosenWithinItsLimits)
{
    VkSurfaceCapabilitiesKHR capabilities = {};
    capabilities.currentExtent = {1920, 1080};
    VkExtent2D extent;
    ASSERT_TRUE(ChooseSurfaceExtent(capabilities, 1280, 720, extent));
    EXPECT_EQ(extent.width, 1920u);
    EXPECT_EQ(extent.height, 1080u);
    // A surface that leaves the size to the swap chain gets the requested one, within its limits.
    capabilities.currentExtent = {0xFFFFFFFFu, 0xFFFFFFFFu};
    capabilities.minImageExtent = {1, 1};
    capabilities.maxImageExtent = {1024, 1024};
    ASSERT_TRUE(ChooseSurfaceExtent(capabilities, 1280, 720, extent));
    EXPECT_EQ(extent.width, 1024u);
    EXPECT_EQ(extent.height, 720u);
    // A minimised window has an empty surface: no swap chain can be made.
    capabilities.currentExtent = {0, 0};
    EXPECT_FALSE(ChooseSurfaceExtent(capabilities, 1280, 720, extent));
}

PFN_vkCmdBlitImage g_RealBlit = nullptr;
std::atomic<int> g_Blits{0};
void CountingBlit(VkCommandBuffer buffer, VkImage source, VkImageLayout sourceLayout, VkImage destination,
                  VkImageLayout destinationLayout, std::uint32_t count, const VkImageBlit* regions, VkFilter filter)
{
    ++g_Blits;
    g_RealBlit(buffer, source, sourceLayout, destination, destinationLayout, count, regions, filter);
}

std::atomic<int> g_SwapChainsCreated{0};
VkSwapchainCreateInfoKHR g_LastSwapChainInfo = {};
PFN_vkCreateSwapchainKHR g_RealCreateSwapChain = nullptr;
VkResult CountingCreateSwapChain(VkDevice device, const VkSwapchainCreateInfoKHR* info,
                                 const VkAllocationCallbacks* allocator, VkSwapchainKHR* swapChain)
{
    ++g_SwapChainsCreated;
    g_LastSwapChainInfo = *info;
    return g_RealCreateSwapChain(device, info, allocator, swapChain);
}

int g_ColorSpace = 0;
int TestColorSpace()
{
    return g_ColorSpace;
}

// Swap chains on a 200 x 150 window of the suite's X server.
class VKSwapChainTest : public VulkanImageTest
{
protected:
    static void SetUpTestSuite() { SuiteXvfbServer::Start("320x240x24"); }
    static void TearDownTestSuite() { SuiteXvfbServer::Stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(SuiteXvfbServer::IsRunning()) << "Xvfb could not be started";
        m_VideoDriver = std::make_unique<ScopedEnvironmentVariable>("SDL_VIDEODRIVER", "x11");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_Window = SDL_CreateWindow("swap chain", 0, 0, kWindowWidth, kWindowHeight, SDL_WINDOW_SHOWN);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        g_ColorSpace = 1;
        SetActiveColorSpaceQuery(&TestColorSpace);
        VulkanImageTest::SetUp();
        if (HasFatalFailure())
            return;
        StartImages();
        m_SwapChain = std::make_unique<VKSwapChain>(*m_Context, *m_Factory, m_ReleaseQueue);
        VkSemaphoreCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
        for (VkSemaphore& semaphore : m_Semaphores)
            ASSERT_EQ(g_VulkanAPI.vkCreateSemaphore(m_Device, &info, nullptr, &semaphore), VK_SUCCESS);
    }

    void TearDown() override
    {
        if (m_Device != VK_NULL_HANDLE)
        {
            g_VulkanAPI.vkDeviceWaitIdle(m_Device);
            m_SwapChain.reset();
            for (VkSemaphore semaphore : m_Semaphores)
                g_VulkanAPI.vkDestroySemaphore(m_Device, semaphore, nullptr);
            StopImages();
        }
        VulkanImageTest::TearDown();
        SetActiveColorSpaceQuery(nullptr);
        if (m_Window != nullptr)
            SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    SwapChainParameters Parameters(int width, int height, int vsync)
    {
        SwapChainParameters parameters = {};
        parameters.nativeWindow = m_Window;
        parameters.windowWidth = kWindowWidth;
        parameters.windowHeight = kWindowHeight;
        parameters.requestedWidth = width;
        parameters.requestedHeight = height;
        parameters.vsyncCount = vsync;
        parameters.sampleCount = 1;
        return parameters;
    }

    // Acquires, clears the back buffer to the colour, presents and ends the frame; the present
    // image's texels when asked for (read before presentation).
    std::vector<std::uint8_t> PresentFrame(const VkClearColorValue& color, bool readBack = false)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(m_SwapChain->AcquireNextImage(m_Semaphores[0], &index, m_Recorder));
        VKImage* target = m_SwapChain->GetRenderImage(index);
        EXPECT_NE(target, nullptr);
        if (target == nullptr)
            return {};
        SetImageLayout(*m_Recorder, *target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                       VK_PIPELINE_STAGE_TRANSFER_BIT);
        ClearImageColor(*m_Recorder, *target, color);
        VKImage* present = m_SwapChain->GetPresentImage(*m_Recorder, index);
        std::vector<std::uint8_t> texels;
        VKBufferResource* buffer = nullptr;
        if (readBack)
            buffer = CopyImageToBuffer(*m_Recorder, *present, Allocator(), {0, 0, 0}, present->extent);
        SetImageLayout(*m_Recorder, *present, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_PIPELINE_STAGE_TRANSFER_BIT,
                       VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
        VkCommandBuffer commands = m_Recorder->End();
        EXPECT_TRUE(FrameFences::RetireCompleted(m_Device));
        VkFence fence = FrameFences::NextFrameFence(m_Device, &m_Frame);
        const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_TRANSFER_BIT;
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.waitSemaphoreCount = 1;
        submit.pWaitSemaphores = &m_Semaphores[0];
        submit.pWaitDstStageMask = &waitStage;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        submit.signalSemaphoreCount = 1;
        submit.pSignalSemaphores = &m_Semaphores[1];
        EXPECT_EQ(g_VulkanAPI.vkQueueSubmit(m_Context->graphicsQueue, 1, &submit, fence), VK_SUCCESS);
        EXPECT_EQ(m_SwapChain->Present(m_Semaphores[1], index), VK_SUCCESS);
        WaitForGPU();
        if (buffer != nullptr)
        {
            const std::uint8_t* bytes = static_cast<const std::uint8_t*>(buffer->GetMapped());
            texels.assign(bytes, bytes + buffer->GetSize());
            m_ReleaseQueue.Release(buffer);
        }
        BeginFrame();
        return texels;
    }

    static constexpr int kWindowWidth = 200;
    static constexpr int kWindowHeight = 150;
    std::unique_ptr<ScopedEnvironmentVariable> m_VideoDriver;
    SDL_Window* m_Window = nullptr;
    std::unique_ptr<VKSwapChain> m_SwapChain;
    VkSemaphore m_Semaphores[2] = {};
};

TEST_F(VKSwapChainTest, ChoicesFromTheSurfacesRealAnswers)
{
    ScopedEntryPoint<PFN_vkCreateSwapchainKHR> create(g_VulkanAPI.vkCreateSwapchainKHR, &CountingCreateSwapChain);
    g_RealCreateSwapChain = create.Original();
    ASSERT_TRUE(m_SwapChain->Reinitialize(Parameters(kWindowWidth, kWindowHeight, 1), nullptr));
    // Three images asked for within the surface's limits; the driver may make more.
    VkSurfaceCapabilitiesKHR limits = {};
    ASSERT_EQ(g_VulkanAPI.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_Context->physicalDevice,
                                                                    g_LastSwapChainInfo.surface, &limits),
              VK_SUCCESS);
    std::uint32_t wanted = std::max(3u, limits.minImageCount);
    if (limits.maxImageCount != 0)
        wanted = std::min(wanted, limits.maxImageCount);
    EXPECT_EQ(g_LastSwapChainInfo.minImageCount, wanted);
    EXPECT_GE(m_SwapChain->GetImageCount(), wanted);
    EXPECT_EQ(g_LastSwapChainInfo.imageExtent.width, 200u);
    EXPECT_EQ(g_LastSwapChainInfo.imageExtent.height, 150u);
    EXPECT_EQ(g_LastSwapChainInfo.imageUsage & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
              VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    EXPECT_EQ(g_LastSwapChainInfo.preTransform, VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR);
    EXPECT_EQ(m_SwapChain->GetFormat(), VK_FORMAT_B8G8R8A8_SRGB);
    EXPECT_EQ(m_SwapChain->GetPresentMode(), VK_PRESENT_MODE_MAILBOX_KHR);
    EXPECT_FALSE(m_SwapChain->UsesCopyImages());
    EXPECT_EQ(m_SwapChain->GetExtent().width, 200u);
    EXPECT_EQ(m_SwapChain->GetExtent().height, 150u);
    EXPECT_EQ(m_SwapChain->GetRenderImage(0), m_SwapChain->GetImage(0));
    EXPECT_EQ(m_SwapChain->GetRenderImage(m_SwapChain->GetImageCount()), nullptr);

    g_ColorSpace = 0;
    ASSERT_TRUE(m_SwapChain->Reinitialize(Parameters(kWindowWidth, kWindowHeight, 0), nullptr));
    EXPECT_EQ(m_SwapChain->GetFormat(), VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(m_SwapChain->GetPresentMode(), VK_PRESENT_MODE_IMMEDIATE_KHR);
    EXPECT_EQ(m_SwapChain->GetParameters().vsyncCount, 0);
}

TEST_F(VKSwapChainTest, FramesPresentAndCreationClearsTheImages)
{
    ASSERT_TRUE(m_SwapChain->Reinitialize(Parameters(kWindowWidth, kWindowHeight, 0), m_Recorder));
    for (std::uint32_t i = 0; i < m_SwapChain->GetImageCount(); ++i)
        EXPECT_EQ(m_SwapChain->GetImage(i)->layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    g_Blits = 0;
    ScopedEntryPoint<PFN_vkCmdBlitImage> counting(g_VulkanAPI.vkCmdBlitImage, &CountingBlit);
    g_RealBlit = counting.Original();
    // The same-size path records no blit.
    const std::vector<std::uint8_t> texels = PresentFrame({{0.0f, 1.0f, 0.0f, 1.0f}}, true);
    EXPECT_EQ(g_Blits.load(), 0);
    ASSERT_EQ(texels.size(), 200u * 150u * 4u);
    for (std::size_t i = 0; i < texels.size(); i += 4)
        ASSERT_EQ(texels[i + 1], 255) << "texel " << i / 4;
    PresentFrame({{0.0f, 0.0f, 1.0f, 1.0f}});
}

TEST_F(VKSwapChainTest, ASmallerBackBufferRendersIntoCopyImagesBlittedAtEveryPresent)
{
    ASSERT_TRUE(m_SwapChain->Reinitialize(Parameters(100, 50, 0), nullptr));
    ASSERT_TRUE(m_SwapChain->UsesCopyImages());
    EXPECT_EQ(m_SwapChain->GetExtent().width, 100u);
    EXPECT_EQ(m_SwapChain->GetExtent().height, 50u);
    for (std::uint32_t i = 0; i < m_SwapChain->GetImageCount(); ++i)
    {
        const VKImage* copy = m_SwapChain->GetCopyImage(i);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->extent.width, 100u);
        EXPECT_EQ(copy->extent.height, 50u);
        EXPECT_TRUE(copy->usage & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
        EXPECT_EQ(m_SwapChain->GetImage(i)->extent.width, 200u);
        EXPECT_EQ(m_SwapChain->GetRenderImage(i), copy);
    }
    g_Blits = 0;
    ScopedEntryPoint<PFN_vkCmdBlitImage> counting(g_VulkanAPI.vkCmdBlitImage, &CountingBlit);
    g_RealBlit = counting.Original();
    // The whole 100 x 50 picture is scaled onto the whole 200 x 150 image.
    const std::vector<std::uint8_t> texels = PresentFrame({{1.0f, 0.0f, 0.0f, 1.0f}}, true);
    ASSERT_EQ(texels.size(), 200u * 150u * 4u);
    for (std::size_t i = 0; i < texels.size(); i += 4)
        ASSERT_EQ(texels[i + 2], 255) << "texel " << i / 4; // B8G8R8A8: red is the third byte
    PresentFrame({{0.0f, 0.0f, 1.0f, 1.0f}});
    PresentFrame({{0.0f, 1.0f, 0.0f, 1.0f}});
    EXPECT_EQ(g_Blits.load(), 3);
}

// The acquire entry of the table, steered by the test.
std::atomic<int> g_AcquireCalls{0};
std::vector<VkResult> g_AcquireResults;
PFN_vkAcquireNextImageKHR g_RealAcquire = nullptr;
VkResult SteeredAcquire(VkDevice device, VkSwapchainKHR swapChain, std::uint64_t timeout, VkSemaphore semaphore,
                        VkFence fence, std::uint32_t* index)
{
    const int call = g_AcquireCalls++;
    const VkResult result = call < static_cast<int>(g_AcquireResults.size()) ? g_AcquireResults[call] : VK_SUCCESS;
    // Results that hand out an image take a real one; the others leave the semaphore alone.
    if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR)
        return g_RealAcquire(device, swapChain, timeout, semaphore, fence, index) == VK_SUCCESS ? result
                                                                                             : VK_ERROR_UNKNOWN;
    *index = 1234;
    return result;
}


TEST_F(VKSwapChainTest, AcquireResultsRecreateAcceptOrSkipTheFrame)
{
    ASSERT_TRUE(m_SwapChain->Reinitialize(Parameters(kWindowWidth, kWindowHeight, 0), nullptr));
    ScopedEntryPoint<PFN_vkAcquireNextImageKHR> acquire(g_VulkanAPI.vkAcquireNextImageKHR, &SteeredAcquire);
    g_RealAcquire = acquire.Original();
    ScopedEntryPoint<PFN_vkCreateSwapchainKHR> create(g_VulkanAPI.vkCreateSwapchainKHR, &CountingCreateSwapChain);
    g_RealCreateSwapChain = create.Original();
    struct Case
    {
        std::vector<VkResult> results;
        bool acquired;
        int acquireCalls;
        int swapChainsMade;
        const char* report;
    };
    const Case cases[] = {
        {{VK_SUBOPTIMAL_KHR}, true, 1, 0, nullptr},
        {{VK_ERROR_OUT_OF_DATE_KHR, VK_SUCCESS}, true, 2, 1, nullptr},
        {{VK_ERROR_OUT_OF_DATE_KHR, VK_ERROR_OUT_OF_DATE_KHR}, false, 2, 1,
         "Vulkan error VK_ERROR_OUT_OF_DATE_KHR (-1000001004)"},
        {{VK_NOT_READY}, false, 1, 0, nullptr},
        {{VK_TIMEOUT}, false, 1, 0, nullptr},
        {{VK_ERROR_SURFACE_LOST_KHR}, false, 1, 0, "Vulkan error VK_ERROR_SURFACE_LOST_KHR (-1000000000)"},
    };
    for (const Case& c : cases)
    {
        g_AcquireResults = c.results;
        g_AcquireCalls = 0;
        g_SwapChainsCreated = 0;
        LogCapture log;
        std::uint32_t index = 0;
        const bool acquired = m_SwapChain->AcquireNextImage(m_Semaphores[0], &index, nullptr);
        EXPECT_EQ(acquired, c.acquired) << c.results[0];
        EXPECT_EQ(g_AcquireCalls.load(), c.acquireCalls) << c.results[0];
        EXPECT_EQ(g_SwapChainsCreated.load(), c.swapChainsMade) << c.results[0];
        if (c.report != nullptr)
            EXPECT_NE(log.Output().find(c.report), std::string::npos) << log.Output();
        else
            EXPECT_EQ(log.Output().find("Vulkan error"), std::string::npos) << log.Output();
        if (acquired)
        {
            EXPECT_LT(index, m_SwapChain->GetImageCount());
            // The image goes back to the swap chain through a present of a frame that used it.
            VkSubmitInfo submit = {};
            submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
            const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
            submit.waitSemaphoreCount = 1;
            submit.pWaitSemaphores = &m_Semaphores[0];
            submit.pWaitDstStageMask = &waitStage;
            submit.signalSemaphoreCount = 1;
            submit.pSignalSemaphores = &m_Semaphores[1];
            SetImageLayout(*m_Recorder, *m_SwapChain->GetImage(index), VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                           VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
            VkCommandBuffer commands = m_Recorder->End();
            submit.commandBufferCount = 1;
            submit.pCommandBuffers = &commands;
            ASSERT_EQ(g_VulkanAPI.vkQueueSubmit(m_Context->graphicsQueue, 1, &submit, VK_NULL_HANDLE), VK_SUCCESS);
            EXPECT_EQ(m_SwapChain->Present(m_Semaphores[1], index), VK_SUCCESS);
            WaitForGPU();
            BeginFrame();
        }
    }
}

VkResult OutOfDatePresent(VkQueue, const VkPresentInfoKHR*)
{
    return VK_ERROR_OUT_OF_DATE_KHR;
}

TEST_F(VKSwapChainTest, AFailedPresentIsReportedAndChangesNothing)
{
    ASSERT_TRUE(m_SwapChain->Reinitialize(Parameters(kWindowWidth, kWindowHeight, 0), nullptr));
    const VKImage* before = m_SwapChain->GetImage(0);
    ScopedEntryPoint<PFN_vkQueuePresentKHR> present(g_VulkanAPI.vkQueuePresentKHR, &OutOfDatePresent);
    LogCapture log;
    EXPECT_EQ(m_SwapChain->Present(VK_NULL_HANDLE, 0), VK_ERROR_OUT_OF_DATE_KHR);
    EXPECT_NE(log.Output().find("Vulkan error VK_ERROR_OUT_OF_DATE_KHR (-1000001004) file: "
                                "Runtime/GfxDevice/vulkan/VKSwapChain.cpp, line: "),
              std::string::npos)
        << log.Output();
    EXPECT_TRUE(m_SwapChain->IsCreated());
    EXPECT_EQ(m_SwapChain->GetImage(0), before);
}

TEST_F(VKSwapChainTest, AWindowWithoutAnX11SurfaceMakesNoSwapChain)
{
    LogCapture log;
    SwapChainParameters parameters = Parameters(kWindowWidth, kWindowHeight, 0);
    parameters.nativeWindow = nullptr;
    EXPECT_FALSE(m_SwapChain->Reinitialize(parameters, nullptr));
    EXPECT_FALSE(m_SwapChain->IsCreated());
    EXPECT_EQ(m_SwapChain->GetImageCount(), 0u);
    std::uint32_t index = 0;
    EXPECT_FALSE(m_SwapChain->AcquireNextImage(m_Semaphores[0], &index, nullptr));
}
} // namespace

namespace
{
TEST_F(VKSwapChainTest, BackBufferSurfacesRenderIntoTheSwapChainsImages)
{
    VkPhysicalDeviceProperties properties = {};
    g_VulkanAPI.vkGetPhysicalDeviceProperties(m_Context->physicalDevice, &properties);
    const VulkanCaps saved = GetVulkanCaps();
    GetVulkanCaps().colorSampleCounts = properties.limits.framebufferColorSampleCounts;
    GetVulkanCaps().depthSampleCounts = properties.limits.framebufferDepthSampleCounts;
    ASSERT_TRUE(m_SwapChain->Reinitialize(Parameters(100, 50, 0), nullptr));
    VKTextureRegistry textures(*m_Factory);
    RenderSurfaceVK color;
    RenderSurfaceVK depth;
    InitSurfaceRecord(color);
    InitSurfaceRecord(depth);
    InitBackBufferColor(color, m_SwapChain.get());
    InitBackBufferDepth(depth);

    ASSERT_TRUE(SetupBackBufferColor(color, *m_Recorder, *m_Factory, 1, 1));
    EXPECT_EQ(color.privateImage, nullptr);
    EXPECT_EQ(GetRenderImage(color, 1), m_SwapChain->GetCopyImage(1));
    EXPECT_EQ(GetRenderImage(color, 99), nullptr);
    EXPECT_EQ(m_SwapChain->GetCopyImage(1)->layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(GetSurfaceFormat(color), m_SwapChain->GetFormat());
    EXPECT_EQ(GetSurfaceExtent(color).width, 100u);
    EXPECT_EQ(GetResolveTarget(color, 1), nullptr);

    // Multisampled: rendered into an image of the swap chain's format, resolved onto its image.
    ASSERT_TRUE(SetupBackBufferColor(color, *m_Recorder, *m_Factory, 0, 4));
    ASSERT_NE(color.privateImage, nullptr);
    EXPECT_EQ(color.privateImage->samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(color.privateImage->format, m_SwapChain->GetFormat());
    EXPECT_EQ(GetRenderImage(color, 0), color.privateImage);
    EXPECT_EQ(GetResolveTarget(color, 0), m_SwapChain->GetCopyImage(0));
    EXPECT_TRUE(NeedsResolveInPass(color, true));

    ASSERT_TRUE(SetupBackBufferDepth(depth, *m_Recorder, {*m_Factory, textures}, *m_SwapChain, 2, 4));
    ASSERT_NE(depth.privateImage, nullptr);
    EXPECT_EQ(depth.privateImage->samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(depth.privateImage->extent.width, 100u);
    EXPECT_EQ(depth.privateImage->extent.height, 50u);
    // Without back-buffer depth the surface has no image.
    ASSERT_TRUE(SetupBackBufferDepth(depth, *m_Recorder, {*m_Factory, textures}, *m_SwapChain, 0, 4));
    EXPECT_EQ(depth.privateImage, nullptr);

    DestroySurface(color, {*m_Factory, textures});
    DestroySurface(depth, {*m_Factory, textures});
    EXPECT_EQ(color.swapChain, nullptr);
    GetVulkanCaps() = saved;
}
} // namespace
