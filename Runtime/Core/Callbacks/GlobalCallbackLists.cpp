#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"

#include <cstddef>

// Every list has the same layout, so a list's index is its offset in list-sized steps. These pin
// the positions that owners and tools count on.
static_assert(sizeof(CallbackArray<>) == sizeof(ThreadSafeCallbackArray<const LogMessageRecord&, int, bool>));
static_assert(sizeof(GlobalCallbackLists) == 60 * sizeof(CallbackArray<>));
static_assert(offsetof(GlobalCallbackLists, dormant11) == 11 * sizeof(CallbackArray<>));
static_assert(offsetof(GlobalCallbackLists, beforeShutdown) == 32 * sizeof(CallbackArray<>));
static_assert(offsetof(GlobalCallbackLists, rendererTypeCulled) == 42 * sizeof(CallbackArray<>));
static_assert(offsetof(GlobalCallbackLists, logMessage) == 53 * sizeof(CallbackArray<>));
static_assert(offsetof(GlobalCallbackLists, graphicsDeviceEvent) == 59 * sizeof(CallbackArray<>));

namespace
{
// Constant-initialised, so static constructors of any translation unit may register into it.
constinit GlobalCallbackLists s_GlobalCallbackLists;
} // namespace

GlobalCallbackLists& GetGlobalCallbackLists()
{
    return s_GlobalCallbackLists;
}

bool RegisterGraphicsDeviceEventCallback(void (*callback)(int eventType))
{
    return s_GlobalCallbackLists.graphicsDeviceEvent.Register(callback);
}

void UnregisterGraphicsDeviceEventCallback(void (*callback)(int eventType))
{
    s_GlobalCallbackLists.graphicsDeviceEvent.Unregister(callback);
}
