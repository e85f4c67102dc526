#include "Runtime/Graphics/Mesh/SharedMeshData.h"

#include "Runtime/Allocator/MemoryMacros.h"

SharedMeshData::SharedMeshData(MemLabelIdentifier label)
    : m_VertexData(label), m_IndexBuffer(kMemVertexData), m_SubMeshes(label), m_BindPose(kMemVertexData),
      m_Skin(kMemVertexData), m_Skin2(kMemVertexData), m_Skin1(kMemVertexData), m_Label(label), m_RefCount(1)
{
}

SharedMeshData* SharedMeshData::Create(MemLabelIdentifier label)
{
    return MOXEL_NEW(SharedMeshData, label, label);
}

namespace
{
// Exactly the source's length, keeping the source's label.
template <typename T>
bool CopyExactly(const dynamic_array<T>& source, dynamic_array<T>& destination)
{
    destination.set_memory_label(source.get_memory_label());
    if (source.empty())
        return true;
    return destination.reserve(source.size()) && destination.assign(source.begin(), source.end());
}
} // namespace

SharedMeshData* SharedMeshData::CreateCopy(const SharedMeshData& source)
{
    SharedMeshData* copy = Create(source.m_Label);
    if (copy == nullptr)
        return nullptr;
    const bool copied =
        copy->m_VertexData.CopyConstruct(source.m_VertexData, source.m_VertexData.GetChannelMask(),
                                         source.m_VertexData.GetMemoryLabel()) &&
        CopyExactly(source.m_IndexBuffer, copy->m_IndexBuffer) &&
        CopyExactly(source.m_SubMeshes, copy->m_SubMeshes) &&
        CopyExactly(source.m_BindPose, copy->m_BindPose) && CopyExactly(source.m_Skin, copy->m_Skin);
    if (!copied)
    {
        copy->Release();
        return nullptr;
    }
    return copy;
}

void SharedMeshData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelIdentifier label = m_Label;
        MOXEL_DELETE(this, label);
    }
}
