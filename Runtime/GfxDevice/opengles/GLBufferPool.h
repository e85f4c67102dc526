#pragma once
// GLBufferPool (DataBufferPoolGLES): GL buffer objects handed out by usage and size and recycled by
// presented frames, and DataBufferGLES, one such buffer with the frame it was last drawn with. A
// buffer is never handed back to GL while the GPU may still read it: released in flight it waits
// in the pending list; the pool counts presented frames and, with fences, learns which frame the
// GPU has finished (without fences it assumes the GPU trails by four frames). Free buffers idle for
// long are deleted every tenth frame, big ones sooner. Buffers are made and deleted through the
// call layer, so the pool is destroyed while its context is current. Used on the thread that owns
// the context; no locks.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

// The usage kinds buffers are acquired for.
enum GLBufferUsageKind : int
{
    kGLBufferUsageStaticVertex = 0,
    kGLBufferUsageDynamicVertex = 1,
    kGLBufferUsageStreamVertex = 2,
    kGLBufferUsageGPUWrittenVertex = 3,
    kGLBufferUsageStaticIndex = 4,
    kGLBufferUsageDynamicIndex = 5,
    kGLBufferUsageStreamIndex = 6,
    kGLBufferUsageConstants = 8,
    // Exact sizes: the pool's minimum size does not apply and only equal sizes are reused.
    kGLBufferUsageExactSize = 9,
    kGLBufferUsageComputeCounters = 10,
    kGLBufferUsageCount = 11,
};

class GLBufferPool;

class DataBufferGLES
{
public:
    // With zeroFill the storage is zeroed at once.
    DataBufferGLES(GLBufferPool& pool, std::size_t size, int usageKind, bool zeroFill);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    GLuint GetName() const { return m_Name; }
    // The name belongs to a context that is gone: the buffer is freed without a GL call.
    void ForgetName() { m_Name = 0; }
    std::size_t GetSize() const { return m_Size; }
    int GetUsageKind() const { return m_UsageKind; }
    // Writes the bytes; a range past the end is refused.
    void Update(std::size_t offset, std::size_t size, const void* data);
    void ZeroFill();
    // A pointer to write length bytes at offset with the access bits of glMapBufferRange; null for a
    // range past the end or when GL gives no mapping. Flush makes written bytes of an explicitly
    // flushed mapping visible (offsets from the mapping's start); Unmap ends the mapping.
    void* Map(std::size_t offset, std::size_t length, GLbitfield access);
    void FlushMappedRange(std::size_t offset, std::size_t length);
    void Unmap();
    // A draw or dispatch of the current frame reads the buffer (RecordRender).
    void StampFrameUse();
    // The GPU may still read it: it was drawn with in a frame the GPU has not finished.
    bool IsInFlight() const;
    std::uint32_t FramesSinceRender() const;

private:
    GLBufferPool& m_Pool;
    GLuint m_Name = 0;
    std::size_t m_Size = 0;
    int m_UsageKind = 0;
    std::uint32_t m_RenderFrame = 0;
    std::uint32_t m_WriteFrame = 0;
};

class GLBufferPool
{
public:
    explicit GLBufferPool(CallLayerGLES& layer) : m_Layer(layer) {}
    // Deletes every pending and free buffer and the fences.
    ~GLBufferPool();
    GLBufferPool(const GLBufferPool&) = delete;
    GLBufferPool& operator=(const GLBufferPool&) = delete;

    // The smallest free buffer of the usage that is big enough with at most half again as many
    // bytes (or the minimum buffer size; exact sizes only equal), else a new one of at least the
    // minimum buffer size (exact sizes: the size).
    DataBufferGLES* AcquireBuffer(std::size_t size, int usageKind, bool zeroFill = false);
    // Free at once when the GPU is past it, pending until then.
    void ReleaseBuffer(DataBufferGLES* buffer);
    // Once per presented frame, after the swap: learns which frames the GPU finished, moves pending
    // buffers past them to the free lists and, every tenth frame, deletes long idle free buffers.
    void AdvanceFrame();
    // The context was made anew: the pending and free buffers and the fences belong to the lost
    // one. Each forgets its GL name and is freed without a GL call.
    void DiscardAll();

    std::size_t GetFreeCount() const;
    std::size_t GetPendingCount() const { return m_Pending.size(); }
    // Bytes of every pending and free buffer.
    std::uint64_t TotalSize() const;
    std::uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    std::uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
    CallLayerGLES& GetLayer() { return m_Layer; }

private:
    struct FrameFence
    {
        GLsync sync;
        std::uint32_t frame;
    };
    using FreeList = std::multimap<std::uint64_t, DataBufferGLES*>;

    void Free(DataBufferGLES* buffer);
    void Trim();

    CallLayerGLES& m_Layer;
    std::uint32_t m_CurrentFrame = 4;
    std::uint32_t m_CompletedFrame = 0;
    dynamic_array<DataBufferGLES*> m_Pending{kMemGfxDevice};
    FreeList m_Free[kGLBufferUsageCount];
    dynamic_array<FrameFence> m_Fences{kMemGfxDevice};
};
using DataBufferPoolGLES = GLBufferPool;
