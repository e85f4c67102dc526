#pragma once
// What the OpenGL device's compute program handle holds: the linked GL program.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"

struct ComputeProgramGLES
{
    GLuint program;
};

// The GL program of a handle; 0 for a null one.
inline GLuint ProgramOf(ComputeProgramHandle handle)
{
    return handle.object != nullptr ? static_cast<const ComputeProgramGLES*>(handle.object)->program : 0;
}
