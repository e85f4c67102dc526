#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/opengles/GLBufferPool.h"

GfxBufferGLES::GfxBufferGLES(GLBufferPool& pool, const GfxBufferDesc& desc, const void* initialData)
    : GfxBuffer(desc), m_Pool(pool)
{
    if (initialData != nullptr)
        Upload(initialData);
}

GfxBufferGLES::~GfxBufferGLES()
{
    m_Pool.ReleaseBuffer(m_Data);
}

GLuint GfxBufferGLES::GetGLName() const
{
    return m_Data != nullptr ? m_Data->GetName() : 0;
}

DataBufferGLES& GfxBufferGLES::WritableData(std::size_t size, bool zeroFill)
{
    if (m_Data == nullptr || m_Data->GetSize() < size || m_Data->IsInFlight())
    {
        m_Pool.ReleaseBuffer(m_Data);
        m_Data = m_Pool.AcquireBuffer(size, m_Desc.usage, zeroFill);
    }
    return *m_Data;
}

DataBufferGLES& GfxBufferGLES::PrepareForGPUWrite()
{
    return WritableData(GetSize(), m_Desc.target == kGfxBufferTargetCompute);
}

void GfxBufferGLES::Upload(const void* data)
{
    if (data == nullptr || GetSize() == 0)
        return;
    WritableData(GetSize()).Update(0, GetSize(), data);
}

void* GfxBufferGLES::BeginWrite(std::size_t offset, std::size_t size)
{
    const std::size_t total = GetSize();
    if (offset > total)
        return nullptr;
    if (size == 0)
        size = total - offset;
    if (size > total - offset || size == 0 || !m_Staging.resize(total))
        return nullptr;
    m_WriteOffset = offset;
    m_WriteSize = size;
    m_Writing = true;
    return m_Staging.data() + offset;
}

bool GfxBufferGLES::EndWrite(std::size_t bytesWritten)
{
    if (!m_Writing)
        return false;
    m_Writing = false;
    // Never more than BeginWrite handed out.
    const std::size_t bytes = bytesWritten < m_WriteSize ? bytesWritten : m_WriteSize;
    if (bytes != 0)
    {
        WritableData(m_WriteOffset + bytes).Update(m_WriteOffset, bytes, m_Staging.data() + m_WriteOffset);
    }
    if (m_Desc.usage == kGfxBufferUsageStatic)
        m_Staging.clear();
    return true;
}

bool GfxBufferGLES::UploadRange(std::size_t offset, std::size_t size, const void* data)
{
    const std::size_t total = GetSize();
    if (data == nullptr || offset > total || size > total - offset)
        return false;
    if (size == 0)
        return true;
    DataBufferGLES* previous = m_Data;
    if (previous != nullptr && previous->GetSize() >= total && !previous->IsInFlight())
    {
        previous->Update(offset, size, data);
        return true;
    }
    // A fresh buffer takes over what the old one held outside the range.
    m_Data = m_Pool.AcquireBuffer(total, m_Desc.usage);
    if (previous != nullptr && size < total)
        m_Pool.GetLayer().CopyBufferSubData(previous->GetName(), m_Data->GetName(), 0, 0,
                                            static_cast<GLsizeiptr>(std::min(previous->GetSize(), total)));
    m_Pool.ReleaseBuffer(previous);
    m_Data->Update(offset, size, data);
    return true;
}

void GfxBufferGLES::RecordRender()
{
    if (m_Data != nullptr)
        m_Data->StampFrameUse();
}

GLuint GetGLBufferName(const GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<const GfxBufferGLES*>(buffer)->GetGLName() : 0;
}
