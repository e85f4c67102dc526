#include "Runtime/Allocator/PageAllocator.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The limit as the report states it: 8,192 pages of the default size.
constexpr std::int64_t kReportedMemoryLimit = std::int64_t{PageAllocator::kMaxPages} * 32768;
} // namespace

void PageAllocator::Initialize(const char* name, MemLabelIdentifier label)
{
    m_Name = name != nullptr ? name : "";
    m_Label = label;
    m_PageCount.store(0, std::memory_order_release);
}

void* PageAllocator::NewPageOfSize(size_t size)
{
    const std::int32_t index = m_PageCount.fetch_add(1, std::memory_order_acq_rel);
    if (index >= 0 && index < kMaxPages)
    {
        void* page = AllocateWithLabel(size, 64, m_Label, kAllocDefault, __FILE__, __LINE__);
        m_Pages[index] = page;
        return page;
    }
    const core::string limit = FormatBytes(kReportedMemoryLimit);
    const core::string message =
        FormatString("%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, limit.c_str());
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeRegistrationError, 0, 0, 0);
    return nullptr;
}

int PageAllocator::ReleaseAll()
{
    const std::int32_t count = m_PageCount.load(std::memory_order_acquire);
    // Requests past the limit stored nothing; only the first kMaxPages slots hold pages.
    const std::int32_t stored = count < 0 ? kMaxPages : (count < kMaxPages ? count : kMaxPages);
    for (std::int32_t i = 0; i < stored; ++i)
    {
        if (m_Pages[i] != nullptr)
            FreeWithLabel(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0, std::memory_order_release);
    return count;
}

PageAllocatedBuffer::PageAllocatedBuffer(PageAllocator* pageAllocator) : allocator(pageAllocator)
{
    if (allocator != nullptr)
        NewPage(PageAllocator::kDefaultPageSize);
}

void* PageAllocatedBuffer::NewPage(size_t size)
{
    used = 0;
    page = allocator != nullptr ? static_cast<std::uint8_t*>(allocator->NewPageOfSize(size)) : nullptr;
    capacity = page != nullptr ? static_cast<std::uint32_t>(size) : 0;
    return page;
}

void PageAllocatedBuffer::Clear()
{
    page = nullptr;
    used = 0;
    capacity = 0;
    allocator = nullptr;
}
