#pragma once
// Which program types a device turns into GPU programs. Types 2 to 8 are OpenGL (GLSL) programs,
// made on an OpenGL renderer that lists the type as supported; type 25 is a Vulkan program, made
// on the Vulkan renderer; 1 and 9 to 24 are other platforms' types, known but never made here.
// The OpenGL and Vulkan devices install the factory of their own program class.

#include "Runtime/GfxDevice/GpuProgram.h"

using GpuProgramFactory = GpuProgram* (*)(int programType, const char* source, CreateGpuProgramOutput& output);
void SetGLSLGpuProgramFactory(GpuProgramFactory factory);
void SetVulkanGpuProgramFactory(GpuProgramFactory factory);

// The body of GfxDevice::CreateGpuProgram, decided by the renderer of the real device: the
// program, or null (silently for a known type the renderer cannot run, with an error for an
// unknown type).
GpuProgram* CreateDeviceGpuProgram(int programType, const char* source, CreateGpuProgramOutput& output);
// True when the shader subsystem should drop a variant of the type without trying to make it, by
// the renderer of the calling thread's device. The null device accepts every type.
bool ShouldSkipGpuProgramType(int programType);
