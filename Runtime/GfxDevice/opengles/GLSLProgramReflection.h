#pragma once
// The parameters of a linked GLSL program, read back from the driver: plain uniforms, uniform-block
// members and blocks (constant buffers), samplers (texture parameters, texture buffers as buffer
// parameters), image units, storage blocks and their atomic counters. The offline translation's
// naming is undone on the way: "hlslcc_mtx<r>x<c>" vector arrays become matrices, "hlslcc_zcmp"
// loses its prefix on single samplers, "_counter" atomic counters join the storage block of their
// name, and blocks named "MoxelInstancing..." hold per-instance data. Samplers get texture units 0,
// 1, 2 ... in the order GL lists them, blocks the binding point of their index. Runs on the thread
// that owns the context, with the program linked and current; ends with FinishSetup.

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

void FillParamsFromGLSLProgram(CallLayerGLES& layer, GLuint program, GpuProgramParameters& parameters,
                               PropertyNameSet* names);

// The text after "hlslcc_zcmp" when the name begins with it, else null.
const char* StripComparisonSamplerPrefix(const char* name);
