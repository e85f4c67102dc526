#include "Runtime/GfxDevice/vulkan/VKSwapChain.h"

#include <algorithm>
#include <limits>

#include "Platform/Linux/Services/NativeWindowInfo.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKImageCommands.h"
#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ActiveColorSpace.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GfxDevice/vulkan/VKSwapChain.cpp";
constexpr std::uint32_t kWantedImageCount = 3;
constexpr std::uint32_t kSurfaceSizedBySwapChain = 0xFFFFFFFFu;

constexpr VkComponentMapping kIdentityMapping = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                                                 VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};

VkSurfaceCapabilitiesKHR QueryCapabilities(VkPhysicalDevice physicalDevice, VkSurfaceKHR surface)
{
    VkSurfaceCapabilitiesKHR capabilities = {};
    CheckVulkanResult(g_VulkanAPI.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, surface, &capabilities),
                      kSourceFile, __LINE__);
    return capabilities;
}

template <class T, class Query>
void QueryList(dynamic_array<T>& list, Query query)
{
    std::uint32_t count = 0;
    if (!CheckVulkanResult(query(&count, nullptr), kSourceFile, __LINE__) || !list.resize(count))
        return;
    // VK_INCOMPLETE (the list grew between the calls) still leaves count valid entries.
    if (!CheckVulkanResult(query(&count, list.data()), kSourceFile, __LINE__))
        count = 0;
    list.resize(std::min<std::size_t>(count, list.size()));
}
} // namespace

bool IsSRGBSurfaceFormat(VkFormat format)
{
    switch (format)
    {
        case VK_FORMAT_R8_SRGB:
        case VK_FORMAT_R8G8_SRGB:
        case VK_FORMAT_R8G8B8_SRGB:
        case VK_FORMAT_B8G8R8_SRGB:
        case VK_FORMAT_R8G8B8A8_SRGB:
        case VK_FORMAT_B8G8R8A8_SRGB:
        case VK_FORMAT_A8B8G8R8_SRGB_PACK32:
            return true;
        default:
            return false;
    }
}

bool ChooseSurfaceFormat(const VkSurfaceFormatKHR* formats, std::uint32_t count, bool linearColorSpace,
                         VkSurfaceFormatKHR& chosen)
{
    if (count == 0)
        return false;
    chosen = formats[0];
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (IsSRGBSurfaceFormat(formats[i].format) == linearColorSpace)
        {
            chosen = formats[i];
            break;
        }
    }
    return true;
}

VkPresentModeKHR ChoosePresentMode(const VkPresentModeKHR* modes, std::uint32_t count, int vsyncCount)
{
    static constexpr VkPresentModeKHR kSynced[] = {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR};
    static constexpr VkPresentModeKHR kUnsynced[] = {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_RELAXED_KHR,
                                                     VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR};
    const VkPresentModeKHR* preferred = vsyncCount != 0 ? kSynced : kUnsynced;
    const std::size_t preferredCount = vsyncCount != 0 ? std::size(kSynced) : std::size(kUnsynced);
    for (std::size_t p = 0; p < preferredCount; ++p)
    {
        if (std::find(modes, modes + count, preferred[p]) != modes + count)
            return preferred[p];
    }
    return VK_PRESENT_MODE_FIFO_KHR;
}

std::uint32_t ChooseImageCount(const VkSurfaceCapabilitiesKHR& capabilities)
{
    std::uint32_t count = std::max(kWantedImageCount, capabilities.minImageCount);
    if (capabilities.maxImageCount != 0)
        count = std::min(count, capabilities.maxImageCount);
    return count;
}

bool ChooseSurfaceExtent(const VkSurfaceCapabilitiesKHR& capabilities, std::int32_t requestedWidth,
                         std::int32_t requestedHeight, VkExtent2D& extent)
{
    extent = capabilities.currentExtent;
    if (extent.width == kSurfaceSizedBySwapChain && extent.height == kSurfaceSizedBySwapChain)
    {
        extent.width = std::clamp(static_cast<std::uint32_t>(std::max(requestedWidth, 1)),
                                  capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
        extent.height = std::clamp(static_cast<std::uint32_t>(std::max(requestedHeight, 1)),
                                   capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
    }
    return extent.width != 0 && extent.height != 0 && extent.width != kSurfaceSizedBySwapChain &&
           extent.height != kSurfaceSizedBySwapChain;
}

VKSwapChain::VKSwapChain(const VKContext& context, VKImageFactory& factory, DeferredReleaseQueue& releaseQueue)
    : m_Device(context.device), m_PresentQueue(context.presentQueue), m_QueueFamilyIndex(context.queueFamilyIndex),
      m_Instance(context.instance), m_PhysicalDevice(context.physicalDevice), m_Factory(factory),
      m_ReleaseQueue(releaseQueue)
{
}

VKSwapChain::~VKSwapChain()
{
    Destroy();
}

bool VKSwapChain::Reinitialize(const SwapChainParameters& parameters, VKCommandBuffer* commandBuffer)
{
    if (m_SwapChain != VK_NULL_HANDLE || m_Surface != VK_NULL_HANDLE)
        Destroy();
    m_Parameters = parameters;
    return Create(commandBuffer);
}

bool VKSwapChain::CreateSurface()
{
    NativeWindowInfo window;
    if (!GetNativeWindowInfo(window, m_Parameters.nativeWindow))
    {
        LogPrintf("Vulkan: the player window has no X11 window to present to\n");
        return false;
    }
    VkXlibSurfaceCreateInfoKHR info = {};
    info.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
    info.dpy = window.display;
    info.window = window.window;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    const VkResult result = g_VulkanAPI.vkCreateXlibSurfaceKHR(m_Instance, &info, nullptr, &surface);
    if (result != VK_SUCCESS)
    {
        ReportVulkanResult(result, kSourceFile, __LINE__);
        return false;
    }
    m_Surface = surface;
    VkBool32 supported = VK_FALSE;
    if (!CheckVulkanResult(g_VulkanAPI.vkGetPhysicalDeviceSurfaceSupportKHR(m_PhysicalDevice, m_QueueFamilyIndex,
                                                                           m_Surface, &supported),
                           kSourceFile, __LINE__) ||
        supported != VK_TRUE)
    {
        LogPrintf("Vulkan: the window surface cannot be presented from queue family %u\n", m_QueueFamilyIndex);
        return false;
    }
    return true;
}

bool VKSwapChain::CanBlitFormat(VkFormat format) const
{
    VkFormatProperties properties = {};
    g_VulkanAPI.vkGetPhysicalDeviceFormatProperties(m_PhysicalDevice, format, &properties);
    const VkFormatFeatureFlags needed = VK_FORMAT_FEATURE_BLIT_SRC_BIT | VK_FORMAT_FEATURE_BLIT_DST_BIT;
    return (properties.optimalTilingFeatures & needed) == needed;
}

bool VKSwapChain::Create(VKCommandBuffer* commandBuffer)
{
    if (!CreateSurface())
    {
        Destroy();
        return false;
    }
    const VkSurfaceCapabilitiesKHR capabilities = QueryCapabilities(m_PhysicalDevice, m_Surface);
    VkExtent2D surfaceExtent;
    if (!ChooseSurfaceExtent(capabilities, m_Parameters.requestedWidth, m_Parameters.requestedHeight, surfaceExtent))
    {
        LogPrintf("Vulkan: the window surface is empty (%u x %u); no swap chain\n", capabilities.currentExtent.width,
                  capabilities.currentExtent.height);
        Destroy();
        return false;
    }

    dynamic_array<VkSurfaceFormatKHR> formats(kMemTempAlloc);
    QueryList(formats, [&](std::uint32_t* count, VkSurfaceFormatKHR* list) {
        return g_VulkanAPI.vkGetPhysicalDeviceSurfaceFormatsKHR(m_PhysicalDevice, m_Surface, count, list);
    });
    VkSurfaceFormatKHR surfaceFormat;
    if (!ChooseSurfaceFormat(formats.data(), static_cast<std::uint32_t>(formats.size()), GetActiveColorSpace() == 1,
                             surfaceFormat))
    {
        LogPrintf("Vulkan: the window surface reports no formats; no swap chain\n");
        Destroy();
        return false;
    }
    m_Format.store(surfaceFormat.format, std::memory_order_release);

    dynamic_array<VkPresentModeKHR> modes(kMemTempAlloc);
    QueryList(modes, [&](std::uint32_t* count, VkPresentModeKHR* list) {
        return g_VulkanAPI.vkGetPhysicalDeviceSurfacePresentModesKHR(m_PhysicalDevice, m_Surface, count, list);
    });
    m_PresentMode = ChoosePresentMode(modes.data(), static_cast<std::uint32_t>(modes.size()), m_Parameters.vsyncCount);

    const bool sizesDiffer = surfaceExtent.width != static_cast<std::uint32_t>(m_Parameters.requestedWidth) ||
                             surfaceExtent.height != static_cast<std::uint32_t>(m_Parameters.requestedHeight);
    // A requested size that is no size at all renders at the surface's.
    const bool requestUsable = m_Parameters.requestedWidth > 0 && m_Parameters.requestedHeight > 0;
    m_UsesCopyImages = sizesDiffer && requestUsable && CanBlitFormat(surfaceFormat.format);
    if (sizesDiffer && requestUsable && !m_UsesCopyImages)
        LogPrintf("Vulkan: swap-chain format %d cannot be scaled; rendering at the window's size\n",
                  static_cast<int>(surfaceFormat.format));
    m_Extent = m_UsesCopyImages ? VkExtent2D{static_cast<std::uint32_t>(m_Parameters.requestedWidth),
                                             static_cast<std::uint32_t>(m_Parameters.requestedHeight)}
                                : surfaceExtent;

    const VkSurfaceCapabilitiesKHR limits = QueryCapabilities(m_PhysicalDevice, m_Surface);
    VkSwapchainCreateInfoKHR info = {};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = m_Surface;
    info.minImageCount = ChooseImageCount(limits);
    info.imageFormat = surfaceFormat.format;
    info.imageColorSpace = surfaceFormat.colorSpace;
    info.imageExtent = surfaceExtent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (capabilities.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT)
        info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = (limits.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR)
                            ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR
                            : limits.currentTransform;
    info.compositeAlpha = (capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                              ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                              : VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    info.presentMode = m_PresentMode;
    info.clipped = VK_TRUE;
    const VkResult result = g_VulkanAPI.vkCreateSwapchainKHR(m_Device, &info, nullptr, &m_SwapChain);
    if (result != VK_SUCCESS || m_SwapChain == VK_NULL_HANDLE)
    {
        ReportVulkanResult(result, kSourceFile, __LINE__);
        m_SwapChain = VK_NULL_HANDLE;
        Destroy();
        return false;
    }
    if (!CreateImages(surfaceExtent))
    {
        Destroy();
        return false;
    }
    if (commandBuffer != nullptr)
        ClearImages(*commandBuffer);
    return true;
}

bool VKSwapChain::CreateImages(VkExtent2D surfaceExtent)
{
    dynamic_array<VkImage> handles(kMemTempAlloc);
    QueryList(handles, [&](std::uint32_t* count, VkImage* list) {
        return g_VulkanAPI.vkGetSwapchainImagesKHR(m_Device, m_SwapChain, count, list);
    });
    if (handles.empty())
    {
        LogPrintf("Vulkan: the swap chain has no images\n");
        return false;
    }
    const VkFormat format = GetFormat();
    for (VkImage handle : handles)
    {
        VKImage* image = MOXEL_NEW(VKImage, kMemGfxDevice, m_Device);
        image->image = handle;
        image->aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        image->layout = VK_IMAGE_LAYOUT_UNDEFINED;
        image->usage =
            VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        image->format = format;
        image->extent = {surfaceExtent.width, surfaceExtent.height, 1};
        image->dimension = kVKImageDimension2D;
        m_Images.push_back(image);
        image->CreateViews(kIdentityMapping, VK_FORMAT_UNDEFINED);
        if (!m_UsesCopyImages)
            continue;
        VKImage* copy = CreateCopyImage(
            *image, {static_cast<std::uint32_t>(m_Parameters.requestedWidth),
                     static_cast<std::uint32_t>(m_Parameters.requestedHeight), 1});
        if (copy == nullptr)
            return false;
        m_CopyImages.push_back(copy);
    }
    return true;
}

VKImage* VKSwapChain::CreateCopyImage(const VKImage& source, VkExtent3D extent)
{
    VKImageDescription description;
    description.dimension = kVKImageDimension2D;
    description.layerCount = static_cast<std::uint32_t>(source.layerCount);
    description.mipCount = static_cast<std::uint32_t>(source.mipCount);
    description.extent = extent;
    description.format = source.format;
    // The device renders the back buffer into the copy image before it is scaled.
    description.usage =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    VKImage* copy = m_Factory.CreateImage(description);
    if (copy != nullptr)
        copy->CreateViews(kIdentityMapping, VK_FORMAT_UNDEFINED);
    return copy;
}

void VKSwapChain::ClearImages(VKCommandBuffer& commandBuffer)
{
    for (VKImage* image : m_Images)
    {
        // Held in the clear's own layout, so that the clear's scope leaves the contents in place.
        SetImageLayout(commandBuffer, *image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                       VK_PIPELINE_STAGE_TRANSFER_BIT);
        ClearImageColor(commandBuffer, *image, VkClearColorValue{});
        SetImageLayout(commandBuffer, *image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                       VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    }
}

void VKSwapChain::Destroy()
{
    for (std::size_t i = 0; i < m_Images.size(); ++i)
    {
        // The swap chain owns its images: the wrapper destroys only its views.
        m_Images[i]->image = VK_NULL_HANDLE;
        MOXEL_DELETE(m_Images[i], kMemGfxDevice);
        if (i < m_CopyImages.size())
            ReleaseResource(m_ReleaseQueue, m_CopyImages[i]);
    }
    m_Images.clear();
    m_CopyImages.clear();
    if (m_SwapChain != VK_NULL_HANDLE)
        g_VulkanAPI.vkDestroySwapchainKHR(m_Device, m_SwapChain, nullptr);
    if (m_Surface != VK_NULL_HANDLE)
        g_VulkanAPI.vkDestroySurfaceKHR(m_Instance, m_Surface, nullptr);
    m_SwapChain = VK_NULL_HANDLE;
    m_Surface = VK_NULL_HANDLE;
    m_UsesCopyImages = false;
}

bool VKSwapChain::AcquireNextImage(VkSemaphore signalSemaphore, std::uint32_t* imageIndex,
                                   VKCommandBuffer* commandBuffer)
{
    Mutex::AutoLock lock(m_Mutex);
    // A swap chain that could not be made (a minimised window) is tried again each frame.
    if (m_SwapChain == VK_NULL_HANDLE && !Create(commandBuffer))
        return false;
    constexpr std::uint64_t kNoTimeOut = std::numeric_limits<std::uint64_t>::max();
    VkResult result = g_VulkanAPI.vkAcquireNextImageKHR(m_Device, m_SwapChain, kNoTimeOut, signalSemaphore,
                                                        VK_NULL_HANDLE, imageIndex);
    if (result == VK_ERROR_OUT_OF_DATE_KHR)
    {
        g_VulkanAPI.vkDeviceWaitIdle(m_Device);
        Destroy();
        if (!Create(commandBuffer))
            return false;
        result = g_VulkanAPI.vkAcquireNextImageKHR(m_Device, m_SwapChain, kNoTimeOut, signalSemaphore,
                                                   VK_NULL_HANDLE, imageIndex);
        if (result != VK_SUCCESS)
            ReportVulkanResult(result, kSourceFile, __LINE__);
    }
    else if (result < 0)
        ReportVulkanResult(result, kSourceFile, __LINE__);
    // Only these two hand out an image (a suboptimal one is used until the device resizes); after
    // VK_NOT_READY or VK_TIMEOUT the index is stale and the semaphore stays unsignalled.
    return (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR) && *imageIndex < m_Images.size();
}

VkResult VKSwapChain::Present(VkSemaphore waitSemaphore, std::uint32_t imageIndex)
{
    VkPresentInfoKHR info = {};
    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    info.waitSemaphoreCount = waitSemaphore != VK_NULL_HANDLE ? 1 : 0;
    info.pWaitSemaphores = &waitSemaphore;
    info.swapchainCount = 1;
    Mutex::AutoLock lock(m_Mutex);
    info.pSwapchains = &m_SwapChain;
    info.pImageIndices = &imageIndex;
    if (m_SwapChain == VK_NULL_HANDLE)
        return VK_ERROR_OUT_OF_DATE_KHR;
    const VkResult result = g_VulkanAPI.vkQueuePresentKHR(m_PresentQueue, &info);
    if (result != VK_SUCCESS)
        ReportVulkanResult(result, kSourceFile, __LINE__);
    return result;
}

VKImage* VKSwapChain::GetRenderImage(std::uint32_t imageIndex) const
{
    return m_UsesCopyImages ? GetCopyImage(imageIndex) : GetImage(imageIndex);
}

VKImage* VKSwapChain::GetPresentImage(VKCommandBuffer& commandBuffer, std::uint32_t imageIndex)
{
    VKImage* image = GetImage(imageIndex);
    const VKImage* copy = GetCopyImage(imageIndex);
    if (image == nullptr || !m_UsesCopyImages || copy == nullptr)
        return image;
    SetImageLayout(commandBuffer, *image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                   VK_PIPELINE_STAGE_TRANSFER_BIT);
    const VkOffset3D copyEnd = {static_cast<std::int32_t>(copy->extent.width),
                                static_cast<std::int32_t>(copy->extent.height), 1};
    const VkOffset3D imageEnd = {static_cast<std::int32_t>(image->extent.width),
                                 static_cast<std::int32_t>(image->extent.height), 1};
    BlitImageRegion(commandBuffer, *copy, 0, 0, {0, 0, 0}, copyEnd, *image, 0, 0, {0, 0, 0}, imageEnd);
    copy->Stamp(commandBuffer.GetFrameNumber());
    return image;
}
