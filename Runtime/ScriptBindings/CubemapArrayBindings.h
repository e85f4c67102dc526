#pragma once
// The internal calls behind MoxelEngine.CubemapArray: creation from a script's constructor, the
// count and format, per-face pixel reads and writes and Apply. A texture that is no longer
// readable refuses pixel access and Apply with an exception.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterCubemapArrayBindings();
