#pragma once
// The render-buffer calls of scripts: a render texture's colour and depth buffers, and
// Graphics.SetRenderTarget with render buffers. Buffers that cannot be bound together raise
// ArgumentException with the check's message and nothing is bound.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterRenderBufferBindings();
