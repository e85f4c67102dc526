#pragma once
// The internal calls behind the static script class MoxelEngine.ImageConversion: a readable
// texture's pixels encoded as PNG, JPEG or EXR into a new byte array, and a texture filled from
// PNG or JPEG bytes and uploaded.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterImageConversionBindings();
