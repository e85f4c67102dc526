#pragma once
// DisplaySetGLES: the displays beyond the main window that the OpenGL device renders to, one record
// per display the platform lists (at most 8), each with a window and a GL context of its own made
// when the display is first asked for. Display 0 is always the main window and is never opened
// here. The platform provides the display list, the windows and their contexts through
// GLDisplayServices; without them there are no secondary displays. On the thread that owns the
// device's contexts.

#include "Runtime/Core/Containers/DynamicArray.h"

class ContextRegistryGLES;
class GLContext;
class GfxDevice;

struct GLDisplayInfo
{
    int width;
    int height;
    bool present;
    bool primary;
};

struct GLDisplayServices
{
    int (*getDisplayCount)();
    // False when the platform knows no such display.
    bool (*getDisplayInfo)(int index, GLDisplayInfo& info);
    // A borderless full-screen window centred on the display; null when it cannot be made.
    void* (*createWindow)(int index, int width, int height);
    GLContext* (*createContext)(void* window);
    // Destroys the window and its context (which may be null).
    void (*destroyWindow)(void* window, GLContext* context);
    void (*swapWindow)(void* window);
};

// The table stays owned by the caller and must outlive the OpenGL device; null removes it.
void SetGLDisplayServices(const GLDisplayServices* services);

class DisplaySetGLES
{
public:
    DisplaySetGLES() = default;
    ~DisplaySetGLES() { Shutdown(); }
    DisplaySetGLES(const DisplaySetGLES&) = delete;
    DisplaySetGLES& operator=(const DisplaySetGLES&) = delete;

    // One empty record per listed display; true when there is any.
    bool Resize();
    // Closes every display and empties the set.
    void Shutdown();
    // The registry whose records of display contexts go with the displays' windows.
    void SetContextRegistry(ContextRegistryGLES* registry) { m_Registry = registry; }
    // Makes the display's window and context. False for display 0 (the main window), a display the
    // platform does not list or that is absent, and when the window or context cannot be made.
    bool Open(int index);
    // Makes the display's context the device's active one and its whole area the viewport.
    bool Activate(GfxDevice& device, int index);
    // Presents every open display in index order, then makes the main context active again. True
    // when any display was presented.
    bool PresentAll(GfxDevice& device);
    int GetCount() const { return static_cast<int>(m_Displays.size()); }

private:
    struct Display
    {
        int index = 0;
        int width = 0;
        int height = 0;
        GLContext* context = nullptr;
        void* window = nullptr;
    };
    void Close(Display& display);

    dynamic_array<Display> m_Displays{kMemGfxDevice};
    ContextRegistryGLES* m_Registry = nullptr;
};
