#pragma once
// The internal calls behind MoxelEngine.Shader.

void RegisterShaderBindings();
