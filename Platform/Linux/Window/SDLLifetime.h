#pragma once
// Start and end of SDL2 for the player. The entry point starts it right after the runtime
// initialisation and ends it after a confirmed quit; every other SDL call of the player comes
// in between, on the main thread or on the thread that owns the graphics device.

// SDL_SetMainReady, then SDL_Init: timers, video and game controllers, or game controllers alone
// when controllersOnly is set. True when SDL started (the input library's platform hooks then reach
// the game controllers, the pointer state and the cursors); SDL's reason is logged otherwise.
bool InitializeSDL(bool controllersOnly);
// The platform hooks are taken back, the cursors and game controllers made through SDL given back,
// then SDL_Quit.
void ShutdownSDL();
