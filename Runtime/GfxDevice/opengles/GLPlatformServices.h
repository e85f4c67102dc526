#pragma once
// What the OpenGL device needs of the platform that creates its contexts: entry points by name,
// the master and current contexts, making a context current, presenting the main window and moving
// the context between threads. The platform's window layer, which sits above the graphics device,
// installs one table at start-up before an OpenGL device is created; without it the device cannot
// initialise. GLContext is the platform's record of a window and its context.

#include <cstdint>

class GLContext;

struct GLPlatformServices
{
    // The address of a GL entry point, null when the driver has none.
    void* (*getProcAddress)(const char* name);
    // The master context, or null when the platform could not create one.
    GLContext* (*getMasterContext)();
    GLContext* (*getCurrentContext)();
    void (*setCurrentContext)(GLContext* context);
    // Makes the context current; unless silent, also tells the device to rebind its default
    // framebuffer for it. False (logged by the platform) when that failed.
    bool (*activateContext)(GLContext* context, bool silent);
    // Makes the context current without telling the device.
    bool (*makeContextCurrent)(GLContext* context);
    // Whether the context is the one current on the calling thread.
    bool (*isContextCurrent)(GLContext* context);
    // The calling thread's current GL context handle, null when there is none.
    void* (*getCurrentContextHandle)();
    // Shows the frame drawn into the context's window.
    void (*presentMainWindow)(GLContext* context);
    bool (*isContextValid)();
    // Makes the current context current on the calling thread, and gives it up again.
    bool (*acquireContext)();
    void (*releaseContext)();
    // Destroys the platform's contexts when the device goes.
    void (*destroyContexts)();
};

// The table stays owned by the caller and must outlive the OpenGL device; null removes it.
void SetGLPlatformServices(const GLPlatformServices* services);
const GLPlatformServices* GetGLPlatformServices();

// The address of a GL entry point through the installed services; null without them or when the
// driver has no function of that name.
void* GetGLProcAddress(const char* name);
// The identity of the GL context current on the calling thread, 0xDEADDEADDEADDEAD when none is
// (or no services are installed); never 0.
std::uint64_t GetCurrentGLContext();
