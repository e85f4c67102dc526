#pragma once
// The software cursor: the texture of the current custom cursor, when the window layer leaves it to
// the engine (Cursor.SetCursor in software mode), drawn at the mouse position over a display after
// that display's interface. Nothing is drawn without such a texture or while the screen manager
// hides the cursor. Main thread, inside a frame of the current graphics device.
//
// This file builds into the camera library (Tools/Layers.txt): the cursor is drawn through the
// drawing of textures on screen, which sits above the input manager.

void DrawSoftwareCursor(int display);
