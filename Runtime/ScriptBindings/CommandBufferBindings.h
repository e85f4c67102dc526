#pragma once
// The internal calls behind the script class MoxelEngine.Rendering.CommandBuffer: the buffer's
// life, its name and size, and one recorder per command. A released buffer raises
// NullReferenceException "GetRef"; compute calls need a compute shader ("computeShader is null")
// and dispatches a kernel index that is not negative.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterCommandBufferBindings();
