#pragma once
// The presentation side of the Vulkan device: the Xlib surface of the player window, the swap chain
// made on it, one VKImage wrapper per swap-chain image and, when the back buffer is rendered at
// another size than the window's surface, one copy image per swap-chain image that is scaled onto
// the swap-chain image at presentation.
//
// The surface format follows the player's colour space, the present mode the vertical-sync setting
// and the image count the surface's limits. Acquiring and presenting hold the swap chain's mutex, so
// a re-creation inside an acquire (the surface went out of date) never overlaps a present from the
// submission thread. Reinitialize takes no lock: the device calls it only once the submission
// thread and the queue are idle.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Runtime/Threads/Mutex.h"

struct SDL_Window;
struct VKContext;
class VKCommandBuffer;
class VKImageFactory;
class DeferredReleaseQueue;

// What the device asks of the swap chain, filled from the screen manager's values. The swap chain
// reads the window, the requested size and the vertical sync count; the rest travels with the
// record, so that a resize can copy it and change only the size.
struct SwapChainParameters
{
    SDL_Window* nativeWindow;
    std::int32_t windowWidth;
    std::int32_t windowHeight;
    std::int32_t requestedWidth;
    std::int32_t requestedHeight;
    std::int32_t refreshRate;
    bool fullscreen;
    bool exclusiveFullscreen; // always false from the screen manager
    std::int32_t vsyncCount;  // 0: no vertical sync
    std::int32_t sampleCount; // the back buffer's multisampling, read by the device
};
using SwapChainConfig = SwapChainParameters;

// The choices of swap-chain creation, on the lists a surface reports.
bool IsSRGBSurfaceFormat(VkFormat format);
// The first sRGB entry in linear colour space, else the first non-sRGB one; the first entry when none
// is of the wanted kind. False for an empty list.
bool ChooseSurfaceFormat(const VkSurfaceFormatKHR* formats, std::uint32_t count, bool linearColorSpace,
                         VkSurfaceFormatKHR& chosen);
// With vertical sync MAILBOX, then FIFO; without it IMMEDIATE, FIFO_RELAXED, MAILBOX, FIFO; FIFO when
// the surface reports none of them.
VkPresentModeKHR ChoosePresentMode(const VkPresentModeKHR* modes, std::uint32_t count, int vsyncCount);
// Three images within the surface's limits (a maximum of 0 is no maximum).
std::uint32_t ChooseImageCount(const VkSurfaceCapabilitiesKHR& capabilities);
// The size of the swap-chain images: the surface's current extent, or, where the surface leaves it
// to the swap chain (0xFFFFFFFF), the requested size within the surface's limits. False for an empty
// surface (a minimised window), which cannot have a swap chain.
bool ChooseSurfaceExtent(const VkSurfaceCapabilitiesKHR& capabilities, std::int32_t requestedWidth,
                         std::int32_t requestedHeight, VkExtent2D& extent);

class VKSwapChain
{
public:
    VKSwapChain(const VKContext& context, VKImageFactory& factory, DeferredReleaseQueue& releaseQueue);
    ~VKSwapChain();
    VKSwapChain(const VKSwapChain&) = delete;
    VKSwapChain& operator=(const VKSwapChain&) = delete;

    // Destroys a swap chain there is, stores the parameters and creates anew.
    bool Reinitialize(const SwapChainParameters& parameters, VKCommandBuffer* commandBuffer);
    // Surface, swap chain and image wrappers (and copy images when the requested size differs from
    // the surface's); the swap-chain images cleared on the command buffer when one is given. False,
    // reported and with nothing made, when the window has no X11 surface, the surface cannot present
    // from the device's queue, reports no formats or is empty, or the swap chain cannot be made.
    bool Create(VKCommandBuffer* commandBuffer);
    // Frees the wrappers (never the swap chain's own images), releases the copy images through the
    // deletion queue, then destroys the swap chain and the surface.
    void Destroy();

    // The next image, signalling the semaphore when it is ready. An out-of-date swap chain is made
    // anew once and asked again. True only when an image was acquired (the index is then the
    // frame's back-buffer index); false when the frame must be skipped: the semaphore will not be
    // signalled and must not be waited on.
    bool AcquireNextImage(VkSemaphore signalSemaphore, std::uint32_t* imageIndex, VKCommandBuffer* commandBuffer);
    // Presents the image once the semaphore is signalled; any result other than VK_SUCCESS is
    // reported (an out-of-date swap chain is made anew by the next acquire). Answers the result.
    VkResult Present(VkSemaphore waitSemaphore, std::uint32_t imageIndex);

    // The image to present for the index: with copy images the copy is first scaled onto the
    // swap-chain image (left in the transfer-destination layout). Null past the list.
    VKImage* GetPresentImage(VKCommandBuffer& commandBuffer, std::uint32_t imageIndex);
    // The image the device renders the back buffer into: the copy image when there are copy images,
    // else the swap-chain image; null past the list.
    VKImage* GetRenderImage(std::uint32_t imageIndex) const;

    // The back buffer's size: the requested size with copy images, else the surface's.
    const VkExtent2D& GetExtent() const { return m_Extent; }
    const SwapChainParameters& GetParameters() const { return m_Parameters; }
    VkFormat GetFormat() const { return m_Format.load(std::memory_order_acquire); }
    VkPresentModeKHR GetPresentMode() const { return m_PresentMode; }
    bool UsesCopyImages() const { return m_UsesCopyImages; }
    bool IsCreated() const { return m_SwapChain != VK_NULL_HANDLE; }
    std::uint32_t GetImageCount() const { return static_cast<std::uint32_t>(m_Images.size()); }
    VKImage* GetImage(std::uint32_t index) const { return index < m_Images.size() ? m_Images[index] : nullptr; }
    VKImage* GetCopyImage(std::uint32_t index) const
    {
        return index < m_CopyImages.size() ? m_CopyImages[index] : nullptr;
    }

private:
    bool CreateSurface();
    bool CreateImages(VkExtent2D surfaceExtent);
    VKImage* CreateCopyImage(const VKImage& source, VkExtent3D extent);
    void ClearImages(VKCommandBuffer& commandBuffer);
    // Whether the copy images can be scaled onto images of the format.
    bool CanBlitFormat(VkFormat format) const;

    VkExtent2D m_Extent = {0, 0};
    Mutex m_Mutex;
    VkSwapchainKHR m_SwapChain = VK_NULL_HANDLE;
    VkSurfaceKHR m_Surface = VK_NULL_HANDLE;
    dynamic_array<VKImage*> m_Images{kMemDynamicArray};
    dynamic_array<VKImage*> m_CopyImages{kMemDynamicArray};
    std::atomic<VkFormat> m_Format{VK_FORMAT_UNDEFINED};
    VkPresentModeKHR m_PresentMode = VK_PRESENT_MODE_FIFO_KHR;
    VkDevice m_Device;
    VkQueue m_PresentQueue;
    std::uint32_t m_QueueFamilyIndex;
    VkInstance m_Instance;
    VkPhysicalDevice m_PhysicalDevice;
    VKImageFactory& m_Factory;
    DeferredReleaseQueue& m_ReleaseQueue;
    SwapChainParameters m_Parameters = {};
    bool m_UsesCopyImages = false;
};
