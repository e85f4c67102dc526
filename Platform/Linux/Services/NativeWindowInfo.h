#pragma once
// What a graphics API needs of an SDL window to draw into it: for the X11 backend the X display
// connection and the X window. Any thread that owns the window.

struct SDL_Window;
typedef struct _XDisplay Display;

enum NativeWindowKind
{
    kNativeWindowNone = 0,
    kNativeWindowX11 = 1,
};

struct NativeWindowInfo
{
    int kind; // NativeWindowKind
    Display* display;
    unsigned long window;
};

// Fills the record for the window; another backend logs "Unsupported backend %d\n" and a failed
// query "Error getting system window info: %s\n" (with SDL's error), leaving the record zero.
// False then, and for a null window.
bool GetNativeWindowInfo(NativeWindowInfo& info, SDL_Window* window);
