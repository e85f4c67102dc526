#pragma once
// GpuProgramState: the programs of one draw, by shader stage (ShaderStage; slot 0 unused), with
// their parameter descriptions and the parameter values packed for them (ParameterBlob.h). The
// values are packed before the state reaches a threadable device's SetShadersThreadable, which
// only binds and uploads them.

#include <cstddef>
#include <cstdint>

class GpuProgram;
class GpuProgramParameters;

constexpr int kGpuProgramStageSlots = 6;

struct GpuProgramState
{
    GpuProgram* programs[kGpuProgramStageSlots] = {};
    const GpuProgramParameters* parameters[kGpuProgramStageSlots] = {};
    const std::uint8_t* values[kGpuProgramStageSlots] = {};
    std::size_t valueSizes[kGpuProgramStageSlots] = {};
};
