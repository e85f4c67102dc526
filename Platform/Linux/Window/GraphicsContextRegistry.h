#pragma once
// The player's two OpenGL contexts: the master context, created first for the main window (the
// OpenGL device initialises over it; contexts made while it is current share its objects), and the
// current context the device renders the main window with. Also the main window itself, the level
// the master was created at, and the batch-mode switch that keeps contexts from being created.
// Plain globals written on the main thread before rendering starts.
//
// InstallGLPlatformServices hands the OpenGL device these contexts (GLPlatformServices.h).

class GLContext;
struct SDL_Window;

// A context record for the window at the requested level (the level itself only steers the
// attributes already set), with the context that was current kept current and its framebuffer
// cleared to opaque black when a device exists. Null while contexts are disabled or when no
// context could be made.
GLContext* CreateGraphicsContext(int level, SDL_Window* window);
// Creates the master context for the window when contexts are enabled and records its level.
void CreateMasterGraphicsContext(int level, SDL_Window* window);
GLContext* GetMasterGraphicsContext();
bool HasMasterGraphicsContext();
void SetMasterGraphicsContext(GLContext* context);
GLContext* GetCurrentGraphicsContext();
void SetCurrentGraphicsContext(GLContext* context);
// Activates the current context; false when there is none.
bool ActivateCurrentGraphicsContext();
int GetCreatedContextLevel();
void SetCreatedContextLevel(int level);
// The level the renderer options force, else the level the OpenGL device was initialised with.
int GetRequestedContextLevel();
void SetGLContextsDisabled(bool disabled);
// Destroys a context that is not the master (passing the master is reported as an error and
// changes nothing); the master becomes current when the destroyed one was. The handle is cleared.
void DestroyGraphicsContext(GLContext** contextHandle);
void DestroyMasterGraphicsContext();
// The swap interval: the vertical-sync count, at most what the device supports.
void SetVSyncCount(GLContext* context, int vSyncCount);
// Shows the frame of the context's window: the downscaled image first when one is in use.
void PresentMainWindow(GLContext* context);
bool IsGraphicsContextValid();
// Contexts are never lost on this platform: true, nothing recreated.
bool HandleGraphicsContextLoss(bool& recreated);
// In threaded graphics, makes the current context current on the calling thread (false when there
// is none or SDL refused) and makes none current again; otherwise nothing to do.
bool AcquireGraphicsContext();
void ReleaseGraphicsContext();

// The window last given to the screen manager.
SDL_Window* GetMainWindow();
void SetMainWindow(SDL_Window* window);

// Gives the OpenGL device the contexts above; call once after SDL started, before a device exists.
void InstallGLPlatformServices();
