#include "Runtime/GfxDevice/opengles/GLBufferPool.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

DataBufferGLES::DataBufferGLES(CallLayerGLES& layer, std::size_t size, int usageKind)
    : m_Layer(layer), m_Size(size), m_UsageKind(usageKind)
{
    m_Name =
        m_Layer.CreateBuffer(kGLBufferCopyWrite, static_cast<GLsizeiptr>(size), nullptr, GL_DYNAMIC_DRAW);
}

DataBufferGLES::~DataBufferGLES()
{
    ForgetFence();
    m_Layer.DeleteBuffer(m_Name);
}

void DataBufferGLES::Update(std::size_t offset, std::size_t size, const void* data)
{
    if (data == nullptr || offset > m_Size || size > m_Size - offset || size == 0)
        return;
    m_Layer.BufferSubData(m_Name, kGLBufferCopyWrite, static_cast<GLintptr>(offset),
                          static_cast<GLsizeiptr>(size), data);
}

void DataBufferGLES::ForgetFence()
{
    if (m_Fence != nullptr && m_Layer.gl.glDeleteSync != nullptr)
        m_Layer.gl.glDeleteSync(m_Fence);
    m_Fence = nullptr;
}

void DataBufferGLES::StampFrameUse()
{
    ForgetFence();
    m_Stamped = true;
    if (m_Layer.GetCapabilities().glHasFenceSync && m_Layer.gl.glFenceSync != nullptr)
        m_Fence = m_Layer.gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

bool DataBufferGLES::IsInFlight()
{
    if (!m_Stamped)
        return false;
    // Without a fence nothing tells when the GPU is done: the buffer stays in flight.
    if (m_Fence == nullptr || m_Layer.gl.glClientWaitSync == nullptr)
        return true;
    const GLenum state = m_Layer.gl.glClientWaitSync(m_Fence, 0, 0);
    if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED)
        return true;
    ForgetFence();
    m_Stamped = false;
    return false;
}

GLBufferPool::~GLBufferPool()
{
    for (DataBufferGLES* buffer : m_Free)
        MOXEL_DELETE(buffer, kMemGfxDevice);
}

DataBufferGLES* GLBufferPool::AcquireBuffer(std::size_t size, int usageKind)
{
    for (size_t index = 0; index < m_Free.size(); ++index)
    {
        DataBufferGLES* buffer = m_Free[index];
        if (buffer->GetUsageKind() != usageKind || buffer->GetSize() < size || buffer->IsInFlight())
            continue;
        m_Free.erase(m_Free.begin() + index);
        return buffer;
    }
    std::size_t allocated = size;
    const std::uint64_t minimum = m_Layer.GetCapabilities().glMinBufferSize;
    if (usageKind != kGLBufferUsageExactSize && allocated < minimum)
        allocated = static_cast<std::size_t>(minimum);
    return MOXEL_NEW(DataBufferGLES, kMemGfxDevice, m_Layer, allocated, usageKind);
}

void GLBufferPool::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer != nullptr)
        m_Free.push_back(buffer);
}
