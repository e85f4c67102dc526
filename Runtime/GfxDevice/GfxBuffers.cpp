#include "Runtime/GfxDevice/GfxBuffers.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Logging/LogAssert.h"

void GfxBuffer::LinkBefore(GfxBuffer& position)
{
    UnlinkFromList();
    // A buffer alone is a list of one: the list head starts that way.
    if (!position.IsInList())
    {
        position.m_ListNext = &position;
        position.m_ListPrev = &position;
    }
    m_ListNext = &position;
    m_ListPrev = position.m_ListPrev;
    m_ListPrev->m_ListNext = this;
    position.m_ListPrev = this;
}

void GfxBuffer::UnlinkFromList()
{
    if (!IsInList())
        return;
    m_ListPrev->m_ListNext = m_ListNext;
    m_ListNext->m_ListPrev = m_ListPrev;
    // The last two leave each other: the remaining one is alone again.
    if (m_ListNext == m_ListPrev && m_ListNext->m_ListNext == m_ListNext)
    {
        m_ListNext->m_ListNext = nullptr;
        m_ListNext->m_ListPrev = nullptr;
    }
    m_ListNext = nullptr;
    m_ListPrev = nullptr;
}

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
