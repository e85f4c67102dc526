#pragma once
// GfxBufferGLES: the OpenGL device's vertex and index buffer. Its contents live in a GL buffer
// from the device's pool (DataBufferGLES); a write that would reach a GL buffer the GPU may still
// read, or one too small, takes a fresh buffer from the pool instead of waiting. Writes through
// BeginWrite/EndWrite go through a CPU staging copy, freed after the write for static buffers and
// kept for the next one otherwise. Used on the thread that owns the device's context.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

class DataBufferGLES;
class GLBufferPool;

class GfxBufferGLES : public GfxBuffer
{
public:
    // Uploads initialData (the whole size) when given.
    GfxBufferGLES(GLBufferPool& pool, const GfxBufferDesc& desc, const void* initialData);
    ~GfxBufferGLES() override;

    // 0 until the buffer has GL storage.
    GLuint GetGLName() const;
    // The GL buffer holding the contents; null until the buffer has GL storage.
    DataBufferGLES* GetData() const { return m_Data; }
    // Replaces the whole contents.
    void Upload(const void* data);
    // A pointer for writing size bytes at offset (size 0: to the end); null when the range lies
    // outside the buffer.
    void* BeginWrite(std::size_t offset, std::size_t size);
    // Uploads what BeginWrite handed out, at most the range it covered; false with nothing to end.
    bool EndWrite(std::size_t bytesWritten);
    // The GPU work issued so far reads the buffer.
    void RecordRender();
    // A GL buffer of the whole size that no GPU work still reads, for the GPU to write (zeroed for
    // compute buffers); the contents are not kept.
    DataBufferGLES& PrepareForGPUWrite();
    // Writes size bytes at offset, keeping the rest of the contents also when a buffer the GPU may
    // still read is replaced; false (nothing written) for a range outside the buffer.
    bool UploadRange(std::size_t offset, std::size_t size, const void* data);
    // The identifier of a buffer made with the compute target, 0 for others.
    ComputeBufferID GetComputeBufferID() const { return m_ComputeID; }
    void SetComputeBufferID(ComputeBufferID id) { m_ComputeID = id; }

private:
    // A GL buffer of at least size bytes that no GPU work still reads.
    DataBufferGLES& WritableData(std::size_t size, bool zeroFill = false);

    GLBufferPool& m_Pool;
    DataBufferGLES* m_Data = nullptr;
    dynamic_array<std::uint8_t> m_Staging = dynamic_array<std::uint8_t>(kMemGfxDevice);
    std::size_t m_WriteOffset = 0;
    std::size_t m_WriteSize = 0;
    bool m_Writing = false;
    ComputeBufferID m_ComputeID = 0;
};

// The GL buffer behind a device buffer of the OpenGL device; 0 for null.
GLuint GetGLBufferName(const GfxBuffer* buffer);
