#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"

namespace
{
constinit CallbackArray<> s_CreateCallbacks;
constinit CallbackArray<> s_DestroyCallbacks;
constinit GfxContextChangeHooks s_ContextChangeHooks;
constinit GfxScreenSizeQuery s_ScreenSizeQuery = nullptr;
} // namespace

CallbackArray<>& GetGfxDeviceCreateCallbacks()
{
    return s_CreateCallbacks;
}

CallbackArray<>& GetGfxDeviceDestroyCallbacks()
{
    return s_DestroyCallbacks;
}

GfxContextChangeHooks& GetGfxContextChangeHooks()
{
    return s_ContextChangeHooks;
}

void SetGfxScreenSizeQuery(GfxScreenSizeQuery query)
{
    s_ScreenSizeQuery = query;
}

bool QueryGfxScreenSize(int& width, int& height)
{
    return s_ScreenSizeQuery != nullptr && s_ScreenSizeQuery(width, height);
}
