#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"

namespace
{
constinit CallbackArray<> s_CreateCallbacks;
constinit CallbackArray<> s_DestroyCallbacks;
} // namespace

CallbackArray<>& GetGfxDeviceCreateCallbacks()
{
    return s_CreateCallbacks;
}

CallbackArray<>& GetGfxDeviceDestroyCallbacks()
{
    return s_DestroyCallbacks;
}
