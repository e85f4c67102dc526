#include "Runtime/GfxDevice/GfxBuffers.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Logging/LogAssert.h"

SharedGfxBuffer* SharedGfxBuffer::Create(GfxBuffer* buffer, MemLabelIdentifier label)
{
    return MOXEL_NEW(SharedGfxBuffer, label, buffer, label);
}

void SharedGfxBuffer::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (m_Buffer != nullptr)
    {
        if (GfxDevice* device = GetCurrentGfxDevice())
            device->DeleteBuffer(m_Buffer);
        else
            ErrorString("A shared graphics buffer was released on a thread without a graphics device; its "
                        "buffer cannot be deleted.");
    }
    const MemLabelIdentifier label = m_Label;
    MOXEL_DELETE(this, label);
}
