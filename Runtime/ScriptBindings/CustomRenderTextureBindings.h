#pragma once
// The internal calls behind MoxelEngine.CustomRenderTexture: update and initialisation requests,
// the settings (each setter with the texture's own side effects) and the update zones, read into
// a caller's list and written from an array.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterCustomRenderTextureBindings();
