#pragma once
// The Vulkan entry points. The engine never links against the Vulkan loader: LoadVulkanLibrary
// opens "libvulkan.so.1" at run time and fills the bootstrap entries (enough to create an instance
// and list physical devices); LoadVulkanInstanceFunctions then resolves every other entry through
// the created instance, so that device-level calls too go through the loader's dispatch. All
// Vulkan calls of the device go through g_VulkanAPI.
//
// Loading and unloading run on the thread that creates the graphics device before any other
// thread uses Vulkan; afterwards the table is only read, from any thread, without a lock.

#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan_core.h>

// The Xlib types the Xlib-surface commands name, declared as Xlib declares them, so that this
// header does not bring Xlib's macros into every file of the device.
typedef struct _XDisplay Display;
typedef unsigned long XID;
typedef XID Window;
typedef unsigned long VisualID;
#include <vulkan/vulkan_xlib.h>

// Every entry in loading order. BOOTSTRAP entries come from the library itself; the others from
// vkGetInstanceProcAddr with the live instance: the rest of the core API (CORE), the surface and
// swap-chain extensions (SURFACE, SWAPCHAIN), the display extensions (DISPLAY) and the Xlib surface
// (XLIB).
#define MOXEL_VULKAN_ENTRY_POINTS(BOOTSTRAP, CORE, SURFACE, SWAPCHAIN, DISPLAY, XLIB)                       \
    BOOTSTRAP(vkGetInstanceProcAddr)                                                                        \
    BOOTSTRAP(vkCreateInstance)                                                                             \
    BOOTSTRAP(vkDestroyInstance)                                                                            \
    BOOTSTRAP(vkEnumerateInstanceExtensionProperties)                                                       \
    BOOTSTRAP(vkEnumerateInstanceLayerProperties)                                                           \
    BOOTSTRAP(vkEnumeratePhysicalDevices)                                                                   \
    BOOTSTRAP(vkGetPhysicalDeviceProperties)                                                                \
    CORE(vkGetDeviceProcAddr)                                                                               \
    CORE(vkGetPhysicalDeviceFeatures)                                                                       \
    CORE(vkGetPhysicalDeviceFormatProperties)                                                               \
    CORE(vkGetPhysicalDeviceImageFormatProperties)                                                          \
    CORE(vkGetPhysicalDeviceQueueFamilyProperties)                                                          \
    CORE(vkGetPhysicalDeviceMemoryProperties)                                                               \
    CORE(vkCreateDevice)                                                                                    \
    CORE(vkDestroyDevice)                                                                                   \
    CORE(vkEnumerateDeviceExtensionProperties)                                                              \
    CORE(vkEnumerateDeviceLayerProperties)                                                                  \
    CORE(vkGetDeviceQueue)                                                                                  \
    CORE(vkQueueSubmit)                                                                                     \
    CORE(vkQueueWaitIdle)                                                                                   \
    CORE(vkDeviceWaitIdle)                                                                                  \
    CORE(vkAllocateMemory)                                                                                  \
    CORE(vkFreeMemory)                                                                                      \
    CORE(vkMapMemory)                                                                                       \
    CORE(vkUnmapMemory)                                                                                     \
    CORE(vkFlushMappedMemoryRanges)                                                                         \
    CORE(vkInvalidateMappedMemoryRanges)                                                                    \
    CORE(vkGetDeviceMemoryCommitment)                                                                       \
    CORE(vkBindBufferMemory)                                                                                \
    CORE(vkBindImageMemory)                                                                                 \
    CORE(vkGetBufferMemoryRequirements)                                                                     \
    CORE(vkGetImageMemoryRequirements)                                                                      \
    CORE(vkGetImageSparseMemoryRequirements)                                                                \
    CORE(vkGetPhysicalDeviceSparseImageFormatProperties)                                                    \
    CORE(vkQueueBindSparse)                                                                                 \
    CORE(vkCreateFence)                                                                                     \
    CORE(vkDestroyFence)                                                                                    \
    CORE(vkResetFences)                                                                                     \
    CORE(vkGetFenceStatus)                                                                                  \
    CORE(vkWaitForFences)                                                                                   \
    CORE(vkCreateSemaphore)                                                                                 \
    CORE(vkDestroySemaphore)                                                                                \
    CORE(vkCreateEvent)                                                                                     \
    CORE(vkDestroyEvent)                                                                                    \
    CORE(vkGetEventStatus)                                                                                  \
    CORE(vkSetEvent)                                                                                        \
    CORE(vkResetEvent)                                                                                      \
    CORE(vkCreateQueryPool)                                                                                 \
    CORE(vkDestroyQueryPool)                                                                                \
    CORE(vkGetQueryPoolResults)                                                                             \
    CORE(vkCreateBuffer)                                                                                    \
    CORE(vkDestroyBuffer)                                                                                   \
    CORE(vkCreateBufferView)                                                                                \
    CORE(vkDestroyBufferView)                                                                               \
    CORE(vkCreateImage)                                                                                     \
    CORE(vkDestroyImage)                                                                                    \
    CORE(vkGetImageSubresourceLayout)                                                                       \
    CORE(vkCreateImageView)                                                                                 \
    CORE(vkDestroyImageView)                                                                                \
    CORE(vkCreateShaderModule)                                                                              \
    CORE(vkDestroyShaderModule)                                                                             \
    CORE(vkCreatePipelineCache)                                                                             \
    CORE(vkDestroyPipelineCache)                                                                            \
    CORE(vkGetPipelineCacheData)                                                                            \
    CORE(vkMergePipelineCaches)                                                                             \
    CORE(vkCreateGraphicsPipelines)                                                                         \
    CORE(vkCreateComputePipelines)                                                                          \
    CORE(vkDestroyPipeline)                                                                                 \
    CORE(vkCreatePipelineLayout)                                                                            \
    CORE(vkDestroyPipelineLayout)                                                                           \
    CORE(vkCreateSampler)                                                                                   \
    CORE(vkDestroySampler)                                                                                  \
    CORE(vkCreateDescriptorSetLayout)                                                                       \
    CORE(vkDestroyDescriptorSetLayout)                                                                      \
    CORE(vkCreateDescriptorPool)                                                                            \
    CORE(vkDestroyDescriptorPool)                                                                           \
    CORE(vkResetDescriptorPool)                                                                             \
    CORE(vkAllocateDescriptorSets)                                                                          \
    CORE(vkFreeDescriptorSets)                                                                              \
    CORE(vkUpdateDescriptorSets)                                                                            \
    CORE(vkCreateFramebuffer)                                                                               \
    CORE(vkDestroyFramebuffer)                                                                              \
    CORE(vkCreateRenderPass)                                                                                \
    CORE(vkDestroyRenderPass)                                                                               \
    CORE(vkGetRenderAreaGranularity)                                                                        \
    CORE(vkCreateCommandPool)                                                                               \
    CORE(vkDestroyCommandPool)                                                                              \
    CORE(vkResetCommandPool)                                                                                \
    CORE(vkAllocateCommandBuffers)                                                                          \
    CORE(vkFreeCommandBuffers)                                                                              \
    CORE(vkBeginCommandBuffer)                                                                              \
    CORE(vkEndCommandBuffer)                                                                                \
    CORE(vkResetCommandBuffer)                                                                              \
    CORE(vkCmdBindPipeline)                                                                                 \
    CORE(vkCmdSetViewport)                                                                                  \
    CORE(vkCmdSetScissor)                                                                                   \
    CORE(vkCmdSetLineWidth)                                                                                 \
    CORE(vkCmdSetDepthBias)                                                                                 \
    CORE(vkCmdSetBlendConstants)                                                                            \
    CORE(vkCmdSetDepthBounds)                                                                               \
    CORE(vkCmdSetStencilCompareMask)                                                                        \
    CORE(vkCmdSetStencilWriteMask)                                                                          \
    CORE(vkCmdSetStencilReference)                                                                          \
    CORE(vkCmdBindDescriptorSets)                                                                           \
    CORE(vkCmdBindIndexBuffer)                                                                              \
    CORE(vkCmdBindVertexBuffers)                                                                            \
    CORE(vkCmdDraw)                                                                                         \
    CORE(vkCmdDrawIndexed)                                                                                  \
    CORE(vkCmdDrawIndirect)                                                                                 \
    CORE(vkCmdDrawIndexedIndirect)                                                                          \
    CORE(vkCmdDispatch)                                                                                     \
    CORE(vkCmdDispatchIndirect)                                                                             \
    CORE(vkCmdCopyBuffer)                                                                                   \
    CORE(vkCmdCopyImage)                                                                                    \
    CORE(vkCmdBlitImage)                                                                                    \
    CORE(vkCmdCopyBufferToImage)                                                                            \
    CORE(vkCmdCopyImageToBuffer)                                                                            \
    CORE(vkCmdUpdateBuffer)                                                                                 \
    CORE(vkCmdFillBuffer)                                                                                   \
    CORE(vkCmdClearColorImage)                                                                              \
    CORE(vkCmdClearDepthStencilImage)                                                                       \
    CORE(vkCmdClearAttachments)                                                                             \
    CORE(vkCmdResolveImage)                                                                                 \
    CORE(vkCmdSetEvent)                                                                                     \
    CORE(vkCmdResetEvent)                                                                                   \
    CORE(vkCmdWaitEvents)                                                                                   \
    CORE(vkCmdPipelineBarrier)                                                                              \
    CORE(vkCmdBeginQuery)                                                                                   \
    CORE(vkCmdEndQuery)                                                                                     \
    CORE(vkCmdResetQueryPool)                                                                               \
    CORE(vkCmdWriteTimestamp)                                                                               \
    CORE(vkCmdCopyQueryPoolResults)                                                                         \
    CORE(vkCmdPushConstants)                                                                                \
    CORE(vkCmdBeginRenderPass)                                                                              \
    CORE(vkCmdNextSubpass)                                                                                  \
    CORE(vkCmdEndRenderPass)                                                                                \
    CORE(vkCmdExecuteCommands)                                                                              \
    SURFACE(vkDestroySurfaceKHR)                                                                            \
    SURFACE(vkGetPhysicalDeviceSurfaceSupportKHR)                                                           \
    SURFACE(vkGetPhysicalDeviceSurfaceCapabilitiesKHR)                                                      \
    SURFACE(vkGetPhysicalDeviceSurfaceFormatsKHR)                                                           \
    SURFACE(vkGetPhysicalDeviceSurfacePresentModesKHR)                                                      \
    SWAPCHAIN(vkCreateSwapchainKHR)                                                                         \
    SWAPCHAIN(vkDestroySwapchainKHR)                                                                        \
    SWAPCHAIN(vkGetSwapchainImagesKHR)                                                                      \
    SWAPCHAIN(vkAcquireNextImageKHR)                                                                        \
    SWAPCHAIN(vkQueuePresentKHR)                                                                            \
    DISPLAY(vkGetPhysicalDeviceDisplayPropertiesKHR)                                                        \
    DISPLAY(vkGetPhysicalDeviceDisplayPlanePropertiesKHR)                                                   \
    DISPLAY(vkGetDisplayPlaneSupportedDisplaysKHR)                                                          \
    DISPLAY(vkGetDisplayModePropertiesKHR)                                                                  \
    DISPLAY(vkCreateDisplayModeKHR)                                                                         \
    DISPLAY(vkGetDisplayPlaneCapabilitiesKHR)                                                               \
    DISPLAY(vkCreateDisplayPlaneSurfaceKHR)                                                                 \
    DISPLAY(vkCreateSharedSwapchainsKHR)                                                                    \
    XLIB(vkCreateXlibSurfaceKHR)                                                                            \
    XLIB(vkGetPhysicalDeviceXlibPresentationSupportKHR)                                                     \
    /* end of the list */

struct VulkanEntryPoints
{
#define MOXEL_VULKAN_ENTRY_POINT_MEMBER(name) PFN_##name name;
    MOXEL_VULKAN_ENTRY_POINTS(MOXEL_VULKAN_ENTRY_POINT_MEMBER, MOXEL_VULKAN_ENTRY_POINT_MEMBER,
                              MOXEL_VULKAN_ENTRY_POINT_MEMBER, MOXEL_VULKAN_ENTRY_POINT_MEMBER,
                              MOXEL_VULKAN_ENTRY_POINT_MEMBER, MOXEL_VULKAN_ENTRY_POINT_MEMBER)
#undef MOXEL_VULKAN_ENTRY_POINT_MEMBER
    void* library;
};

constexpr int kVulkanBootstrapEntryPointCount = 7;
constexpr int kVulkanInstanceEntryPointCount = 150;

extern VulkanEntryPoints g_VulkanAPI;

// Opens "libvulkan.so.1" and fills the bootstrap entries; true at once when the library is already
// open. False without a message when the library cannot be opened; false with "Failed to load
// bootstrap Vulkan functions." when one of the bootstrap entries is missing (the library is then
// closed again and a later call may try anew). The first success registers UnloadVulkanLibrary to
// run at process exit.
bool LoadVulkanLibrary();
// LoadVulkanLibrary over another library file: what the loader tests point at.
bool LoadVulkanLibraryFrom(const char* libraryPath);

// Resolves every non-bootstrap entry through vkGetInstanceProcAddr for the instance; an entry the
// implementation does not return stays null.
void LoadVulkanInstanceFunctions(VkInstance instance);

// Clears every entry and closes the library when one is open.
void UnloadVulkanLibrary();

// The name of the first entry the device calls that is still null, or null when all are set: every
// core entry, the surface entries when withSurface is set, the swap-chain entries when
// withSwapchain is set and the Xlib-surface entries when withXlibSurface is set. The display
// entries are never required.
const char* FindMissingVulkanEntryPoint(bool withSurface, bool withSwapchain, bool withXlibSurface);
