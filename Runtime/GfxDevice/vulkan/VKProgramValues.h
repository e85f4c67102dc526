#pragma once
// A draw's parameter value blob (ParameterBlob.h) as the Vulkan device takes it. The values go into
// the bound program's constant buffers, at the byte offsets their parameters name, laid out as
// uniform blocks are: array elements and matrix columns 16 bytes apart, integer and boolean
// parameters converted from the blob's floats. The global section carries nothing for this device
// (its expressions read their variables from buffer members) and is read through. The texture,
// buffer and sampler sections are handed back for the device to bind. Every read is checked
// against the blob's end and the program's lists; a blob that does not match them stops with an
// error, keeping what was written before.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ConstantBufferSet;
class GpuProgramParameters;
class VKCommandBuffer;

// One entry of the buffer section: a buffer parameter's index and the compute buffer bound to it.
struct VKBufferValue
{
    std::int32_t parameterIndex;
    std::uint32_t buffer;
};

struct VKProgramValueSections
{
    const TextureBinding* textures = nullptr;
    std::uint32_t textureCount = 0;
    const std::uint8_t* buffers = nullptr; // VKBufferValue entries, unaligned
    std::uint32_t bufferCount = 0;
    const SamplerBinding* samplers = nullptr;
    std::uint32_t samplerCount = 0;
};

// Writes the blob's constant-buffer values into buffers (set up for the parameters) and finds its
// binding sections; false when the blob does not match the parameters.
bool WriteProgramValues(const GpuProgramParameters& parameters, const std::uint8_t* blob, std::size_t size,
                        ConstantBufferSet& buffers, VKCommandBuffer* recorder, std::uint64_t frame,
                        VKProgramValueSections& sections);

// The buffer section's entry i.
VKBufferValue GetBufferValue(const VKProgramValueSections& sections, std::uint32_t i);
