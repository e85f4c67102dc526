#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

AsyncUploadRingBuffer::AsyncUploadRingBuffer(std::uint64_t capacity)
{
    m_Data = static_cast<std::uint8_t*>(
        AllocateWithLabel(capacity, 16, kMemGfxDevice, kAllocNullOnFailure, __FILE__, __LINE__));
    if (m_Data == nullptr)
    {
        ErrorString(FormatString("Could not allocate %llu bytes for the asynchronous texture upload",
                                 static_cast<unsigned long long>(capacity))
                        .c_str());
        return;
    }
    m_Capacity = capacity;
}

AsyncUploadRingBuffer::~AsyncUploadRingBuffer()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemGfxDevice);
}

std::uint8_t* AsyncUploadRingBuffer::Allocate(std::uint64_t size)
{
    const std::uint64_t r = m_ReadPos.load(std::memory_order_acquire);
    const std::uint64_t w = m_WritePos.load(std::memory_order_relaxed);
    std::uint64_t start = w;
    if (m_WrapCount.load(std::memory_order_relaxed) != 0)
    {
        // One byte always stays free, so that a full ring never looks empty.
        if (w >= r || size > r - 1 - w)
            return nullptr;
    }
    else if (w >= r)
    {
        const bool empty = w == r;
        if (size > m_Capacity - w)
        {
            if (size > (empty ? m_Capacity : r))
                return nullptr;
            start = 0;
        }
    }
    else
        return nullptr;
    if (start == 0 && w != 0)
    {
        m_WrapEnd.store(w, std::memory_order_relaxed);
        m_WritePos.store(0, std::memory_order_relaxed);
        m_WrapCount.fetch_add(1, std::memory_order_relaxed);
    }
    m_WritePos.fetch_add(size, std::memory_order_release);
    return m_Data + start;
}

void AsyncUploadRingBuffer::Release(std::uint64_t size)
{
    const std::uint64_t r = m_ReadPos.load(std::memory_order_relaxed);
    const std::uint64_t w = m_WritePos.load(std::memory_order_acquire);
    std::uint64_t effectiveRead = r;
    std::uint64_t span = 0;
    if (m_WrapCount.load(std::memory_order_relaxed) != 0)
    {
        const std::uint64_t wrapEnd = m_WrapEnd.load(std::memory_order_relaxed);
        if (r < wrapEnd)
            span = wrapEnd - r;
        else if (w != 0)
        {
            // Everything up to the wrap is given back: the oldest blocks start at 0.
            span = w;
            effectiveRead = 0;
        }
    }
    else
        span = w > r ? w - r : 0;
    const std::uint64_t amount = std::min(size, span);
    if (effectiveRead == 0 && r != 0)
    {
        m_ReadPos.store(0, std::memory_order_relaxed);
        m_WrapCount.fetch_sub(1, std::memory_order_relaxed);
    }
    m_ReadPos.fetch_add(amount, std::memory_order_release);
}
