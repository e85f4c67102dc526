#pragma once
// ConstantBufferStore: the uniform buffers shaders read their per-draw constants from, each known
// by its shader-side identifier and its size, with a CPU copy of its contents, a GL buffer from the
// pool, the uniform-buffer binding point it is bound to (-1 none) and a dirty flag. Writes land in
// the CPU copy and mark a buffer dirty only when its bytes change; before a draw, UploadAndBind
// writes what changed and binds every buffer that has a binding point. A buffer the GPU may still
// read is not overwritten: it goes back to the pool and a fresh one takes its place. The key is the
// pair of identifier and size, so no size (64 KiB blocks included) or identifier wraps into
// another buffer. Used on the thread that owns the context; no locks.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

class DataBufferGLES;
class GLBufferPool;
struct CallLayerGLES;

struct ConstantBufferEntry
{
    dynamic_array<std::uint8_t> data = dynamic_array<std::uint8_t>(kMemGfxDevice);
    DataBufferGLES* gpuBuffer = nullptr;
    std::int16_t bindPoint = -1;
    bool dirty = true;
};

class ConstantBufferStore
{
public:
    ConstantBufferStore(CallLayerGLES& layer, GLBufferPool& pool) : m_Layer(layer), m_Pool(pool) {}
    ~ConstantBufferStore() { ReleaseAll(); }
    ConstantBufferStore(const ConstantBufferStore&) = delete;
    ConstantBufferStore& operator=(const ConstantBufferStore&) = delete;

    // The buffer's index, made (zeroed, or from src) when it is new; src, when given, replaces the
    // whole contents and marks the buffer dirty. -1 for a negative size.
    int AddOrUpdate(int id, int size, const void* src);
    // -1 when absent.
    int FindIndex(int id, int size) const;
    // FindIndex; a found buffer takes bindPoint when it is 0 or more.
    int FindAndBind(int id, int bindPoint, int size);
    void ResetBindPoints();
    // Writes length bytes at offset, marking the buffer dirty only when they differ. An index, offset
    // or length outside the buffer is ignored.
    void SetData(int index, int offset, const void* src, int length);
    void UploadAndBind();
    // Stamps every bound buffer as used by the GPU work issued so far.
    void NoteFrameUse();
    // Frees every buffer and returns the GPU buffers to the pool.
    void ReleaseAll();

    int GetCount() const { return static_cast<int>(m_Keys.size()); }
    const ConstantBufferEntry& GetEntry(int index) const { return *m_Buffers[static_cast<size_t>(index)]; }

private:
    struct Key
    {
        int id;
        int size;
    };

    CallLayerGLES& m_Layer;
    GLBufferPool& m_Pool;
    dynamic_array<Key> m_Keys{kMemGfxDevice};
    dynamic_array<ConstantBufferEntry*> m_Buffers{kMemGfxDevice};
};
