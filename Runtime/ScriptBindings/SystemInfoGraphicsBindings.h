#pragma once
// The internal calls of MoxelEngine.SystemInfo that answer what the graphics device can do.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterSystemInfoGraphicsBindings();
