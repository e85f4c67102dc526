#pragma once
// The internal calls behind the script class MoxelEngine.Cursor: the cursor's visibility and its
// lock mode, which the screen manager serves, and the custom cursor image, which goes to the window
// layer through the input library's platform hooks. Main thread, once the screen manager exists.

// Registers the internal calls; one of the static binding registrars.
void RegisterCursorBindings();
