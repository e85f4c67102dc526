#pragma once
// GLBufferPool: GL buffer objects handed out by size and reused once they come back, and
// DataBufferGLES, one such buffer with the frame use that tells whether the GPU may still read it.
// A buffer stamped as used by a frame carries a fence; it is in flight until GL reports the fence
// passed (without fences, from the stamp on). Buffers are made and deleted through the current call
// layer, so the pool is destroyed while its context is current. Used on the thread that owns it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

// The usage kinds buffers are acquired for.
enum GLBufferUsageKind : int
{
    kGLBufferUsageConstants = 8,
    // Exact sizes: the pool's minimum size does not apply.
    kGLBufferUsageExactSize = 9,
};

class DataBufferGLES
{
public:
    DataBufferGLES(CallLayerGLES& layer, std::size_t size, int usageKind);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    GLuint GetName() const { return m_Name; }
    std::size_t GetSize() const { return m_Size; }
    int GetUsageKind() const { return m_UsageKind; }
    // Writes the bytes; a range past the end is refused.
    void Update(std::size_t offset, std::size_t size, const void* data);
    // The GPU work issued so far reads the buffer.
    void StampFrameUse();
    bool IsInFlight();

private:
    void ForgetFence();

    CallLayerGLES& m_Layer;
    GLuint m_Name = 0;
    std::size_t m_Size = 0;
    int m_UsageKind = 0;
    bool m_Stamped = false;
    GLsync m_Fence = nullptr;
};

class GLBufferPool
{
public:
    explicit GLBufferPool(CallLayerGLES& layer) : m_Layer(layer) {}
    ~GLBufferPool();
    GLBufferPool(const GLBufferPool&) = delete;
    GLBufferPool& operator=(const GLBufferPool&) = delete;

    // A free buffer of the kind with at least size bytes, else a new one (at least the
    // capabilities' minimum buffer size, except for exact sizes). A buffer the GPU may still read
    // is not handed out again.
    DataBufferGLES* AcquireBuffer(std::size_t size, int usageKind);
    void ReleaseBuffer(DataBufferGLES* buffer);
    std::size_t GetFreeCount() const { return m_Free.size(); }

private:
    CallLayerGLES& m_Layer;
    dynamic_array<DataBufferGLES*> m_Free{kMemGfxDevice};
};
