#pragma once
// The internal calls behind MoxelEngine.SparseTexture: creation from a script's constructor (a
// refused creation destroys the new object and raises), the tile size and created flag, and the
// tile uploads and releases. None tests readability: sparse textures keep no pixels.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterSparseTextureBindings();
