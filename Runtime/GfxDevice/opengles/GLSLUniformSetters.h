#pragma once
// Writing value parameters into a linked GLSL program: plain uniforms through glUniform*, block
// members into their constant buffer in the store. Plain scalars and vectors of up to 64 words are
// compared bit for bit with the program's last uploaded values and sent only when they differ.
// Source elements are floats: 4 bytes for scalars, 16-byte slots for vectors, 64-byte column-major
// matrices; integer parameters are truncated toward zero. Only 4x4 and 3x3 matrices are written.
// Runs on the thread that owns the context, with the program current.

#include <cstdint>

#include "Runtime/GfxDevice/GpuProgramParameters.h"

class ConstantBufferStore;
struct CallLayerGLES;

struct UniformUploadContext
{
    CallLayerGLES& layer;
    ConstantBufferStore& constantBuffers;
    GpuProgramValueCache& cache;
    // The cache entry of the list's first parameter: the global list starts at 0, each constant
    // buffer's list after the lists before it.
    std::size_t firstCacheEntry = 0;
    // The store's index of the buffer the list belongs to; -1 for plain uniforms.
    int constantBufferSlot = -1;
};

void SetMatrixUniform(UniformUploadContext& context, const ValueParameter& parameter, const float* data,
                      std::uint16_t count);
// parameterIndex is the parameter's position in its list, which finds its cached values.
void SetScalarUniform(UniformUploadContext& context, const ValueParameter& parameter, std::size_t parameterIndex,
                      const float* data, std::uint16_t count);
void SetVectorUniform(UniformUploadContext& context, const ValueParameter& parameter, std::size_t parameterIndex,
                      const float* data, std::uint16_t count);
