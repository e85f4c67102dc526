#include "Runtime/Graphics/Mesh/MeshGpuBuffers.h"

#include "Runtime/Allocator/MemoryMacros.h"

MeshGpuBuffers* MeshGpuBuffers::Create(MemLabelIdentifier label)
{
    return MOXEL_NEW(MeshGpuBuffers, label, label);
}

void MeshGpuBuffers::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelIdentifier label = m_Label;
    MOXEL_DELETE(this, label);
}
