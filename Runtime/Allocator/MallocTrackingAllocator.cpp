#include "Runtime/Allocator/MallocTrackingAllocator.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Node layouts: the last element of every node counts its live entries.
constexpr size_t kLevel1Entries = 128; // address bits 25 to 31
constexpr size_t kLevel2Entries = 128; // bits 18 to 24
constexpr size_t kLevel3Entries = 32;  // bits 13 to 17
constexpr size_t kLevel4Words = 16;    // bits 9 to 12 choose the word, bits 4 to 8 the bit
constexpr size_t kLevel1Bytes = (kLevel1Entries + 1) * sizeof(std::uintptr_t);
constexpr size_t kLevel2Bytes = (kLevel2Entries + 1) * sizeof(std::uintptr_t);
constexpr size_t kLevel3Bytes = (kLevel3Entries + 1) * sizeof(std::uintptr_t);
constexpr size_t kLevel4Bytes = (kLevel4Words + 1) * sizeof(std::uint32_t);
constexpr std::uint64_t kLowAddressLimit = std::uint64_t{1} << 32;

struct TreeIndex
{
    size_t level1, level2, level3, word;
    std::uint32_t bit;
};

TreeIndex IndexOf(std::uintptr_t address)
{
    const std::uint32_t low = static_cast<std::uint32_t>(address);
    return TreeIndex{low >> 25, (low >> 18) & 127u, (low >> 13) & 31u, (low >> 9) & 15u,
                     std::uint32_t{1} << ((low >> 4) & 31u)};
}

// System-heap block header: the u64 before the user pointer holds (size << 1) | padded, and when
// padded the u32 before that holds the padding length.
size_t PaddingFor(std::uintptr_t raw, size_t align)
{
    return align - 1 - ((raw + 7) & (align - 1));
}

void WriteHeader(char* raw, size_t padding, size_t size)
{
    if (padding > 0)
    {
        memset(raw, 0xAA, padding);
        const std::uint32_t length = static_cast<std::uint32_t>(padding);
        memcpy(raw + padding - 4, &length, sizeof length);
    }
    const std::uint64_t word = (static_cast<std::uint64_t>(size) << 1) | (padding > 0 ? 1u : 0u);
    memcpy(raw + padding, &word, sizeof word);
}

std::uint64_t ReadSizeWord(const void* ptr)
{
    std::uint64_t word;
    memcpy(&word, static_cast<const char*>(ptr) - 8, sizeof word);
    return word;
}

size_t ReadPadding(const void* ptr)
{
    if ((ReadSizeWord(ptr) & 1) == 0)
        return 0;
    std::uint32_t length;
    memcpy(&length, static_cast<const char*>(ptr) - 12, sizeof length);
    return length;
}

char* RawStart(void* ptr)
{
    return static_cast<char*>(ptr) - 8 - ReadPadding(ptr);
}

size_t EffectiveAlignment(int align)
{
    return align < 16 ? 16 : static_cast<size_t>(align);
}
} // namespace

MallocTrackingAllocator::MallocTrackingAllocator(const char* name) : BaseAllocator(name) {}

MallocTrackingAllocator::~MallocTrackingAllocator()
{
    // Whatever is still tracked belongs to blocks never freed; only the map itself is released.
    for (Window& window : m_Windows)
    {
        std::uintptr_t* level1 = window.root;
        if (level1 == nullptr)
            continue;
        for (size_t a = 0; a < kLevel1Entries; ++a)
        {
            auto* level2 = reinterpret_cast<std::uintptr_t*>(level1[a]);
            if (level2 == nullptr)
                continue;
            for (size_t b = 0; b < kLevel2Entries; ++b)
            {
                auto* level3 = reinterpret_cast<std::uintptr_t*>(level2[b]);
                if (level3 == nullptr)
                    continue;
                for (size_t c = 0; c < kLevel3Entries; ++c)
                {
                    if (level3[c] != 0)
                        LowLevelFree(reinterpret_cast<void*>(level3[c]), kLevel4Bytes);
                }
                LowLevelFree(level3, kLevel3Bytes);
            }
            LowLevelFree(level2, kLevel2Bytes);
        }
        LowLevelFree(level1, kLevel1Bytes);
        window.root = nullptr;
    }
}

MallocTrackingAllocator::Window* MallocTrackingAllocator::FindWindow(std::uintptr_t address) const
{
    Window* windows = const_cast<Window*>(m_Windows);
    if (address < kLowAddressLimit)
        return &windows[0];
    const std::int32_t high = static_cast<std::int32_t>(static_cast<std::uint64_t>(address) >> 32);
    for (int i = 1; i < kWindowCount; ++i)
    {
        if (windows[i].highWord == high && windows[i].root != nullptr)
            return &windows[i];
    }
    return nullptr;
}

bool MallocTrackingAllocator::Track(std::uintptr_t address, bool& windowFull)
{
    windowFull = false;
    Window* window = FindWindow(address);
    if (window == nullptr)
    {
        for (int i = 1; i < kWindowCount && window == nullptr; ++i)
        {
            if (m_Windows[i].root == nullptr)
            {
                window = &m_Windows[i];
                window->highWord = static_cast<std::int32_t>(static_cast<std::uint64_t>(address) >> 32);
            }
        }
        if (window == nullptr)
        {
            windowFull = true;
            return m_OverflowBlocks.Insert(address);
        }
    }
    if (window->root == nullptr)
    {
        window->root =
            static_cast<std::uintptr_t*>(LowLevelCallocate(kLevel1Entries + 1, sizeof(std::uintptr_t)));
        if (window->root == nullptr)
            return false;
        m_BookkeepingBytes += kLevel1Bytes;
    }
    const TreeIndex index = IndexOf(address);
    std::uintptr_t* level1 = window->root;
    auto* level2 = reinterpret_cast<std::uintptr_t*>(level1[index.level1]);
    if (level2 == nullptr)
    {
        level2 = static_cast<std::uintptr_t*>(LowLevelCallocate(kLevel2Entries + 1, sizeof(std::uintptr_t)));
        if (level2 == nullptr)
            return false;
        m_BookkeepingBytes += kLevel2Bytes;
        level1[index.level1] = reinterpret_cast<std::uintptr_t>(level2);
        ++level1[kLevel1Entries];
    }
    auto* level3 = reinterpret_cast<std::uintptr_t*>(level2[index.level2]);
    if (level3 == nullptr)
    {
        level3 = static_cast<std::uintptr_t*>(LowLevelCallocate(kLevel3Entries + 1, sizeof(std::uintptr_t)));
        if (level3 == nullptr)
            return false;
        m_BookkeepingBytes += kLevel3Bytes;
        level2[index.level2] = reinterpret_cast<std::uintptr_t>(level3);
        ++level2[kLevel2Entries];
    }
    auto* level4 = reinterpret_cast<std::uint32_t*>(level3[index.level3]);
    if (level4 == nullptr)
    {
        level4 = static_cast<std::uint32_t*>(LowLevelCallocate(kLevel4Words + 1, sizeof(std::uint32_t)));
        if (level4 == nullptr)
            return false;
        m_BookkeepingBytes += kLevel4Bytes;
        level3[index.level3] = reinterpret_cast<std::uintptr_t>(level4);
        ++level3[kLevel3Entries];
    }
    if ((level4[index.word] & index.bit) == 0)
    {
        level4[index.word] |= index.bit;
        ++level4[kLevel4Words];
    }
    return true;
}

void MallocTrackingAllocator::Untrack(std::uintptr_t address)
{
    if (m_OverflowBlocks.Remove(address))
        return;
    Window* window = FindWindow(address);
    if (window == nullptr || window->root == nullptr)
        return;
    const TreeIndex index = IndexOf(address);
    std::uintptr_t* level1 = window->root;
    auto* level2 = reinterpret_cast<std::uintptr_t*>(level1[index.level1]);
    if (level2 == nullptr)
        return;
    auto* level3 = reinterpret_cast<std::uintptr_t*>(level2[index.level2]);
    if (level3 == nullptr)
        return;
    auto* level4 = reinterpret_cast<std::uint32_t*>(level3[index.level3]);
    if (level4 == nullptr || (level4[index.word] & index.bit) == 0)
        return;
    level4[index.word] &= ~index.bit;
    // Nodes left without live entries go, from the bottom up.
    if (--level4[kLevel4Words] != 0)
        return;
    LowLevelFree(level4, kLevel4Bytes);
    m_BookkeepingBytes -= kLevel4Bytes;
    level3[index.level3] = 0;
    if (--level3[kLevel3Entries] != 0)
        return;
    LowLevelFree(level3, kLevel3Bytes);
    m_BookkeepingBytes -= kLevel3Bytes;
    level2[index.level2] = 0;
    if (--level2[kLevel2Entries] != 0)
        return;
    LowLevelFree(level2, kLevel2Bytes);
    m_BookkeepingBytes -= kLevel2Bytes;
    level1[index.level1] = 0;
    if (--level1[kLevel1Entries] != 0)
        return;
    LowLevelFree(level1, kLevel1Bytes);
    m_BookkeepingBytes -= kLevel1Bytes;
    window->root = nullptr;
}

bool MallocTrackingAllocator::IsTracked(std::uintptr_t address) const
{
    if ((address & 15) != 0)
        return false;
    if (m_OverflowBlocks.GetCount() != 0 && m_OverflowBlocks.Contains(address))
        return true;
    const Window* window = FindWindow(address);
    if (window == nullptr || window->root == nullptr)
        return false;
    const TreeIndex index = IndexOf(address);
    auto* level2 = reinterpret_cast<const std::uintptr_t*>(window->root[index.level1]);
    if (level2 == nullptr)
        return false;
    auto* level3 = reinterpret_cast<const std::uintptr_t*>(level2[index.level2]);
    if (level3 == nullptr)
        return false;
    auto* level4 = reinterpret_cast<const std::uint32_t*>(level3[index.level3]);
    return level4 != nullptr && (level4[index.word] & index.bit) != 0;
}

void* MallocTrackingAllocator::Allocate(size_t size, int align)
{
    const size_t alignment = EffectiveAlignment(align);
    if ((alignment & (alignment - 1)) != 0 || size > (SIZE_MAX >> 2))
        return nullptr;
    char* raw = static_cast<char*>(LowLevelAllocate(size + alignment + 7));
    if (raw == nullptr)
        return nullptr;
    const size_t padding = PaddingFor(reinterpret_cast<std::uintptr_t>(raw), alignment);
    WriteHeader(raw, padding, size);
    char* user = raw + padding + 8;

    bool windowFull = false;
    {
        Mutex::AutoLock lock(m_Lock);
        if (!Track(reinterpret_cast<std::uintptr_t>(user), windowFull))
        {
            LowLevelFree(raw, size + alignment + 7);
            return nullptr;
        }
        RegisterAllocation(size, kBlockBookkeeping);
        m_ReservedBytes += size + kBlockBookkeeping;
    }
    if (windowFull)
        ErrorString("Using memoryadresses from more that 16GB of memory");
    return user;
}

void MallocTrackingAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    size_t size = 0;
    {
        Mutex::AutoLock lock(m_Lock);
        if (!IsTracked(reinterpret_cast<std::uintptr_t>(ptr)))
        {
            ErrorString("MallocTrackingAllocator: a block it does not track was freed; it is left alone");
            return;
        }
        size = static_cast<size_t>(ReadSizeWord(ptr) >> 1);
        Untrack(reinterpret_cast<std::uintptr_t>(ptr));
        RegisterDeallocation(size, kBlockBookkeeping);
        m_ReservedBytes -= size + kBlockBookkeeping;
    }
    LowLevelFree(RawStart(ptr), size);
}

void* MallocTrackingAllocator::Reallocate(void* ptr, size_t size, int align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    const size_t alignment = EffectiveAlignment(align);
    if ((alignment & (alignment - 1)) != 0 || size > (SIZE_MAX >> 2))
        return nullptr;
    Mutex::AutoLock lock(m_Lock);
    const std::uintptr_t oldUser = reinterpret_cast<std::uintptr_t>(ptr);
    if (!IsTracked(oldUser))
    {
        ErrorString("MallocTrackingAllocator: a block it does not track was reallocated");
        return nullptr;
    }
    const size_t oldSize = static_cast<size_t>(ReadSizeWord(ptr) >> 1);
    const size_t oldPadding = ReadPadding(ptr);
    Untrack(oldUser);
    char* raw = static_cast<char*>(LowLevelReallocate(RawStart(ptr), size + alignment + 7));
    bool windowFull = false;
    if (raw == nullptr)
    {
        // The old block is still valid and still the caller's: keep tracking it.
        Track(oldUser, windowFull);
        return nullptr;
    }
    const size_t padding = PaddingFor(reinterpret_cast<std::uintptr_t>(raw), alignment);
    if (padding != oldPadding)
        memmove(raw + padding + 8, raw + oldPadding + 8, size < oldSize ? size : oldSize);
    WriteHeader(raw, padding, size);
    char* user = raw + padding + 8;
    if (!Track(reinterpret_cast<std::uintptr_t>(user), windowFull))
        ErrorString("MallocTrackingAllocator: no room to track a reallocated block");
    else if (windowFull)
        ErrorString("Using memoryadresses from more that 16GB of memory");
    m_AllocatedBytes = m_AllocatedBytes - oldSize + size;
    m_ReservedBytes = m_ReservedBytes - oldSize + size;
    UpdatePeak();
    return user;
}

bool MallocTrackingAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    Mutex::AutoLock lock(m_Lock);
    return IsTracked(reinterpret_cast<std::uintptr_t>(ptr));
}

size_t MallocTrackingAllocator::GetPtrSize(const void* ptr) const
{
    if (ptr == nullptr)
        return 0;
    Mutex::AutoLock lock(m_Lock);
    if (!IsTracked(reinterpret_cast<std::uintptr_t>(ptr)))
        return 0;
    return static_cast<size_t>(ReadSizeWord(ptr) >> 1);
}
