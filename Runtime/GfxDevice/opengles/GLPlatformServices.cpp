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
