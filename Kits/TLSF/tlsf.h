#pragma once
// Two-Level Segregated Fit allocator over one caller-supplied pool: constant-time allocation and
// free with immediate coalescing. A handle is not thread-safe; its owner serialises calls, except
// that tlsf_block_size of a live block may be read while the owner works on other blocks.
// Sizes are handled in 8-byte units with a minimum of 24 bytes; requests of 0 bytes or of 4 GB or
// more give null. Alignments must be powers of two.

#include <cstddef>

extern "C"
{

    typedef void* tlsf_t; // the control structure, laid at the start of the pool's memory
    typedef void* pool_t; // the block area behind the control structure

    // Walker of tlsf_walk_pool: called once per block with its user pointer, usable size and state.
    typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);

    // Lays the control structure at the start of memory (aligned to at least 8, best 16) and makes the
    // rest one free block. When the usable size is too small or too large, prints the minimum and
    // returns null. The memory stays the caller's: tlsf_destroy does not free it.
    tlsf_t tlsf_create_with_pool(void* memory, size_t bytes);
    void tlsf_destroy(tlsf_t tlsf);
    pool_t tlsf_get_pool(tlsf_t tlsf);
    // Bytes taken by the control structure at the start of a pool's memory.
    size_t tlsf_size(void);

    // A block of at least size bytes aligned to align; null when no free block fits.
    void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t size);
    // Null ptr allocates; size 0 frees ptr and gives null. The block is resized in place when ptr is
    // aligned to align and it, with a free block that follows it, can hold size; otherwise a new block
    // receives the contents. On failure null is returned and ptr stays valid.
    void* tlsf_realloc_aligned(tlsf_t tlsf, void* ptr, size_t align, size_t size);
    // Returns the block to the pool and merges it with its free neighbours; null is ignored.
    void tlsf_free(tlsf_t tlsf, void* ptr);
    // Usable size of a live block; 0 for null. Inline: every allocation and free of the heaps
    // above asks for it. The block's header word sits just before its user area; its two low bits
    // are flags, and it is read with a relaxed atomic (see tlsf.cpp).
    inline size_t tlsf_block_size(const void* ptr)
    {
        if (ptr == nullptr)
            return 0;
        const size_t* header = static_cast<const size_t*>(ptr) - 1;
        return __atomic_load_n(header, __ATOMIC_RELAXED) & ~size_t(3);
    }
    // The block that follows ptr's block in the pool (used or free), or null when ptr's block is
    // the last one; *free receives its state. ptr may be a used or a free block.
    void* tlsf_next_block(void* ptr, int* free);

    // Checks the free-list bitmaps and lists; 0 when consistent, else the number of faults found.
    int tlsf_check(tlsf_t tlsf);
    // Visits every block of the pool in address order; a null walker prints each block.
    void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void* user);

} // extern "C"
