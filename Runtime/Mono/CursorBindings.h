#pragma once
// The internal calls behind the script class MoxelEngine.Cursor that the screen manager serves:
// the cursor's visibility and its lock mode. Main thread, once the screen manager exists.

// Registers the internal calls; one of the static binding registrars.
void RegisterCursorBindings();
