#pragma once
// The internal calls behind MoxelEngine.Texture2DArray and MoxelEngine.Texture3D: creation from a
// script's constructor, depth and format, whole-level pixel reads and writes (per element for the
// arrays) and Apply. A texture that is no longer readable refuses pixel access and Apply with an
// exception.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterLayeredTextureBindings();
