#include "Runtime/GfxDevice/opengles/GLBufferPool.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr GLenum kUsageHints[kGLBufferUsageCount] = {
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_COPY,  GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
    GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
constexpr std::uint32_t kTrimInterval = 10;
constexpr std::uint32_t kIdleFramesBeforeDelete = 59;
// Big buffers are deleted sooner: one frame earlier per 6000 bytes, at most 50.
constexpr float kIdleBonusPerByte = 1.0f / 6000.0f;
constexpr float kMaxIdleBonus = 50.0f;

bool IsValidUsage(int usage)
{
    return usage >= 0 && usage < kGLBufferUsageCount;
}
} // namespace

DataBufferGLES::DataBufferGLES(GLBufferPool& pool, std::size_t size, int usageKind, bool zeroFill)
    : m_Pool(pool), m_Size(size), m_UsageKind(usageKind)
{
    GLenum hint = GL_DYNAMIC_DRAW;
    if (IsValidUsage(usageKind))
        hint = kUsageHints[usageKind];
    else
        ErrorString(FormatString("ERROR: Invalid DataBufferGLES usage: %d", usageKind).c_str());
    m_Name = pool.GetLayer().CreateBuffer(kGLBufferCopyWrite, static_cast<GLsizeiptr>(size), nullptr, hint);
    if (zeroFill)
        ZeroFill();
}

DataBufferGLES::~DataBufferGLES()
{
    m_Pool.GetLayer().DeleteBuffer(m_Name);
}

void DataBufferGLES::Update(std::size_t offset, std::size_t size, const void* data)
{
    if (data == nullptr || offset > m_Size || size > m_Size - offset || size == 0)
        return;
    m_Pool.GetLayer().BufferSubData(m_Name, kGLBufferCopyWrite, static_cast<GLintptr>(offset),
                                    static_cast<GLsizeiptr>(size), data);
    m_WriteFrame = m_Pool.GetCurrentFrame();
}

void DataBufferGLES::ZeroFill()
{
    m_Pool.GetLayer().ClearBuffer(m_Name, kGLBufferCopyWrite, 0, static_cast<GLsizeiptr>(m_Size));
    m_WriteFrame = m_Pool.GetCurrentFrame();
}

void* DataBufferGLES::Map(std::size_t offset, std::size_t length, GLbitfield access)
{
    if (offset > m_Size || length > m_Size - offset || length == 0)
        return nullptr;
    m_WriteFrame = m_Pool.GetCurrentFrame();
    return m_Pool.GetLayer().MapBufferRange(m_Name, kGLBufferCopyWrite, static_cast<GLintptr>(offset),
                                            static_cast<GLsizeiptr>(length), access);
}

void DataBufferGLES::FlushMappedRange(std::size_t offset, std::size_t length)
{
    if (length != 0)
        m_Pool.GetLayer().FlushMappedBufferRange(m_Name, kGLBufferCopyWrite, static_cast<GLintptr>(offset),
                                                 static_cast<GLsizeiptr>(length));
}

void DataBufferGLES::Unmap()
{
    m_Pool.GetLayer().UnmapBuffer(m_Name, kGLBufferCopyWrite);
}

void DataBufferGLES::StampFrameUse()
{
    m_RenderFrame = m_Pool.GetCurrentFrame();
}

bool DataBufferGLES::IsInFlight() const
{
    return m_Pool.GetCurrentFrame() >= m_RenderFrame && m_Pool.GetCompletedFrame() < m_RenderFrame;
}

std::uint32_t DataBufferGLES::FramesSinceRender() const
{
    return m_Pool.GetCurrentFrame() - m_RenderFrame;
}

GLBufferPool::~GLBufferPool()
{
    for (DataBufferGLES* buffer : m_Pending)
        MOXEL_DELETE(buffer, kMemGfxDevice);
    for (FreeList& list : m_Free)
    {
        for (auto& [size, buffer] : list)
            MOXEL_DELETE(buffer, kMemGfxDevice);
    }
    for (const FrameFence& fence : m_Fences)
    {
        if (m_Layer.gl.glDeleteSync != nullptr)
            m_Layer.gl.glDeleteSync(fence.sync);
    }
}

DataBufferGLES* GLBufferPool::AcquireBuffer(std::size_t size, int usageKind, bool zeroFill)
{
    const std::uint64_t minimum = std::max<std::uint64_t>(m_Layer.GetCapabilities().glMinBufferSize, 1);
    if (IsValidUsage(usageKind))
    {
        FreeList& list = m_Free[usageKind];
        const auto found = list.lower_bound(size);
        const std::uint64_t largest =
            usageKind == kGLBufferUsageExactSize ? size : std::max<std::uint64_t>(size * 3 / 2, minimum);
        if (found != list.end() && found->first <= largest)
        {
            DataBufferGLES* buffer = found->second;
            list.erase(found);
            if (zeroFill)
                buffer->ZeroFill();
            return buffer;
        }
    }
    const std::size_t allocated = usageKind == kGLBufferUsageExactSize
                                      ? size
                                      : static_cast<std::size_t>(std::max<std::uint64_t>(size, minimum));
    return MOXEL_NEW(DataBufferGLES, kMemGfxDevice, *this, allocated, usageKind, zeroFill);
}

void GLBufferPool::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->IsInFlight())
        m_Pending.push_back(buffer);
    else
        Free(buffer);
}

void GLBufferPool::Free(DataBufferGLES* buffer)
{
    // A buffer of no known usage has no list: it goes at once.
    if (!IsValidUsage(buffer->GetUsageKind()))
    {
        MOXEL_DELETE(buffer, kMemGfxDevice);
        return;
    }
    m_Free[buffer->GetUsageKind()].emplace(buffer->GetSize(), buffer);
}

void GLBufferPool::AdvanceFrame()
{
    const GLEntryPointTable& gl = m_Layer.gl;
    const bool fences = m_Layer.GetCapabilities().glHasFenceSync && gl.glFenceSync != nullptr &&
                        gl.glClientWaitSync != nullptr && gl.glDeleteSync != nullptr;
    if (fences)
    {
        std::size_t passed = 0;
        for (; passed < m_Fences.size(); ++passed)
        {
            const GLenum state = gl.glClientWaitSync(m_Fences[passed].sync, 0, 0);
            if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED)
                break;
            m_CompletedFrame = m_Fences[passed].frame;
            gl.glDeleteSync(m_Fences[passed].sync);
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + passed);
        m_Fences.push_back(FrameFence{gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame});
    }
    else
        ++m_CompletedFrame;
    ++m_CurrentFrame;

    for (std::size_t i = 0; i < m_Pending.size();)
    {
        if (m_Pending[i]->IsInFlight())
        {
            ++i;
            continue;
        }
        Free(m_Pending[i]);
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
    }
    if (m_CurrentFrame % kTrimInterval == 0)
        Trim();
}

void GLBufferPool::DiscardAll()
{
    for (DataBufferGLES* buffer : m_Pending)
    {
        buffer->ForgetName();
        MOXEL_DELETE(buffer, kMemGfxDevice);
    }
    m_Pending.clear();
    for (FreeList& list : m_Free)
    {
        for (auto& [size, buffer] : list)
        {
            buffer->ForgetName();
            MOXEL_DELETE(buffer, kMemGfxDevice);
        }
        list.clear();
    }
    m_Fences.clear();
}

void GLBufferPool::Trim()
{
    for (FreeList& list : m_Free)
    {
        for (auto entry = list.begin(); entry != list.end();)
        {
            DataBufferGLES* buffer = entry->second;
            const float bonus =
                std::min(static_cast<float>(buffer->GetSize()) * kIdleBonusPerByte, kMaxIdleBonus);
            if (static_cast<float>(buffer->FramesSinceRender()) + bonus >= kIdleFramesBeforeDelete &&
                !buffer->IsInFlight())
            {
                MOXEL_DELETE(buffer, kMemGfxDevice);
                entry = list.erase(entry);
            }
            else
                ++entry;
        }
    }
}

std::size_t GLBufferPool::GetFreeCount() const
{
    std::size_t count = 0;
    for (const FreeList& list : m_Free)
        count += list.size();
    return count;
}

std::uint64_t GLBufferPool::TotalSize() const
{
    std::uint64_t total = 0;
    for (const DataBufferGLES* buffer : m_Pending)
        total += buffer->GetSize();
    for (const FreeList& list : m_Free)
    {
        for (const auto& [size, buffer] : list)
            total += size;
    }
    return total;
}
