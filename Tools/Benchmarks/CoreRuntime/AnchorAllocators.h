#pragma once
// Outside allocators that the engine's heaps are measured against, loaded into this process without
// taking over its malloc: each library is opened with dlopen (RTLD_LOCAL) and called through
// function pointers found in its own handle. Load once on the main thread before any benchmark
// runs; an anchor whose library is missing or fails its check stays unavailable with a reason.

#include <cstddef>
#include <string>

struct MimallocAnchor
{
    using AllocateFunction = void* (*)(size_t size);
    using FreeFunction = void (*)(void* ptr);
    using OwnedFunction = bool (*)(const void* ptr);

    bool available = false;
    std::string reason;
    AllocateFunction allocate = nullptr;
    FreeFunction deallocate = nullptr;
    OwnedFunction checkOwned = nullptr;
};

struct JemallocAnchor
{
    using AllocateFunction = void* (*)(size_t size, int flags);
    using FreeFunction = void (*)(void* ptr, int flags);
    using SizeFunction = size_t (*)(const void* ptr, int flags);
    using ControlFunction = int (*)(const char* name, void* oldValue, size_t* oldLength, void* newValue,
                                    size_t newLength);

    bool available = false;
    std::string reason;
    AllocateFunction mallocx = nullptr;
    FreeFunction dallocx = nullptr;
    SizeFunction sallocx = nullptr;
    ControlFunction mallctl = nullptr;
};

struct AnchorAllocators
{
    MimallocAnchor mimalloc;
    JemallocAnchor jemalloc;
};

// Opens the anchor libraries and checks that each one really serves the blocks handed out through
// it while the process malloc stays glibc's. Never fails: problems are recorded as reasons. The
// libraries stay loaded for the life of the process.
AnchorAllocators LoadAnchorAllocators();
