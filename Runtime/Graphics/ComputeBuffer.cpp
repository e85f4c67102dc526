#include "Runtime/Graphics/ComputeBuffer.h"

#include <algorithm>
#include <limits>

#include "Runtime/Allocator/MemoryMacros.h"

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The front of the list of live buffers; null when there are none.
ComputeBuffer* s_FirstLiveBuffer = nullptr;

// The buffers destroyed off the main thread, waiting for it.
Mutex& WaitingLock()
{
    static Mutex lock;
    return lock;
}
ComputeBuffer* s_FirstWaitingBuffer = nullptr;

bool DeviceHasComputeShaders()
{
    return GetCurrentGfxDeviceOrMain() != nullptr && GetGraphicsCaps()->HasShaderCapabilities(kShaderFeatureCompute);
}

// Buffers outlive the device: their device buffers go with the old device and are made again on
// the new one (with new ids), so scripts keep their buffers across a device change.
void InstallComputeBufferDeviceHooks(void*)
{
    GetGfxDeviceDestroyCallbacks().Register(&ComputeBuffer::ReleaseAllGpuBuffers);
    GetGfxDeviceCreateCallbacks().Register(&ComputeBuffer::RecreateAllGpuBuffers);
}

void RemoveComputeBufferDeviceHooks(void*)
{
    GetGfxDeviceDestroyCallbacks().Unregister(&ComputeBuffer::ReleaseAllGpuBuffers);
    GetGfxDeviceCreateCallbacks().Unregister(&ComputeBuffer::RecreateAllGpuBuffers);
}

RegisterRuntimeInitializeAndCleanup s_ComputeBufferDeviceHooks(&InstallComputeBufferDeviceHooks,
                                                               &RemoveComputeBufferDeviceHooks);
} // namespace

std::uint32_t ComputeBuffer::UsageOfType(int type)
{
    std::uint32_t usage = 0;
    if ((type & kComputeBufferRaw) != 0)
        usage |= kGfxComputeBufferRaw;
    if ((type & kComputeBufferAppend) != 0)
        usage |= kGfxComputeBufferAppend;
    if ((type & kComputeBufferCounter) != 0)
        usage |= kGfxComputeBufferCounter;
    if ((type & kComputeBufferIndirectArguments) != 0)
        usage |= kGfxComputeBufferIndirectArgs;
    // Neither raw nor indirect arguments: structured data.
    if ((usage & (kGfxComputeBufferRaw | kGfxComputeBufferIndirectArgs)) == 0)
        usage |= kGfxComputeBufferDefault;
    return usage;
}

ComputeBuffer* ComputeBuffer::Make(std::size_t count, std::size_t stride, int type)
{
    DestroyWaitingBuffers();
    return MOXEL_NEW(ComputeBuffer, kMemNewDelete, count, stride, type);
}

void ComputeBuffer::Destroy(ComputeBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    if (CurrentThreadIsMainThread())
    {
        MOXEL_DELETE(buffer, kMemNewDelete);
        return;
    }
    Mutex::AutoLock lock(WaitingLock());
    buffer->m_NextWaiting = s_FirstWaitingBuffer;
    s_FirstWaitingBuffer = buffer;
}

void ComputeBuffer::DestroyWaitingBuffers()
{
    ComputeBuffer* waiting = nullptr;
    {
        Mutex::AutoLock lock(WaitingLock());
        waiting = s_FirstWaitingBuffer;
        s_FirstWaitingBuffer = nullptr;
    }
    while (waiting != nullptr)
    {
        ComputeBuffer* next = waiting->m_NextWaiting;
        MOXEL_DELETE(waiting, kMemNewDelete);
        waiting = next;
    }
}

ComputeBuffer::ComputeBuffer(std::size_t count, std::size_t stride, int type)
    : m_Count(count), m_Stride(stride), m_Type(type)
{
    m_Next = s_FirstLiveBuffer;
    if (m_Next != nullptr)
        m_Next->m_Previous = this;
    s_FirstLiveBuffer = this;
    if (DeviceHasComputeShaders())
        CreateGpuBuffer();
}

ComputeBuffer::~ComputeBuffer()
{
    Release();
}

void ComputeBuffer::CreateGpuBuffer()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    GfxDevice* realDevice = GetRealGfxDevice();
    if (device == nullptr || realDevice == nullptr || m_GfxBuffer != nullptr)
        return;
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(m_Count, m_Stride, &bytes) || bytes > std::numeric_limits<std::uint32_t>::max())
    {
        ErrorString(FormatString("ComputeBuffer: %zu elements of %zu bytes are more than a device buffer holds",
                                 m_Count, m_Stride)
                        .c_str());
        return;
    }
    GfxBufferDesc desc{static_cast<std::uint32_t>(bytes), kGfxBufferTargetCompute, kGfxBufferUsageDynamic,
                       static_cast<std::uint32_t>(m_Stride)};
    desc.computeUsage = UsageOfType(m_Type);
    desc.computeBufferID = realDevice->CreateComputeBufferID();
    m_GfxBuffer = device->CreateBuffer(desc, nullptr, 0);
    if (m_GfxBuffer == nullptr)
    {
        realDevice->FreeComputeBufferID(desc.computeBufferID);
        return;
    }
    m_BufferID = desc.computeBufferID;
}

void ComputeBuffer::ReleaseGpuBuffer()
{
    if (m_GfxBuffer == nullptr)
        return;
    if (GfxDevice* device = GetCurrentGfxDeviceOrMain())
        device->DeleteBuffer(m_GfxBuffer);
    if (GfxDevice* realDevice = GetRealGfxDevice())
        realDevice->FreeComputeBufferID(m_BufferID);
    m_GfxBuffer = nullptr;
    m_BufferID = 0;
}

void ComputeBuffer::Release()
{
    ReleaseGpuBuffer();
    if (m_Previous == nullptr && s_FirstLiveBuffer != this)
        return; // already out of the list
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        s_FirstLiveBuffer = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
}

bool ComputeBuffer::CanMoveData(const void* pointer, std::size_t size, std::size_t offset) const
{
    return pointer != nullptr && size != 0 && m_GfxBuffer != nullptr && m_BufferID != 0 && m_Stride != 0 &&
           offset < m_Count * m_Stride && offset % m_Stride == 0;
}

std::size_t ComputeBuffer::WholeElementsAt(std::size_t size, std::size_t offset) const
{
    const std::size_t available = std::min(m_Count * m_Stride - offset, size);
    return available - available % m_Stride;
}

void ComputeBuffer::SetData(const void* source, std::size_t size, std::size_t offset)
{
    if (!CanMoveData(source, size, offset))
        return;
    const std::size_t bytes = WholeElementsAt(size, offset);
    if (bytes != 0)
        GetCurrentGfxDeviceOrMain()->SetComputeBufferData(m_BufferID, source, bytes, offset);
}

void ComputeBuffer::GetData(void* destination, std::size_t size, std::size_t offset)
{
    if (!CanMoveData(destination, size, offset))
        return;
    const std::size_t bytes = WholeElementsAt(size, offset);
    if (bytes != 0)
        GetCurrentGfxDeviceOrMain()->GetComputeBufferData(m_BufferID, destination, bytes, offset);
}

void ComputeBuffer::SetCounterValue(std::uint32_t value)
{
    if (m_GfxBuffer != nullptr && m_BufferID != 0 && HasCounter())
        GetCurrentGfxDeviceOrMain()->SetComputeBufferCounterValue(m_BufferID, value);
}

ComputeBuffer* ComputeBuffer::FindLive(ComputeBufferID id)
{
    if (id == 0)
        return nullptr;
    for (ComputeBuffer* buffer = s_FirstLiveBuffer; buffer != nullptr; buffer = buffer->m_Next)
    {
        if (buffer->m_BufferID == id)
            return buffer;
    }
    return nullptr;
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, std::uint32_t offset)
{
    if (source == nullptr || destination == nullptr || source->m_BufferID == 0 || destination->m_BufferID == 0 ||
        source->m_GfxBuffer == nullptr || destination->m_GfxBuffer == nullptr)
        return;
    if (offset % 4 != 0)
        WarningString("dstOffsetBytes must be a multiple of 4");
    if (source->HasCounter())
        GetCurrentGfxDeviceOrMain()->CopyComputeBufferCount(source->m_BufferID, destination->m_BufferID, offset);
}

void ComputeBuffer::ReleaseAllGpuBuffers()
{
    DestroyWaitingBuffers();
    for (ComputeBuffer* buffer = s_FirstLiveBuffer; buffer != nullptr; buffer = buffer->m_Next)
        buffer->ReleaseGpuBuffer();
}

void ComputeBuffer::RecreateAllGpuBuffers()
{
    DestroyWaitingBuffers();
    const bool hasCompute = DeviceHasComputeShaders();
    for (ComputeBuffer* buffer = s_FirstLiveBuffer; buffer != nullptr; buffer = buffer->m_Next)
    {
        if (hasCompute)
            buffer->CreateGpuBuffer();
        else
            buffer->ReleaseGpuBuffer();
    }
}
