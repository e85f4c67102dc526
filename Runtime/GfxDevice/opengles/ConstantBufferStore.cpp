#include "Runtime/GfxDevice/opengles/ConstantBufferStore.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLBufferPool.h"

int ConstantBufferStore::AddOrUpdate(int id, int size, const void* src)
{
    if (size < 0)
        return -1;
    const int found = FindIndex(id, size);
    if (found >= 0)
    {
        ConstantBufferEntry& entry = *m_Buffers[static_cast<size_t>(found)];
        if (src != nullptr)
        {
            std::memcpy(entry.data.data(), src, entry.data.size());
            entry.dirty = true;
        }
        return found;
    }
    ConstantBufferEntry* entry = MOXEL_NEW(ConstantBufferEntry, kMemGfxDevice);
    entry->data.resize(static_cast<size_t>(size), 0);
    if (src != nullptr && size > 0)
        std::memcpy(entry->data.data(), src, static_cast<size_t>(size));
    entry->gpuBuffer = m_Pool.AcquireBuffer(static_cast<size_t>(size), kGLBufferUsageConstants);
    m_Keys.push_back(Key{id, size});
    m_Buffers.push_back(entry);
    return GetCount() - 1;
}

int ConstantBufferStore::FindIndex(int id, int size) const
{
    for (size_t index = 0; index < m_Keys.size(); ++index)
    {
        if (m_Keys[index].id == id && m_Keys[index].size == size)
            return static_cast<int>(index);
    }
    return -1;
}

int ConstantBufferStore::FindAndBind(int id, int bindPoint, int size)
{
    const int index = FindIndex(id, size);
    if (index >= 0 && bindPoint >= 0)
        m_Buffers[static_cast<size_t>(index)]->bindPoint = static_cast<std::int16_t>(bindPoint);
    return index;
}

void ConstantBufferStore::ResetBindPoints()
{
    for (ConstantBufferEntry* entry : m_Buffers)
        entry->bindPoint = -1;
}

void ConstantBufferStore::SetData(int index, int offset, const void* src, int length)
{
    if (index < 0 || index >= GetCount() || src == nullptr || offset < 0 || length <= 0)
        return;
    ConstantBufferEntry& entry = *m_Buffers[static_cast<size_t>(index)];
    const size_t size = entry.data.size();
    if (static_cast<size_t>(offset) > size ||
        static_cast<size_t>(length) > size - static_cast<size_t>(offset))
        return;
    std::uint8_t* destination = entry.data.data() + offset;
    if (std::memcmp(destination, src, static_cast<size_t>(length)) == 0)
        return;
    std::memcpy(destination, src, static_cast<size_t>(length));
    entry.dirty = true;
}

void ConstantBufferStore::UploadAndBind()
{
    for (ConstantBufferEntry* entry : m_Buffers)
    {
        if (entry->dirty && entry->gpuBuffer != nullptr)
        {
            if (entry->gpuBuffer->IsInFlight())
            {
                m_Pool.ReleaseBuffer(entry->gpuBuffer);
                entry->gpuBuffer = m_Pool.AcquireBuffer(entry->data.size(), kGLBufferUsageConstants);
            }
            entry->gpuBuffer->Update(0, entry->data.size(), entry->data.data());
            entry->dirty = false;
        }
        if (entry->bindPoint >= 0 && entry->gpuBuffer != nullptr)
            m_Layer.BindUniformBuffer(static_cast<GLuint>(entry->bindPoint), entry->gpuBuffer->GetName());
    }
}

void ConstantBufferStore::NoteFrameUse()
{
    for (ConstantBufferEntry* entry : m_Buffers)
    {
        if (entry->gpuBuffer != nullptr && entry->bindPoint >= 0)
            entry->gpuBuffer->StampFrameUse();
    }
}

void ConstantBufferStore::ReleaseAll()
{
    for (ConstantBufferEntry* entry : m_Buffers)
    {
        m_Pool.ReleaseBuffer(entry->gpuBuffer);
        MOXEL_DELETE(entry, kMemGfxDevice);
    }
    m_Buffers.clear();
    m_Keys.clear();
}
