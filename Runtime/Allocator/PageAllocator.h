#pragma once
// A store of large pages handed out without individual frees and released all at once, for
// per-frame data. Pages may be requested from several threads at once (each request takes its own
// index); ReleaseAll must not run while pages are being requested. At most 8,192 pages are handed
// out between two releases.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;
    static constexpr size_t kDefaultPageSize = 32768;

    PageAllocator() = default;
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // The name appears in the out-of-pages report.
    void Initialize(const char* name, MemLabelIdentifier label);
    void* NewPage() { return NewPageOfSize(kDefaultPageSize); }
    // A page of size bytes, 64-byte aligned; null, with an error reported, past the page limit.
    void* NewPageOfSize(size_t size);
    // Frees every page handed out and returns the number of requests since the last release,
    // failed ones included.
    int ReleaseAll();

    int GetPageCount() const { return m_PageCount.load(std::memory_order_acquire); }
    MemLabelIdentifier GetLabel() const { return m_Label; }

private:
    MemLabelIdentifier m_Label = kMemDefault;
    const char* m_Name = "";
    void* m_Pages[kMaxPages] = {};
    std::atomic<std::int32_t> m_PageCount{0};
};

// A cursor over one page: callers write at page + used and advance used; when the next item does
// not fit they take a new page (of at least 32 KB).
struct PageAllocatedBuffer
{
    explicit PageAllocatedBuffer(PageAllocator* allocator);

    // Starts over in a new page of size bytes from the allocator; capacity 0 when none was had.
    void* NewPage(size_t size);
    void Clear();

    std::uint8_t* page = nullptr;
    std::uint32_t used = 0;
    std::uint32_t capacity = 0;
    PageAllocator* allocator = nullptr;
};
