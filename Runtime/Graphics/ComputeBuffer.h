#pragma once
// ComputeBuffer: the GPU data buffer scripts make for compute shaders and procedural draws: count
// elements of stride bytes each, with a type word that gives the device buffer its compute usage
// and says whether it carries a hidden counter. The record is plain (no engine object): its
// script wrapper owns it. It is known to shaders and command buffers by the ComputeBufferID of its
// device buffer, taken from the real device so that the id is known at once even when the device
// buffer is made later on the render thread.
//
// Every live buffer is in one process-wide list, so that the device buffers of all of them can be
// released and made again at once (around a loss of the graphics device). Main thread only (the
// list has no lock), except Destroy, which the script finalizer thread may call.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxBuffer;

// Bits of the type word.
enum ComputeBufferTypeBits : int
{
    kComputeBufferRaw = 1 << 0,
    kComputeBufferAppend = 1 << 1,
    kComputeBufferCounter = 1 << 2,
    kComputeBufferIndirectArguments = 1 << 8,
};

class ComputeBuffer
{
public:
    // Stores the fields, joins the list of live buffers and makes the device buffer when the
    // device has compute shaders.
    ComputeBuffer(std::size_t count, std::size_t stride, int type);
    // A new buffer (label NewDelete); null when memory runs out.
    static ComputeBuffer* Make(std::size_t count, std::size_t stride, int type);
    // Frees a buffer from Make. Off the main thread (a script finalizer) the device must not be
    // reached: the buffer then waits until the main thread makes, releases or remakes buffers.
    static void Destroy(ComputeBuffer* buffer);
    // Releases the device buffer and leaves the list.
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    std::size_t GetCount() const { return m_Count; }
    std::size_t GetStride() const { return m_Stride; }
    int GetType() const { return m_Type; }
    // The id compute shaders and command buffers know the buffer by; 0 without a device buffer.
    ComputeBufferID GetBufferID() const { return m_BufferID; }
    GfxBuffer* GetGfxBuffer() const { return m_GfxBuffer; }
    // Whether the type gives the buffer a hidden counter (append or counter buffers).
    bool HasCounter() const { return (m_Type & (kComputeBufferAppend | kComputeBufferCounter)) != 0; }

    // Makes the device buffer on the calling thread's device.
    void CreateGpuBuffer();
    // Gives the device buffer and its id back and leaves the list of live buffers.
    void Release();

    // Whole elements in and out: a request running past the end is cut to it, a partial last
    // element is dropped, and a misaligned offset or one at or past the end is ignored.
    void SetData(const void* source, std::size_t size, std::size_t offset);
    void GetData(void* destination, std::size_t size, std::size_t offset);
    // Sets the hidden counter; buffers without one ignore it.
    void SetCounterValue(std::uint32_t value);
    // The live buffer whose device buffer has id; null for 0 or a buffer released since.
    static ComputeBuffer* FindLive(ComputeBufferID id);
    // Writes the counter of source into destination's data at offset bytes; either may be null.
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, std::uint32_t offset);

    // The device buffers of every live buffer, released (the buffers stay) or made again.
    static void ReleaseAllGpuBuffers();
    static void RecreateAllGpuBuffers();

    // The device usage bits (GfxComputeBufferUsage) a type word gives.
    static std::uint32_t UsageOfType(int type);

private:
    static void DestroyWaitingBuffers();
    void ReleaseGpuBuffer();
    bool CanMoveData(const void* pointer, std::size_t size, std::size_t offset) const;
    std::size_t WholeElementsAt(std::size_t size, std::size_t offset) const;

    std::size_t m_Count;
    std::size_t m_Stride;
    int m_Type;
    GfxBuffer* m_GfxBuffer = nullptr;
    ComputeBufferID m_BufferID = 0;
    // The list of live buffers: circular and doubly linked through the buffers themselves.
    ComputeBuffer* m_Previous = nullptr;
    ComputeBuffer* m_Next = nullptr;
    // The buffers Destroy left for the main thread, linked through here under a lock.
    ComputeBuffer* m_NextWaiting = nullptr;
};
