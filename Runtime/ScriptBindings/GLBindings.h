#pragma once
// The matrix calls of MoxelEngine.GL: pushing and popping the device's matrices, the orthographic,
// pixel, identity and projection loads, and the state invalidation between a push and a pop.

void RegisterGLBindings();
