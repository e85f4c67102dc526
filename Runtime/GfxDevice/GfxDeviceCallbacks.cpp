#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"

namespace
{
constinit CallbackArray<> s_CreateCallbacks;
constinit CallbackArray<> s_DestroyCallbacks;
constinit GfxContextChangeHooks s_ContextChangeHooks;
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
