#include "Kits/TLSF/tlsf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

// Layout (tlsf_block_size in the header reads the same word). Every block starts with one header word (usable
// size | flags) and its user area follows at once. A free block keeps its free-list links at the start of its
// user area and a pointer to itself in the last word of its user area, where the next block can find it
// ("previous physical" link) when merging. The pool ends with a zero-sized used sentinel block.
//
// The header word is read and written with relaxed atomics: the size bits of a live block never
// change while it is live, but its "previous is free" flag does when the owner frees or allocates
// the neighbour before it, and tlsf_block_size may be read from another thread meanwhile.

// The free-list helpers are small and sit on every allocation and free; calls to them cost about
// as much as their bodies.
#define MOXEL_TLSF_INLINE inline __attribute__((always_inline))

namespace
{
constexpr unsigned kAlignLog2 = 3;
constexpr size_t kAlign = size_t(1) << kAlignLog2;
constexpr unsigned kSecondLevelLog2 = 5;
constexpr unsigned kSecondLevelCount = 1u << kSecondLevelLog2;
// Sizes below this share first level 0, split linearly into 8-byte classes.
constexpr unsigned kFirstLevelShift = kSecondLevelLog2 + kAlignLog2;
constexpr size_t kSmallBlockSize = size_t(1) << kFirstLevelShift;
constexpr unsigned kMaxSizeLog2 = 32;
constexpr size_t kMaxRequest = size_t(1) << kMaxSizeLog2;
constexpr unsigned kFirstLevelCount = kMaxSizeLog2 - kFirstLevelShift + 1;

constexpr size_t kFreeBit = 1;
constexpr size_t kPreviousFreeBit = 2;
constexpr size_t kFlagMask = kFreeBit | kPreviousFreeBit;

constexpr size_t kHeaderSize = sizeof(size_t);
constexpr size_t kMinBlockSize = 24; // the two links and the previous-physical word
// A free block split off in front of an aligned block needs its header and the minimum size.
constexpr size_t kGapMinimum = kHeaderSize + kMinBlockSize;
// The largest leading gap an alignment can need beyond align itself: a misalignment of align - 8
// is one gap, a smaller one grows by a whole gap block.
constexpr size_t kGapSlack = kGapMinimum - kAlign;
// A remainder is split off only when it can form a block of its own.
constexpr size_t kSplitMinimum = kHeaderSize + kMinBlockSize;

// The block record overlaps its neighbours: previousPhysical is the last word of the previous
// block's user area, and the links are the first words of this block's user area.
struct Block
{
    Block* previousPhysical; // valid only while the previous block is free
    size_t header;
    Block* nextFree;
    Block* previousFree;
};
constexpr size_t kUserOffset = offsetof(Block, header) + kHeaderSize;
static_assert(kFlagMask == 3 && kHeaderSize == sizeof(size_t),
              "tlsf_block_size in tlsf.h reads the header word just before the user area");

struct Control
{
    std::uint32_t firstLevelBitmap;
    std::uint32_t secondLevelBitmap[kFirstLevelCount];
    Block* heads[kFirstLevelCount][kSecondLevelCount];
    Block* firstBlock;
};
constexpr size_t kControlSize = (sizeof(Control) + 15) & ~size_t(15);
// The unused previous-physical word of the first block, its header and the sentinel's header.
constexpr size_t kPoolOverhead = offsetof(Block, header) + kHeaderSize + kHeaderSize;
constexpr size_t kMinimumPoolBytes = kControlSize + kPoolOverhead + kMinBlockSize;

MOXEL_TLSF_INLINE size_t LoadHeader(const Block* block)
{
    return __atomic_load_n(&block->header, __ATOMIC_RELAXED);
}

MOXEL_TLSF_INLINE void StoreHeader(Block* block, size_t value)
{
    __atomic_store_n(&block->header, value, __ATOMIC_RELAXED);
}

MOXEL_TLSF_INLINE size_t BlockSize(const Block* block)
{
    return LoadHeader(block) & ~kFlagMask;
}

MOXEL_TLSF_INLINE void SetBlockSize(Block* block, size_t size)
{
    StoreHeader(block, size | (LoadHeader(block) & kFlagMask));
}

MOXEL_TLSF_INLINE bool IsFree(const Block* block)
{
    return (LoadHeader(block) & kFreeBit) != 0;
}

MOXEL_TLSF_INLINE bool IsPreviousFree(const Block* block)
{
    return (LoadHeader(block) & kPreviousFreeBit) != 0;
}

MOXEL_TLSF_INLINE void SetFlag(Block* block, size_t flag, bool on)
{
    const size_t header = LoadHeader(block);
    StoreHeader(block, on ? (header | flag) : (header & ~flag));
}

MOXEL_TLSF_INLINE void* UserPointer(Block* block)
{
    return reinterpret_cast<char*>(block) + kUserOffset;
}

MOXEL_TLSF_INLINE Block* BlockFromUser(const void* ptr)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(ptr)) - kUserOffset);
}

MOXEL_TLSF_INLINE Block* NextPhysical(Block* block)
{
    return reinterpret_cast<Block*>(static_cast<char*>(UserPointer(block)) + BlockSize(block) - kHeaderSize);
}

// Marks block free and tells the next block where it starts.
void LinkAsFree(Block* block)
{
    SetFlag(block, kFreeBit, true);
    Block* next = NextPhysical(block);
    next->previousPhysical = block;
    SetFlag(next, kPreviousFreeBit, true);
}

void LinkAsUsed(Block* block)
{
    SetFlag(block, kFreeBit, false);
    SetFlag(NextPhysical(block), kPreviousFreeBit, false);
}

size_t RoundUp(size_t value, size_t align)
{
    return (value + align - 1) & ~(align - 1);
}

bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

unsigned Log2(size_t value)
{
    return 63u - static_cast<unsigned>(__builtin_clzll(value));
}

MOXEL_TLSF_INLINE void MapSize(size_t size, unsigned& firstLevel, unsigned& secondLevel)
{
    if (size < kSmallBlockSize)
    {
        firstLevel = 0;
        secondLevel = static_cast<unsigned>(size >> kAlignLog2);
        return;
    }
    const unsigned log2 = Log2(size);
    secondLevel = static_cast<unsigned>(size >> (log2 - kSecondLevelLog2)) ^ kSecondLevelCount;
    firstLevel = log2 - kFirstLevelShift + 1;
}

// The class whose every block holds size: size rounded up to the next class start.
MOXEL_TLSF_INLINE void MapSearchSize(size_t size, unsigned& firstLevel, unsigned& secondLevel)
{
    if (size >= kSmallBlockSize)
        size += (size_t(1) << (Log2(size) - kSecondLevelLog2)) - 1;
    MapSize(size, firstLevel, secondLevel);
}

MOXEL_TLSF_INLINE void InsertFree(Control* control, Block* block)
{
    unsigned fl, sl;
    MapSize(BlockSize(block), fl, sl);
    Block* head = control->heads[fl][sl];
    block->nextFree = head;
    block->previousFree = nullptr;
    if (head != nullptr)
        head->previousFree = block;
    control->heads[fl][sl] = block;
    control->firstLevelBitmap |= 1u << fl;
    control->secondLevelBitmap[fl] |= 1u << sl;
}

// Unlinks block from the list of class (fl, sl), which the caller already knows.
MOXEL_TLSF_INLINE void RemoveFreeAt(Control* control, Block* block, unsigned fl, unsigned sl)
{
    Block* next = block->nextFree;
    Block* previous = block->previousFree;
    if (next != nullptr)
        next->previousFree = previous;
    if (previous != nullptr)
        previous->nextFree = next;
    else
    {
        control->heads[fl][sl] = next;
        if (next == nullptr)
        {
            control->secondLevelBitmap[fl] &= ~(1u << sl);
            if (control->secondLevelBitmap[fl] == 0)
                control->firstLevelBitmap &= ~(1u << fl);
        }
    }
}

MOXEL_TLSF_INLINE void RemoveFree(Control* control, Block* block)
{
    unsigned fl, sl;
    MapSize(BlockSize(block), fl, sl);
    RemoveFreeAt(control, block, fl, sl);
}

// Takes a free block of at least size bytes off its list; null when none is left.
MOXEL_TLSF_INLINE Block* LocateFree(Control* control, size_t size)
{
    unsigned fl, sl;
    MapSearchSize(size, fl, sl);
    if (fl >= kFirstLevelCount)
        return nullptr;
    std::uint32_t secondMap = control->secondLevelBitmap[fl] & (~0u << sl);
    if (secondMap == 0)
    {
        const std::uint32_t firstMap = control->firstLevelBitmap & (~0u << (fl + 1));
        if (firstMap == 0)
            return nullptr;
        fl = static_cast<unsigned>(__builtin_ctz(firstMap));
        secondMap = control->secondLevelBitmap[fl];
    }
    sl = static_cast<unsigned>(__builtin_ctz(secondMap));
    Block* block = control->heads[fl][sl];
    RemoveFreeAt(control, block, fl, sl);
    return block;
}

// Cuts block down to size and returns the rest as a new block; the rest keeps no flags.
Block* Split(Block* block, size_t size)
{
    Block* rest = reinterpret_cast<Block*>(static_cast<char*>(UserPointer(block)) + size - kHeaderSize);
    StoreHeader(rest, BlockSize(block) - size - kHeaderSize);
    SetBlockSize(block, size);
    return rest;
}

// Grows block over its next physical neighbour, which must be off the free lists.
void Absorb(Block* block, Block* next)
{
    SetBlockSize(block, BlockSize(block) + BlockSize(next) + kHeaderSize);
}

Block* MergeWithNext(Control* control, Block* block)
{
    Block* next = NextPhysical(block);
    if (!IsFree(next))
        return block;
    RemoveFree(control, next);
    Absorb(block, next);
    LinkAsFree(block);
    return block;
}

// Splits off and frees whatever block holds beyond size, when that can form a block of its own.
void TrimUsed(Control* control, Block* block, size_t size)
{
    if (BlockSize(block) < size + kSplitMinimum)
        return;
    Block* rest = Split(block, size);
    LinkAsFree(rest);
    rest = MergeWithNext(control, rest);
    InsertFree(control, rest);
}

// Frees the first gap bytes of an unlisted free block and returns the block behind them, which
// knows its free predecessor.
Block* TrimFreeLeading(Control* control, Block* block, size_t gap)
{
    Block* rest = Split(block, gap - kHeaderSize);
    StoreHeader(rest, LoadHeader(rest) | kFreeBit | kPreviousFreeBit);
    rest->previousPhysical = block;
    InsertFree(control, block);
    return rest;
}

// Hands out an unlisted free block cut down to size. The block after a free block is always used
// and already marked as following a free block, so a split-off remainder only has to tell it
// where the remainder starts; the block itself keeps its own "previous is free" flag.
MOXEL_TLSF_INLINE void* MarkAllocated(Control* control, Block* block, size_t size)
{
    const size_t header = LoadHeader(block);
    const size_t blockSize = header & ~kFlagMask;
    if (blockSize >= size + kSplitMinimum)
    {
        Block* rest = reinterpret_cast<Block*>(static_cast<char*>(UserPointer(block)) + size - kHeaderSize);
        StoreHeader(rest, (blockSize - size - kHeaderSize) | kFreeBit);
        NextPhysical(rest)->previousPhysical = rest;
        StoreHeader(block, size | (header & kPreviousFreeBit));
        InsertFree(control, rest);
    }
    else
    {
        StoreHeader(block, header & ~kFreeBit);
        SetFlag(NextPhysical(block), kPreviousFreeBit, false);
    }
    return UserPointer(block);
}

// The request in whole 8-byte units, at least the minimum block size.
size_t AdjustRequest(size_t size)
{
    const size_t adjusted = RoundUp(size, kAlign);
    return adjusted < kMinBlockSize ? kMinBlockSize : adjusted;
}

bool ValidRequest(size_t align, size_t size)
{
    return size != 0 && size < kMaxRequest &&
           (align <= kAlign || (IsPowerOfTwo(align) && align < kMaxRequest));
}

bool IsAligned(const void* ptr, size_t align)
{
    return align <= kAlign || (reinterpret_cast<std::uintptr_t>(ptr) & (align - 1)) == 0;
}

void PrintBlock(void* ptr, size_t size, int used, void* /*user*/)
{
    printf("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", static_cast<unsigned>(size),
           static_cast<void*>(BlockFromUser(ptr)));
}
} // namespace

extern "C"
{

    tlsf_t tlsf_create_with_pool(void* memory, size_t bytes)
    {
        if (memory == nullptr || bytes < kMinimumPoolBytes ||
            ((bytes - kControlSize) & ~(kAlign - 1)) - kPoolOverhead >= kMaxRequest)
        {
            printf("tlsf_create: Pool size must be at least %d bytes.\n",
                   static_cast<int>(kMinimumPoolBytes));
            return nullptr;
        }
        Control* control = new (memory) Control{};
        const size_t poolBytes = (bytes - kControlSize) & ~(kAlign - 1);
        Block* first = reinterpret_cast<Block*>(static_cast<char*>(memory) + kControlSize);
        first->previousPhysical = nullptr;
        StoreHeader(first, (poolBytes - kPoolOverhead) | kFreeBit);
        Block* sentinel = NextPhysical(first);
        StoreHeader(sentinel, 0);
        LinkAsFree(first);
        InsertFree(control, first);
        control->firstBlock = first;
        return control;
    }

    void tlsf_destroy(tlsf_t /*tlsf*/) {}

    pool_t tlsf_get_pool(tlsf_t tlsf)
    {
        return tlsf == nullptr ? nullptr : static_cast<Control*>(tlsf)->firstBlock;
    }

    size_t tlsf_size(void)
    {
        return kControlSize;
    }

    void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t size)
    {
        if (tlsf == nullptr || !ValidRequest(align, size))
            return nullptr;
        Control* control = static_cast<Control*>(tlsf);
        const size_t adjusted = AdjustRequest(size);
        if (align <= kAlign)
        {
            Block* block = LocateFree(control, adjusted);
            return block == nullptr ? nullptr : MarkAllocated(control, block, adjusted);
        }

        // Room for the worst placement: up to align - 8 bytes of misalignment, grown by a whole gap
        // block when the misalignment is too small to become a free block of its own. A block that
        // happens to be aligned already needs no gap at all.
        Block* block = LocateFree(control, adjusted + align + kGapSlack);
        if (block == nullptr)
            return nullptr;
        const std::uintptr_t user = reinterpret_cast<std::uintptr_t>(UserPointer(block));
        size_t gap = RoundUp(user, align) - user;
        if (gap != 0 && gap < kGapMinimum)
            gap = RoundUp(user + kGapMinimum, align) - user;
        if (gap != 0)
            block = TrimFreeLeading(control, block, gap);
        return MarkAllocated(control, block, adjusted);
    }

    void* tlsf_realloc_aligned(tlsf_t tlsf, void* ptr, size_t align, size_t size)
    {
        if (ptr == nullptr)
            return tlsf_memalign(tlsf, align, size);
        if (size == 0)
        {
            tlsf_free(tlsf, ptr);
            return nullptr;
        }
        if (tlsf == nullptr || !ValidRequest(align, size))
            return nullptr;

        Control* control = static_cast<Control*>(tlsf);
        Block* block = BlockFromUser(ptr);
        Block* next = NextPhysical(block);
        const size_t current = BlockSize(block);
        const size_t adjusted = AdjustRequest(size);
        const size_t available = current + (IsFree(next) ? BlockSize(next) + kHeaderSize : 0);
        if (IsAligned(ptr, align) && available >= adjusted)
        {
            if (adjusted > current)
            {
                RemoveFree(control, next);
                Absorb(block, next);
                LinkAsUsed(block);
            }
            TrimUsed(control, block, adjusted);
            return ptr;
        }

        void* moved = tlsf_memalign(tlsf, align, size);
        if (moved != nullptr)
        {
            memcpy(moved, ptr, current < size ? current : size);
            tlsf_free(tlsf, ptr);
        }
        return moved;
    }

    void tlsf_free(tlsf_t tlsf, void* ptr)
    {
        if (tlsf == nullptr || ptr == nullptr)
            return;
        Control* control = static_cast<Control*>(tlsf);
        Block* block = BlockFromUser(ptr);
        // Free neighbours are always merged, so the merged block follows a used block (or starts
        // the pool) and its header needs no "previous is free" flag.
        size_t size = BlockSize(block);
        if (IsPreviousFree(block))
        {
            Block* previous = block->previousPhysical;
            RemoveFree(control, previous);
            size += BlockSize(previous) + kHeaderSize;
            block = previous;
        }
        Block* next = reinterpret_cast<Block*>(static_cast<char*>(UserPointer(block)) + size - kHeaderSize);
        if (IsFree(next))
        {
            RemoveFree(control, next);
            size += BlockSize(next) + kHeaderSize;
        }
        StoreHeader(block, size | kFreeBit);
        next = NextPhysical(block);
        next->previousPhysical = block;
        SetFlag(next, kPreviousFreeBit, true);
        InsertFree(control, block);
    }

    void* tlsf_next_block(void* ptr, int* free)
    {
        Block* next = NextPhysical(BlockFromUser(ptr));
        if (BlockSize(next) == 0)
            return nullptr; // the pool's sentinel
        *free = IsFree(next) ? 1 : 0;
        return UserPointer(next);
    }

    int tlsf_check(tlsf_t tlsf)
    {
        if (tlsf == nullptr)
            return 1;
        const Control* control = static_cast<const Control*>(tlsf);
        int faults = 0;
        for (unsigned fl = 0; fl < kFirstLevelCount; ++fl)
        {
            const bool firstBit = (control->firstLevelBitmap & (1u << fl)) != 0;
            const std::uint32_t secondMap = control->secondLevelBitmap[fl];
            faults += firstBit != (secondMap != 0);
            for (unsigned sl = 0; sl < kSecondLevelCount; ++sl)
            {
                Block* block = control->heads[fl][sl];
                const bool secondBit = (secondMap & (1u << sl)) != 0;
                faults += secondBit != (block != nullptr);
                if (block != nullptr && block->previousFree != nullptr)
                    ++faults;
                for (; block != nullptr; block = block->nextFree)
                {
                    unsigned blockFl, blockSl;
                    MapSize(BlockSize(block), blockFl, blockSl);
                    Block* next = NextPhysical(block);
                    faults += !IsFree(block);
                    faults += IsPreviousFree(block); // free neighbours are always merged
                    faults += BlockSize(block) < kMinBlockSize;
                    faults += blockFl != fl || blockSl != sl;
                    faults += IsFree(next) || !IsPreviousFree(next) || next->previousPhysical != block;
                    if (block->nextFree != nullptr && block->nextFree->previousFree != block)
                        ++faults;
                }
            }
        }
        return faults;
    }

    void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void* user)
    {
        if (pool == nullptr)
            return;
        if (walker == nullptr)
            walker = PrintBlock;
        for (Block* block = static_cast<Block*>(pool); BlockSize(block) != 0; block = NextPhysical(block))
            walker(UserPointer(block), BlockSize(block), !IsFree(block), user);
    }

} // extern "C"
