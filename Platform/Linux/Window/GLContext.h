#pragma once
// OpenGL contexts of the player's windows. SDL2 creates them with the attributes set here; a
// context is created with the core profile at a requested context level and falls back level by
// level down to OpenGL 3.2. GLContext pairs a context with the window it draws to. Calls run on
// the main thread or on the thread that owns the graphics device.

struct SDL_Window;
typedef void* SDL_GLContext;

class GLContext
{
public:
    GLContext(SDL_Window* window, SDL_GLContext context) : m_Window(window), m_Context(context) {}

    SDL_Window* GetWindow() const { return m_Window; }
    void SetWindow(SDL_Window* window) { m_Window = window; }
    SDL_GLContext GetContext() const { return m_Context; }

    // Makes the context current on its window (taking the graphics device's thread ownership
    // around it when called on the main thread with a device); unless silent, the OpenGL device
    // then rebinds its default framebuffer for it. False, logged, when SDL refused.
    bool Activate(bool silent = false);
    // Makes the context current, nothing else.
    bool MakeCurrent();

private:
    SDL_Window* m_Window;
    SDL_GLContext m_Context;
};

// The window attributes: 8-bit RGBA, 24-bit depth, 8-bit stencil, double buffering, sharing with
// the current context, no multisampling, and a stereo buffer when asked.
void SetDefaultGLAttributes(bool stereo);
// Asks for the core profile at a desktop level (5 to 12; any other value becomes 12).
void RequestGLCoreContextLevel(int level);
// The desktop level of the version attributes now set; 0 when they match none.
int GetRequestedGLContextLevel();
// A core-profile context for the window at the requested level, or the highest lower level that
// the driver offers. The context that was current before stays current. Null, logged, when
// nothing down to OpenGL 3.2 can be made.
SDL_GLContext CreateGLCoreContext(SDL_Window* window);
bool MakeGLContextCurrent(SDL_Window* window, SDL_GLContext context);
void DeleteGLContext(SDL_GLContext context);
void SwapGLWindow(SDL_Window* window);
bool SetGLSwapInterval(int interval);
void* GetSDLGLProcAddress(const char* name);
SDL_GLContext GetCurrentGLContextHandle();
SDL_Window* GetCurrentGLWindow();
