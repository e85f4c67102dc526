#pragma once
// A text computed once and kept for the process: the first finished computation is published and
// every caller, on any thread, gets that same text from then on. Until one succeeds the slot stays
// empty and callers compute again. Kept texts are never freed.

#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

class KeptText
{
public:
    // The kept text, or null while none is kept.
    const char* Get() const { return m_Text.load(std::memory_order_acquire); }

    // Keeps a copy of text unless another caller kept one first; returns the kept text.
    const char* Keep(const char* text)
    {
        const size_t size = std::strlen(text) + 1;
        char* copy = static_cast<char*>(MOXEL_MALLOC(kMemString, size));
        std::memcpy(copy, text, size);
        char* expected = nullptr;
        if (m_Text.compare_exchange_strong(expected, copy, std::memory_order_acq_rel))
            return copy;
        MOXEL_FREE(kMemString, copy);
        return expected;
    }

private:
    std::atomic<char*> m_Text{nullptr};
};
