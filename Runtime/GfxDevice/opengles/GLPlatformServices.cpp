#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"

namespace
{
const GLPlatformServices* s_Services = nullptr;
}

void SetGLPlatformServices(const GLPlatformServices* services)
{
    s_Services = services;
}

const GLPlatformServices* GetGLPlatformServices()
{
    return s_Services;
}

void* GetGLProcAddress(const char* name)
{
    return s_Services != nullptr && s_Services->getProcAddress != nullptr ? s_Services->getProcAddress(name)
                                                                          : nullptr;
}

std::uint64_t GetCurrentGLContext()
{
    constexpr std::uint64_t kNoContext = 0xDEADDEADDEADDEADull;
    if (s_Services == nullptr || s_Services->getCurrentContextHandle == nullptr)
        return kNoContext;
    void* handle = s_Services->getCurrentContextHandle();
    return handle != nullptr ? static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle))
                             : kNoContext;
}
