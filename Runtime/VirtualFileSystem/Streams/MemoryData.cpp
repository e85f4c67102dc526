#include "Runtime/VirtualFileSystem/Streams/MemoryData.h"

#include "Runtime/Allocator/MemoryMacros.h"

void MemoryData::Release()
{
    // acq_rel: the thread that destroys the store must see every write made through the other
    // references before they were dropped.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelIdentifier label = m_Label;
    MOXEL_DELETE(this, label);
}
