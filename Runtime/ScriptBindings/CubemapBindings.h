#pragma once
// The internal calls behind MoxelEngine.Cubemap: creation from a script's constructor, the mip
// count and format, per-face pixel reads and writes, Apply and edge smoothing. A texture that is
// no longer readable refuses pixel access with an exception.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterCubemapBindings();
