// GfxDeviceVK's resources: buffers, texture uploads and copies, render surfaces, resolves and the
// read-back of the bound target. Each operation picks its recorder (the upload recorder for objects
// that have no GPU contents yet, else the current one outside render passes) and holds the device
// mutex where render jobs may create objects at the same time.

#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Textures/GraphicsFormat.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/GfxDevice/vulkan/BufferVK.h"
#include "Runtime/GfxDevice/vulkan/TextureImageHolder.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKImageCommands.h"
#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassSwitcher.h"
#include "Runtime/GfxDevice/vulkan/VKSamplerKeys.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"
#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"

namespace
{
std::uint32_t TargetFlagsOf(const GfxBufferDesc& desc)
{
    switch (desc.target)
    {
    case kGfxBufferTargetIndex:
        return kVKBufferTargetIndex;
    case kGfxBufferTargetCompute:
        // The description says no more than "compute": any compute buffer may also hold the
        // arguments of indirect draws and dispatches.
        return kVKBufferTargetComputeStructured | kVKBufferTargetIndirectArguments;
    default:
        return kVKBufferTargetVertex;
    }
}

RenderSurfaceVK* SurfaceOf(RenderSurface* surface)
{
    return static_cast<RenderSurfaceVK*>(surface);
}

// The texture format and colour space of a graphics format.
struct TextureUploadFormat
{
    int textureFormat;
    int colorSpace;
};
TextureUploadFormat UploadFormatOf(int graphicsFormat, bool useSRGB)
{
    return {GetEquivalentTextureFormat(graphicsFormat), useSRGB && IsSRGBFormat(graphicsFormat) ? 1 : 0};
}

std::uint8_t ToByte(float value)
{
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
}

// Converts one row of read-back texels into RGBA bytes; false for formats read-back does not take.
bool ConvertRowToRGBA32(VkFormat format, const std::uint8_t* source, std::uint8_t* destination, int width)
{
    switch (format)
    {
    case VK_FORMAT_R8G8B8A8_UNORM:
    case VK_FORMAT_R8G8B8A8_SRGB:
        std::memcpy(destination, source, static_cast<std::size_t>(width) * 4);
        return true;
    case VK_FORMAT_B8G8R8A8_UNORM:
    case VK_FORMAT_B8G8R8A8_SRGB:
        for (int x = 0; x < width; ++x)
        {
            destination[4 * x + 0] = source[4 * x + 2];
            destination[4 * x + 1] = source[4 * x + 1];
            destination[4 * x + 2] = source[4 * x + 0];
            destination[4 * x + 3] = source[4 * x + 3];
        }
        return true;
    case VK_FORMAT_R16G16B16A16_SFLOAT:
        for (int i = 0; i < width * 4; ++i)
        {
            std::uint16_t half;
            std::memcpy(&half, source + 2 * i, sizeof(half));
            destination[i] = ToByte(HalfToFloat(half));
        }
        return true;
    case VK_FORMAT_R32G32B32A32_SFLOAT:
        for (int i = 0; i < width * 4; ++i)
        {
            float value;
            std::memcpy(&value, source + 4 * i, sizeof(value));
            destination[i] = ToByte(value);
        }
        return true;
    default:
        return false;
    }
}
} // namespace

int ReadbackTextureFormatOf(VkFormat format)
{
    switch (format)
    {
    case VK_FORMAT_R8G8B8A8_UNORM:
    case VK_FORMAT_R8G8B8A8_SRGB:
        return 4;
    case VK_FORMAT_B8G8R8A8_UNORM:
    case VK_FORMAT_B8G8R8A8_SRGB:
        return 14;
    case VK_FORMAT_R16G16B16A16_SFLOAT:
        return 17;
    case VK_FORMAT_R32G32B32A32_SFLOAT:
        return 20;
    default:
        return 0;
    }
}

bool ClipReadbackRegion(int left, int bottom, int width, int height, int targetWidth, int targetHeight,
                        bool topRowFirst, VKReadbackRegion& region)
{
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return false;
    // In 64 bits: the caller's rectangle may lie anywhere.
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(bottom, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(left) + width, targetWidth);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(bottom) + height, targetHeight);
    if (x1 <= x0 || y1 <= y0)
        return false;
    region.imageX = static_cast<int>(x0);
    region.width = static_cast<int>(x1 - x0);
    region.height = static_cast<int>(y1 - y0);
    // The rectangle is measured from the bottom, as render textures store their rows; the back
    // buffer stores its top row first.
    region.topRowFirst = topRowFirst;
    region.imageY = topRowFirst ? targetHeight - static_cast<int>(y1) : static_cast<int>(y0);
    region.outputX = static_cast<int>(x0 - left);
    region.outputY = static_cast<int>(y0 - bottom);
    return true;
}

GfxBuffer* GfxDeviceVK::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t)
{
    Mutex::AutoLock lock(m_DeviceMutex);
    const BufferVKDesc vulkanDesc = {desc.size, TargetFlagsOf(desc), desc.usage};
    BufferVK* buffer = MOXEL_NEW(BufferVK, kMemGfxDevice, *m_MemoryAllocator, vulkanDesc, initialData,
                                 *GetUploadCommandBuffer());
    if (buffer == nullptr)
        return nullptr;
    RegisterBuffer(buffer);
    if (desc.target == kGfxBufferTargetCompute)
    {
        buffer->SetComputeBufferID(desc.computeBufferID != 0 ? desc.computeBufferID : CreateComputeBufferID());
        RegisterComputeBuffer(buffer->GetComputeBufferID(), buffer);
    }
    return buffer;
}

void GfxDeviceVK::UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t)
{
    if (buffer == nullptr)
        return;
    Mutex::AutoLock lock(m_DeviceMutex);
    static_cast<BufferVK*>(buffer)->Update(data, *GetUploadCommandBuffer(), 0, 0);
}

void* GfxDeviceVK::BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    BufferVK* vulkanBuffer = static_cast<BufferVK*>(buffer);
    const std::uint64_t bufferSize = vulkanBuffer->GetBufferSize();
    if (offset > bufferSize || size > bufferSize - offset)
        return nullptr;
    return vulkanBuffer->BeginWrite(offset);
}

void GfxDeviceVK::EndBufferWrite(GfxBuffer* buffer, std::size_t)
{
    if (buffer != nullptr)
        static_cast<BufferVK*>(buffer)->EndWrite();
}

void GfxDeviceVK::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    Mutex::AutoLock lock(m_DeviceMutex);
    UnregisterBuffer(buffer);
    BufferVK* vulkanBuffer = static_cast<BufferVK*>(buffer);
    if (vulkanBuffer->GetComputeBufferID() != 0)
        UnregisterComputeBuffer(vulkanBuffer->GetComputeBufferID());
    MOXEL_DELETE(vulkanBuffer, kMemGfxDevice);
}

VertexDeclaration* GfxDeviceVK::GetVertexDeclaration(const VertexDeclarationKey& key)
{
    return m_VertexDeclarationCache.GetVertexDeclaration(key);
}

void* GfxDeviceVK::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    return buffer != nullptr ? reinterpret_cast<void*>(static_cast<BufferVK*>(buffer)->GetNativeHandle()) : nullptr;
}

void* GfxDeviceVK::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    return GetNativeVertexBufferPointer(buffer);
}

void* GfxDeviceVK::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    BufferVK* buffer = m_ResourceTable->FindBuffer(static_cast<std::int32_t>(id));
    return buffer != nullptr ? reinterpret_cast<void*>(buffer->GetNativeHandle()) : nullptr;
}

void GfxDeviceVK::RegisterComputeBuffer(ComputeBufferID id, BufferVK* buffer)
{
    m_ResourceTable->RegisterBuffer(static_cast<std::int32_t>(id), buffer);
}

void GfxDeviceVK::UnregisterComputeBuffer(ComputeBufferID id)
{
    m_ResourceTable->UnregisterBuffer(static_cast<std::int32_t>(id));
}

VKCommandBuffer& GfxDeviceVK::UploadRecorderFor(const TextureImageHolder& holder)
{
    // An image that exists may be read by work recorded earlier: its replacement follows that work.
    if (holder.GetImage() != nullptr)
        return *m_CurrentRecorder;
    return *GetUploadCommandBuffer();
}

void GfxDeviceVK::UploadTextureImage(TextureID texture, int dimension, const std::uint8_t* data, std::size_t size,
                                     std::uint64_t layerCount, VkExtent3D extent, int format, int mipCount,
                                     bool useSRGB)
{
    TextureImageHolder* holder = m_Textures->GetOrCreate(static_cast<std::int32_t>(texture));
    if (holder == nullptr)
        return;
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    Mutex::AutoLock lock(m_DeviceMutex);
    const TextureUploadFormat upload = UploadFormatOf(format, useSRGB);
    const VKTextureUploadData pixels = {data, size, layerCount};
    holder->CreateTextureImage(UploadRecorderFor(*holder), *m_MemoryAllocator, dimension, pixels, extent,
                               upload.textureFormat, upload.colorSpace, std::max(mipCount, 1));
}

void GfxDeviceVK::UploadTexture2D(TextureID texture, int, const std::uint8_t* data, std::size_t size, int width,
                                  int height, int format, int mipCount, std::uint32_t, int)
{
    if (width <= 0 || height <= 0)
        return;
    UploadTextureImage(texture, kVKImageDimension2D, data, size, 1,
                       {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1}, format, mipCount,
                       true);
}

void GfxDeviceVK::UploadTextureCube(TextureID texture, const std::uint8_t* data, std::size_t size, std::size_t,
                                    int width, int format, int mipCount, std::uint32_t)
{
    if (width <= 0)
        return;
    const std::uint32_t side = static_cast<std::uint32_t>(width);
    UploadTextureImage(texture, kVKImageDimensionCube, data, size, 6, {side, side, 1}, format, mipCount, true);
}

void GfxDeviceVK::UploadTexture3D(TextureID texture, const std::uint8_t* data, std::size_t size, int width,
                                  int height, int depth, int format, int mipCount, std::uint32_t)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return;
    UploadTextureImage(texture, kVKImageDimension3D, data, size, 1,
                       {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                        static_cast<std::uint32_t>(depth)},
                       format, mipCount, false);
}

void GfxDeviceVK::UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize,
                                       int width, int height, int elementCount, int format, int mipCount,
                                       std::uint32_t)
{
    if (width <= 0 || height <= 0 || elementCount <= 0)
        return;
    const std::uint64_t size = std::uint64_t(elementSize) * std::uint64_t(elementCount);
    UploadTextureImage(texture, kVKImageDimension2DArray, data, size, static_cast<std::uint64_t>(elementCount),
                       {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1}, format, mipCount,
                       true);
}

void GfxDeviceVK::UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize,
                                         int width, int cubeCount, int format, int mipCount, std::uint32_t)
{
    if (width <= 0 || cubeCount <= 0)
        return;
    const std::uint64_t layers = std::uint64_t(cubeCount) * 6;
    const std::uint32_t side = static_cast<std::uint32_t>(width);
    UploadTextureImage(texture, kVKImageDimensionCubeArray, data, std::uint64_t(elementSize) * layers, layers,
                       {side, side, 1}, format, mipCount, true);
}

void GfxDeviceVK::UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, std::size_t size, int mipLevel,
                                         int x, int y, int width, int height, int)
{
    TextureImageHolder* holder = m_Textures->Lookup(static_cast<std::int32_t>(texture));
    if (holder == nullptr || holder->GetImage() == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
        return;
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    Mutex::AutoLock lock(m_DeviceMutex);
    const VKTextureUploadData pixels = {data, size, 1};
    const VkExtent3D extent = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1};
    if (mipLevel == 0)
        holder->UploadSubData(*m_CurrentRecorder, *m_MemoryAllocator, pixels, {x, y}, extent);
    else
        m_ResourceTable->UploadSubImage(*m_CurrentRecorder, *m_MemoryAllocator, *holder->GetImage(), pixels,
                                        mipLevel, {x, y}, extent);
}

void GfxDeviceVK::DeleteTexture(TextureID texture)
{
    m_Textures->Remove(static_cast<std::int32_t>(texture));
}

void GfxDeviceVK::SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params)
{
    if (TextureImageHolder* holder = m_Textures->Lookup(static_cast<std::int32_t>(texture)))
        holder->SetSamplingParams(params);
}

VKImage* GfxDeviceVK::FindTextureImage(TextureID texture)
{
    TextureImageHolder* holder = m_Textures->Lookup(static_cast<std::int32_t>(texture));
    if (holder == nullptr || holder->GetImage() == nullptr || m_CurrentRecorder == nullptr)
        return nullptr;
    return holder->GetImageForUse(*m_CurrentRecorder);
}

void GfxDeviceVK::CopyTexture(TextureID source, TextureID destination)
{
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    VKImage* from = FindTextureImage(source);
    VKImage* to = FindTextureImage(destination);
    if (from != nullptr && to != nullptr)
        CopyImage(*m_CurrentRecorder, *from, *to);
}

void GfxDeviceVK::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width,
                                    int height, TextureID destination, int destinationElement, int destinationMip,
                                    int destinationX, int destinationY)
{
    if (width <= 0 || height <= 0)
        return;
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    VKImage* from = FindTextureImage(source);
    VKImage* to = FindTextureImage(destination);
    if (from == nullptr || to == nullptr)
        return;
    CopyImageRegion(*m_CurrentRecorder, *from, sourceElement, sourceMip, {x, y, 0},
                    {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1}, *to,
                    destinationElement, destinationMip, {destinationX, destinationY, 0});
}

void GfxDeviceVK::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int, TextureID destination,
                                     int destinationElement, int destinationMip, int)
{
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    VKImage* from = FindTextureImage(source);
    if (from == nullptr)
        return;
    CopyTextureRegion(source, sourceElement, sourceMip, 0, 0, static_cast<int>(from->extent.width),
                      static_cast<int>(from->extent.height), destination, destinationElement, destinationMip, 0, 0);
}

void* GfxDeviceVK::GetNativeTexturePointer(TextureID texture)
{
    TextureImageHolder* holder = m_Textures->Lookup(static_cast<std::int32_t>(texture));
    if (holder == nullptr || holder->GetImage() == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(holder->GetImage()->image);
}

bool GfxDeviceVK::CreateColorRenderSurfacePlatform(RenderSurface* surface, int format)
{
    Mutex::AutoLock lock(m_DeviceMutex);
    return CreateColorSurface(*SurfaceOf(surface), *GetUploadCommandBuffer(), {*m_ResourceTable, *m_Textures},
                              format);
}

bool GfxDeviceVK::CreateDepthRenderSurfacePlatform(RenderSurface* surface, int depthFormat)
{
    Mutex::AutoLock lock(m_DeviceMutex);
    return CreateDepthSurface(*SurfaceOf(surface), *GetUploadCommandBuffer(), {*m_ResourceTable, *m_Textures},
                              depthFormat);
}

void GfxDeviceVK::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    if (surface == nullptr)
        return;
    const bool bound = surface == m_RenderState.depthSurface ||
                       std::find(m_RenderState.colors, m_RenderState.colors + kMaxColorRenderTargets, surface) !=
                           m_RenderState.colors + kMaxColorRenderTargets;
    if (bound)
    {
        // Nothing may go on rendering into an image that is going away.
        RenderTargetSetup backBuffer;
        backBuffer.color[0] = &m_BackBufferColorSurface;
        backBuffer.colorCount = 1;
        backBuffer.depth = &m_BackBufferDepthSurface;
        SetRenderTargetsImpl(backBuffer);
    }
    {
        Mutex::AutoLock lock(m_DeviceMutex);
        DestroySurface(*SurfaceOf(surface), {*m_ResourceTable, *m_Textures});
    }
}

void GfxDeviceVK::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface.object != nullptr)
        surface.object->loadAction = kSurfaceLoadActionDontCare;
}

void GfxDeviceVK::ResolveColorSurface(RenderSurface* source, RenderSurface* destination)
{
    if (source == nullptr || destination == nullptr || source->colorSurface == 0 || destination->colorSurface == 0)
        return;
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    const std::uint32_t index = m_CurrentImageIndex < 0 ? 0 : static_cast<std::uint32_t>(m_CurrentImageIndex);
    VKImage* from = GetRenderImageForUse(*SurfaceOf(source), *m_CurrentRecorder, index);
    VKImage* to = GetRenderImageForUse(*SurfaceOf(destination), *m_CurrentRecorder, index);
    if (from == nullptr || to == nullptr || from == to)
        return;
    if (from->samples != VK_SAMPLE_COUNT_1_BIT)
    {
        ResolveImage(*m_CurrentRecorder, *from, *to, 0, 0);
        constexpr std::uint32_t kAutoMips = kRenderSurfaceMipMaps | kRenderSurfaceAutoGenerateMips;
        if ((destination->flags & kAutoMips) == kAutoMips)
            GenerateMipmapsByBlit(*m_CurrentRecorder, *to, -1);
    }
    else
    {
        CopyImage(*m_CurrentRecorder, *from, *to);
    }
}

void GfxDeviceVK::ResolveDepthIntoTexture(RenderSurface*, RenderSurface* depth)
{
    RenderSurface* active = m_RenderState.depthSurface;
    if (depth == nullptr || active == nullptr || depth->colorSurface != 0 || active->colorSurface != 0 ||
        depth == active)
        return;
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    const std::uint32_t index = m_CurrentImageIndex < 0 ? 0 : static_cast<std::uint32_t>(m_CurrentImageIndex);
    VKImage* from = GetRenderImageForUse(*SurfaceOf(active), *m_CurrentRecorder, index);
    VKImage* to = GetRenderImageForUse(*SurfaceOf(depth), *m_CurrentRecorder, index);
    if (from != nullptr && to != nullptr)
        CopyImage(*m_CurrentRecorder, *from, *to);
}

void GfxDeviceVK::GenerateRenderSurfaceMips(RenderSurfaceHandle surface)
{
    if (surface.object == nullptr)
        return;
    if (m_CurrentRecorder == nullptr)
        EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    const std::uint32_t index = m_CurrentImageIndex < 0 ? 0 : static_cast<std::uint32_t>(m_CurrentImageIndex);
    m_DeviceState->QueueMipGeneration(*m_CurrentRecorder, GetRenderImage(*SurfaceOf(surface.object), index));
}

VKImage* GfxDeviceVK::ReadableTargetImage(VKImage*& temporary)
{
    temporary = nullptr;
    RenderSurface* target = m_RenderState.colorCount > 0 ? m_RenderState.colors[0] : nullptr;
    if (target == nullptr || (target->flags & kRenderSurfaceMemoryless) != 0)
        return nullptr;
    StartFrameIfNeeded();
    // The back buffer of a frame without an acquired image holds nothing to read.
    if (target->backBuffer != 0 && m_CurrentImageIndex < 0)
        return nullptr;
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    const std::uint32_t index = m_CurrentImageIndex < 0 ? 0 : static_cast<std::uint32_t>(m_CurrentImageIndex);
    VKImage* image = GetRenderImageForUse(*SurfaceOf(target), *m_CurrentRecorder, index);
    if (image == nullptr || image->samples == VK_SAMPLE_COUNT_1_BIT)
        return image;
    VKImageDescription description;
    description.extent = image->extent;
    description.format = image->format;
    description.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    temporary = m_ResourceTable->CreateImage(description);
    if (temporary == nullptr)
        return nullptr;
    temporary->Stamp(m_FrameNumber);
    SetImageLayout(*m_CurrentRecorder, *temporary, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                   VK_PIPELINE_STAGE_TRANSFER_BIT);
    ResolveImage(*m_CurrentRecorder, *image, *temporary, 0, 0);
    return temporary;
}

void GfxDeviceVK::GrabIntoRenderTexture(RenderSurface* color, RenderSurface*, int x, int y, int width, int height)
{
    if (color == nullptr || color->backBuffer != 0 || (color->flags & kRenderSurfaceMemoryless) != 0)
        return;
    VKImage* temporary = nullptr;
    VKImage* source = ReadableTargetImage(temporary);
    const std::uint32_t index = m_CurrentImageIndex < 0 ? 0 : static_cast<std::uint32_t>(m_CurrentImageIndex);
    VKImage* destination =
        source != nullptr ? GetRenderImageForUse(*SurfaceOf(color), *m_CurrentRecorder, index) : nullptr;
    VKReadbackRegion region;
    if (destination != nullptr && destination != source &&
        ClipReadbackRegion(x, y, width, height, static_cast<int>(source->extent.width),
                           static_cast<int>(source->extent.height), IsStoredTopRowFirst(*m_RenderState.colors[0]),
                           region))
    {
        if (region.topRowFirst)
        {
            // Into a render texture, stored bottom row first: the rows are turned around.
            const std::int32_t right = region.outputX + region.width;
            BlitImageRegion(*m_CurrentRecorder, *source, 0, 0, {region.imageX, region.imageY, 0},
                            {region.imageX + region.width, region.imageY + region.height, 1}, *destination, 0, 0,
                            {region.outputX, region.outputY + region.height, 0}, {right, region.outputY, 1});
        }
        else
            CopyImageRegion(*m_CurrentRecorder, *source, 0, 0, {region.imageX, region.imageY, 0},
                            {static_cast<std::uint32_t>(region.width), static_cast<std::uint32_t>(region.height), 1},
                            *destination, 0, 0, {region.outputX, region.outputY, 0});
    }
    m_ReleaseQueue.Release(temporary, true);
}

bool GfxDeviceVK::ReadbackImage(ImageReference&, int, int, int, int, int, int)
{
    // The image blit into an engine image lives in the textures layer above the device.
    return false;
}

bool GfxDeviceVK::CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    VKImage* temporary = nullptr;
    VKImage* image = ReadableTargetImage(temporary);
    VKReadbackRegion region;
    if (image == nullptr || ReadbackTextureFormatOf(image->format) == 0 ||
        !ClipReadbackRegion(left, bottom, width, height, static_cast<int>(image->extent.width),
                            static_cast<int>(image->extent.height), IsStoredTopRowFirst(*m_RenderState.colors[0]),
                            region))
    {
        m_ReleaseQueue.Release(temporary, true);
        return false;
    }
    VKBufferResource* pixels =
        CopyImageToBuffer(*m_CurrentRecorder, *image, *m_MemoryAllocator, {region.imageX, region.imageY, 0},
                          {static_cast<std::uint32_t>(region.width), static_cast<std::uint32_t>(region.height), 1});
    const VkFormat format = image->format;
    m_ReleaseQueue.Release(temporary, true);
    if (pixels == nullptr)
        return false;
    SubmitAndWait();
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    pixels->InvalidateIfNotCoherent();
    // What lies outside the target reads as zeros.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::memset(rgba32, 0, rowBytes * static_cast<std::size_t>(height));
    const std::uint8_t* mapped = static_cast<const std::uint8_t*>(pixels->GetMapped());
    const std::size_t sourceRow = static_cast<std::size_t>(region.width) * GetVKFormatBytesPerBlock(format);
    bool converted = mapped != nullptr;
    for (int row = 0; converted && row < region.height; ++row)
    {
        // The output's first row is the bottom one; the buffer's rows run as the image stores them.
        const int bufferRow = region.topRowFirst ? region.height - 1 - row : row;
        const std::uint8_t* source = mapped + sourceRow * static_cast<std::size_t>(bufferRow);
        std::uint8_t* destination = rgba32 + rowBytes * static_cast<std::size_t>(region.outputY + row) +
                                    static_cast<std::size_t>(region.outputX) * 4;
        converted = ConvertRowToRGBA32(format, source, destination, region.width);
    }
    m_ReleaseQueue.Release(pixels);
    return converted;
}
