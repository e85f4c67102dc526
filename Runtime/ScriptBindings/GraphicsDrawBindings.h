#pragma once
// The internal calls of MoxelEngine.Graphics that draw or execute at once: a command buffer
// executed on the calling thread's device, the immediate mesh draws after Material.SetPass and the
// procedural draws.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterGraphicsDrawBindings();
