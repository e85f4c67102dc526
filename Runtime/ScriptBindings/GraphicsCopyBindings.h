#pragma once
// The internal calls behind MoxelEngine.Graphics.CopyTexture (whole textures, one element at one
// or all mip levels, a rectangle of one level) and MoxelEngine.ScreenCapture.CaptureScreenshot.
// A missing texture, or one whose object is gone, arrives as null and is reported by the copy.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterGraphicsCopyBindings();
