// Loading of the outside allocators. They are opened RTLD_LOCAL so that their malloc symbols never
// interpose the process's: glibc keeps serving malloc and the engine keeps its operator new.

#include "Tools/Benchmarks/CoreRuntime/AnchorAllocators.h"

#include <cstdint>
#include <cstdlib>

#include <dlfcn.h>

namespace
{
void* OpenLibrary(const char* const* names, std::string& reason)
{
    reason.clear();
    for (const char* const* name = names; *name != nullptr; ++name)
    {
        if (void* handle = dlopen(*name, RTLD_NOW | RTLD_LOCAL))
            return handle;
        const char* error = dlerror();
        if (!reason.empty())
            reason += "; ";
        reason += error != nullptr ? error : *name;
    }
    return nullptr;
}

template <class Function>
bool FindSymbol(void* handle, const char* name, Function& function, std::string& reason)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr)
        reason = std::string("symbol ") + name + " not found";
    return function != nullptr;
}

// The library's own malloc must not be the one the process resolves, or it would serve the glibc
// cases too.
bool KeepsProcessMalloc(void* handle, std::string& reason)
{
    void* own = dlsym(handle, "malloc");
    if (own != nullptr && own == dlsym(RTLD_DEFAULT, "malloc"))
    {
        reason = "the library took over the process malloc";
        return false;
    }
    return true;
}

void LoadMimalloc(MimallocAnchor& anchor)
{
    static const char* const kNames[] = {"libmimalloc.so.2", "libmimalloc.so", nullptr};
    void* handle = OpenLibrary(kNames, anchor.reason);
    if (handle == nullptr)
        return;
    if (!FindSymbol(handle, "mi_malloc", anchor.allocate, anchor.reason) ||
        !FindSymbol(handle, "mi_free", anchor.deallocate, anchor.reason) ||
        !FindSymbol(handle, "mi_check_owned", anchor.checkOwned, anchor.reason) ||
        !KeepsProcessMalloc(handle, anchor.reason))
        return;

    void* own = anchor.allocate(64);
    void* system = std::malloc(64);
    const bool servedByMimalloc = own != nullptr && anchor.checkOwned(own);
    const bool systemClaimed = system != nullptr && anchor.checkOwned(system);
    anchor.deallocate(own);
    std::free(system);
    if (!servedByMimalloc || systemClaimed)
    {
        anchor.reason = "mi_malloc blocks are not owned by the mimalloc heap, or malloc blocks are";
        return;
    }
    anchor.available = true;
}

std::uint64_t JemallocThreadAllocated(const JemallocAnchor& anchor)
{
    std::uint64_t allocated = 0;
    size_t length = sizeof(allocated);
    if (anchor.mallctl("thread.allocated", &allocated, &length, nullptr, 0) != 0)
        return 0;
    return allocated;
}

void LoadJemalloc(JemallocAnchor& anchor)
{
    static const char* const kNames[] = {"libjemalloc.so.2", "libjemalloc.so", nullptr};
    void* handle = OpenLibrary(kNames, anchor.reason);
    if (handle == nullptr)
    {
        // jemalloc keeps its thread data in static TLS, which a library opened after start-up
        // gets only from the surplus that glibc reserves.
        if (anchor.reason.find("static TLS") != std::string::npos)
            anchor.reason += " (raise the surplus with "
                             "GLIBC_TUNABLES=glibc.rtld.optional_static_tls=16384 in the environment)";
        return;
    }
    if (!FindSymbol(handle, "mallocx", anchor.mallocx, anchor.reason) ||
        !FindSymbol(handle, "dallocx", anchor.dallocx, anchor.reason) ||
        !FindSymbol(handle, "sallocx", anchor.sallocx, anchor.reason) ||
        !FindSymbol(handle, "mallctl", anchor.mallctl, anchor.reason) ||
        !KeepsProcessMalloc(handle, anchor.reason))
        return;

    // The thread's allocation counter moves with blocks jemalloc serves and only with those.
    constexpr size_t kProbeSize = 4096;
    const std::uint64_t before = JemallocThreadAllocated(anchor);
    void* own = anchor.mallocx(kProbeSize, 0);
    const std::uint64_t afterOwn = JemallocThreadAllocated(anchor);
    void* system = std::malloc(kProbeSize);
    const std::uint64_t afterSystem = JemallocThreadAllocated(anchor);
    const bool served =
        own != nullptr && afterOwn - before >= kProbeSize && anchor.sallocx(own, 0) >= kProbeSize;
    if (own != nullptr)
        anchor.dallocx(own, 0);
    std::free(system);
    if (!served || afterSystem != afterOwn)
    {
        anchor.reason = "mallocx blocks are not counted by jemalloc, or malloc blocks are";
        return;
    }
    anchor.available = true;
}
} // namespace

AnchorAllocators LoadAnchorAllocators()
{
    AnchorAllocators anchors;
    LoadMimalloc(anchors.mimalloc);
    LoadJemalloc(anchors.jemalloc);
    return anchors;
}
