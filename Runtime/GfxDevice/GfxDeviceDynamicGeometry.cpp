// The device's dynamic geometry buffer: made on first use, advanced once a frame.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// One for all devices: the real device and its threaded client may both make theirs at once.
Mutex s_DynamicGeometryBufferCreation;
} // namespace

DynamicGeometryBuffer* GfxDevice::GetDynamicGeometryBuffer()
{
    DynamicGeometryBuffer* buffer = m_DynamicGeometryBuffer.load(std::memory_order_acquire);
    if (buffer != nullptr)
        return buffer;
    Mutex::AutoLock lock(s_DynamicGeometryBufferCreation);
    buffer = m_DynamicGeometryBuffer.load(std::memory_order_acquire);
    if (buffer == nullptr)
    {
        buffer = CreateDynamicGeometryBuffer();
        if (buffer != nullptr)
            buffer->SetGeometryJobManager(&m_GeometryJobs, this);
        m_DynamicGeometryBuffer.store(buffer, std::memory_order_release);
    }
    return buffer;
}

void GfxDevice::DestroyDynamicGeometryBuffer()
{
    DynamicGeometryBuffer* buffer = m_DynamicGeometryBuffer.exchange(nullptr, std::memory_order_acq_rel);
    if (buffer != nullptr)
        MOXEL_DELETE(buffer, m_MemoryLabel);
}

void GfxDevice::AdvanceDynamicGeometryBufferFrame(unsigned frameIndex)
{
    if (DynamicGeometryBuffer* buffer = GetDynamicGeometryBuffer())
        buffer->NewFrame(frameIndex);
}
