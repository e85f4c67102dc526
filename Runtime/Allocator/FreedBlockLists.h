#pragma once
// Freed heap blocks of up to about a kilobyte kept for reuse, one bounded list per 16-byte class of
// block size (class c holds blocks of c * 16 to c * 16 + 15 bytes). The link is laid over the
// block's own first bytes. The heap caches (a pool's cache in the main-thread heaps, a thread's
// cache in the locking heaps) are made of these lists; what a cached block counts as, and who may
// touch the lists, is theirs to say.

#include <cstddef>
#include <cstdint>

class FreedBlockLists
{
public:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kClassCount = 68; // block sizes below 1,088 bytes
    static constexpr size_t kLargestRequest = 1024;

    // The class whose every block holds a request rounded up to the granule.
    static size_t ClassOfRequest(size_t rounded) { return rounded / kGranule; }
    // Whether a block of this size and address can be kept at all.
    static bool Holds(const void* block, size_t blockSize)
    {
        return blockSize / kGranule < kClassCount &&
               (reinterpret_cast<std::uintptr_t>(block) & (kGranule - 1)) == 0;
    }

    std::uint32_t Count() const { return m_Count; }
    std::uint32_t CountInClass(size_t sizeClass) const { return m_ClassCounts[sizeClass]; }

    // Keeps a block that Holds accepts; false, keeping nothing, when its class has limit blocks.
    [[gnu::always_inline]] bool Push(void* block, size_t blockSize, std::uint32_t limit)
    {
        const size_t sizeClass = blockSize / kGranule;
        if (m_ClassCounts[sizeClass] >= limit)
            return false;
        auto* link = static_cast<Link*>(block);
        link->next = m_Heads[sizeClass];
        m_Heads[sizeClass] = link;
        ++m_ClassCounts[sizeClass];
        ++m_Count;
        return true;
    }
    // The most recently kept block of the class, or null.
    [[gnu::always_inline]] void* Pop(size_t sizeClass)
    {
        Link* link = m_Heads[sizeClass];
        if (link == nullptr)
            return nullptr;
        m_Heads[sizeClass] = link->next;
        --m_ClassCounts[sizeClass];
        --m_Count;
        return link;
    }
    // Takes block off its class list; false when it is not kept here.
    bool Remove(const void* block, size_t blockSize)
    {
        const size_t sizeClass = blockSize / kGranule;
        if (sizeClass >= kClassCount)
            return false;
        for (Link** link = &m_Heads[sizeClass]; *link != nullptr; link = &(*link)->next)
        {
            if (*link != block)
                continue;
            *link = (*link)->next;
            --m_ClassCounts[sizeClass];
            --m_Count;
            return true;
        }
        return false;
    }
    // Takes off every kept block for which keep(block) is false, handing each to release(block).
    template <class Keep, class Release>
    void RemoveUnless(Keep&& keep, Release&& release)
    {
        for (size_t sizeClass = 0; m_Count != 0 && sizeClass < kClassCount; ++sizeClass)
        {
            Link** link = &m_Heads[sizeClass];
            while (*link != nullptr)
            {
                Link* block = *link;
                if (keep(static_cast<void*>(block)))
                {
                    link = &block->next;
                    continue;
                }
                *link = block->next;
                --m_ClassCounts[sizeClass];
                --m_Count;
                release(static_cast<void*>(block));
            }
        }
    }
    // Empties every list, handing each block to release(block).
    template <class Release>
    void RemoveAll(Release&& release)
    {
        RemoveUnless([](void*) { return false; }, release);
    }

private:
    struct Link
    {
        Link* next;
    };

    std::uint32_t m_Count = 0;
    std::uint8_t m_ClassCounts[kClassCount] = {};
    Link* m_Heads[kClassCount] = {};
};
