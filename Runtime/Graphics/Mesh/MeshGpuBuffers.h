#pragma once
// MeshGpuBuffers: the counted holder of a mesh's device buffer handles (index buffer, up to four
// vertex streams filled from the first, a null buffer ending the list) and their vertex format,
// null until the mesh has been uploaded. The mesh holds one reference; a draw prepared on another
// thread takes its own (Mesh::AcquireGpuBuffers), so the mesh puts a copy in place before it
// changes a holder someone else still reads. The buffers are the mesh's: freeing the holder
// does not delete them. The count changes atomically.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxBuffers.h"

class VertexFormat;

class MeshGpuBuffers
{
public:
    // An empty holder with one reference; null without memory.
    static MeshGpuBuffers* Create(MemLabelIdentifier label);

    explicit MeshGpuBuffers(MemLabelIdentifier label) : m_Label(label), m_RefCount(1) {}

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference frees the holder (not the buffers) with its label.
    void Release();
    std::int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource vertexStreams[kMaxVertexStreamSources] = {};
    const VertexFormat* vertexFormat = nullptr;

private:
    MemLabelIdentifier m_Label;
    std::atomic<std::int32_t> m_RefCount;
};
