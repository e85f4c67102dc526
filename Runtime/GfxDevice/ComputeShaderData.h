#pragma once
// The stored description of a compute kernel that a compute shader asset carries and the device
// completes when it makes the kernel's program (GfxDevice::ResolveComputeProgramResources): the
// resources a kernel binds, its built-in samplers, its program bytes and thread-group size, and the
// constant buffers a shader's kernels share with the layout of their parameters. Names are
// shader property-name ids (-1: none). The Transfer bodies are defined with the asset
// (Runtime/Graphics/ComputeShaderTransfer.cpp), the only place that reads or writes them.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/ComputeUniform.h"

// The hidden counter of a buffer slot: where the device binds it and at which byte offset.
struct ComputeBufferCounter
{
    std::int32_t bindpoint = 0;
    std::int32_t offset = 0;
    static const char* GetTypeString() { return "ComputeBufferCounter"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A texture, buffer or constant buffer a kernel binds: scripts bind by name; generatedName is its
// name inside the compiled program.
struct ComputeShaderResource
{
    std::int32_t name = -1;
    std::int32_t generatedName = -1;
    std::int32_t bindPoint = 0;
    ComputeBufferCounter counter;
    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderBuiltinSampler
{
    std::uint32_t sampler = 0; // the device's code of the built-in sampler
    std::int32_t bindPoint = 0;
    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One parameter of a constant buffer: type is carried, not interpreted; arraySize 0 is a plain
// value; rowCount above 1 is a matrix of colCount columns.
struct ComputeShaderParam
{
    std::int32_t name = -1;
    std::int32_t type = 0;
    std::int32_t offset = 0;
    std::int32_t arraySize = 0;
    std::int32_t rowCount = 0;
    std::int32_t colCount = 0;
    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderCB
{
    std::int32_t name = -1;
    std::int32_t byteSize = 0;
    dynamic_array<ComputeShaderParam> params{kMemShader};
    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderKernel
{
    std::int32_t name = -1;
    dynamic_array<ComputeShaderResource> cbs{kMemShader};
    dynamic_array<ComputeShaderResource> textures{kMemShader};
    dynamic_array<ComputeShaderBuiltinSampler> builtinSamplers{kMemShader};
    dynamic_array<ComputeShaderResource> inBuffers{kMemShader};
    dynamic_array<ComputeShaderResource> outBuffers{kMemShader}; // each slot holds a buffer or a texture
    dynamic_array<std::uint8_t> code = dynamic_array<std::uint8_t>(kMemShader);// the program as the device takes it
    std::uint32_t threadGroupSize[3] = {0, 0, 0};
    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The constant buffers of a variant, and the device's uniform records of one kernel.
using ComputeShaderConstantBuffers = dynamic_array<ComputeShaderCB>;
using ComputeShaderParameters = dynamic_array<ComputeUniform>;
