#include "Runtime/Assets/PreloadModuleHooks.h"

#include <atomic>

namespace
{
std::atomic<const AsyncUploadHooks*> s_UploadHooks{nullptr};
std::atomic<const ProceduralLoadHooks*> s_ProceduralHooks{nullptr};
} // namespace

const AsyncUploadHooks* SetAsyncUploadHooks(const AsyncUploadHooks* hooks)
{
    return s_UploadHooks.exchange(hooks, std::memory_order_acq_rel);
}

const AsyncUploadHooks* GetAsyncUploadHooks()
{
    return s_UploadHooks.load(std::memory_order_acquire);
}

const ProceduralLoadHooks* SetProceduralLoadHooks(const ProceduralLoadHooks* hooks)
{
    return s_ProceduralHooks.exchange(hooks, std::memory_order_acq_rel);
}

const ProceduralLoadHooks* GetProceduralLoadHooks()
{
    return s_ProceduralHooks.load(std::memory_order_acquire);
}

bool ProceduralSystemHasPendingWork()
{
    const ProceduralLoadHooks* hooks = GetProceduralLoadHooks();
    return hooks != nullptr && hooks->hasPendingWork != nullptr && hooks->hasPendingWork();
}
