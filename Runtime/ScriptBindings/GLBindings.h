#pragma once
// The matrix calls of MoxelEngine.GL: pushing and popping the device's matrices.

void RegisterGLBindings();
