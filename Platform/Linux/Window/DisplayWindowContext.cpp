#include "Platform/Linux/Window/DisplayWindowContext.h"

#include <SDL2/SDL.h>

#include "Platform/Linux/Window/DisplayList.h"
#include "Platform/Linux/Window/GLContext.h"
#include "Platform/Linux/Window/GraphicsContextRegistry.h"
#include "Platform/Linux/Window/SDLWindows.h"
#include "Runtime/GfxDevice/opengles/DisplaySetGLES.h"

namespace
{
int DisplayCount()
{
    return GetDisplayCount();
}

bool DisplayRecord(int index, GLDisplayInfo& info)
{
    const DisplayInfo* display = GetDisplayInfo(index);
    if (display == nullptr)
        return false;
    info = GLDisplayInfo{display->renderingWidth, display->renderingHeight, display->connected,
                         display->primary};
    return true;
}

void* CreateDisplayWindow(int index, int width, int height)
{
    return CreateSDLDisplayWindow("", width, height, index, index != 0);
}

GLContext* CreateDisplayContext(void* window)
{
    return CreateGraphicsContext(GetRequestedContextLevel(), static_cast<SDL_Window*>(window));
}

void DestroyDisplayWindow(void* window, GLContext* context)
{
    DestroyGraphicsContext(&context);
    DestroySDLWindow(static_cast<SDL_Window*>(window));
}

void SwapDisplayWindow(void* window)
{
    SwapGLWindow(static_cast<SDL_Window*>(window));
}

constexpr GLDisplayServices kServices = {
    &DisplayCount,         &DisplayRecord,        &CreateDisplayWindow,
    &CreateDisplayContext, &DestroyDisplayWindow, &SwapDisplayWindow,
};
} // namespace

void InstallGLDisplayServices()
{
    SetGLDisplayServices(&kServices);
}
