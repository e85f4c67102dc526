#pragma once
// The internal calls behind the script class MoxelEngine.ComputeBuffer: the script object owns a
// native ComputeBuffer, made by InitBuffer and freed by DestroyBuffer (which also clears the
// object's field, so later calls raise NullReferenceException "GetRef" instead of reaching freed
// memory). Counts and strides must be above zero; data ranges must lie inside the managed array.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterComputeBufferBindings();
