#pragma once
// The internal calls behind the script class MoxelEngine.ComputeShader: kernel look-up, values,
// textures and buffers, and direct and indirect dispatches on the loaded shader. A missing kernel
// raises "FindKernel failed"; indirect arguments must lie inside their buffer.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterComputeShaderBindings();
