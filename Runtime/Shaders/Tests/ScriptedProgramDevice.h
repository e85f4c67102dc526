#pragma once
// Test device for stage programs: the null device under a chosen renderer id, answering programs
// by their code and counting what it makes and destroys.

#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/ShaderSubProgram.h"

// A device that answers programs as a real renderer would: code starting with "bad" gives an
// unsupported program, "none" no program at all; it counts what it makes and destroys.
class ScriptedDevice : public NullGfxDevice
{
public:
    explicit ScriptedDevice(GfxDeviceRenderer renderer) { m_Renderer = renderer; }

    GpuProgram* CreateGpuProgram(int, const char* source, CreateGpuProgramOutput& output) override
    {
        created.fetch_add(1);
        lastSource = source;
        if (std::strncmp(source, "none", 4) == 0)
            return nullptr;
        if (describeParameters)
        {
            GpuProgramParameters* parameters = CreateGpuProgramParameters(output);
            parameters->AddConstantBuffer("Described", 16, 0, 0);
        }
        GpuProgram* program = MOXEL_NEW(GpuProgram, kMemGfxDevice);
        program->SetNotSupported(std::strncmp(source, "bad", 3) == 0);
        return program;
    }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        if (program != nullptr)
            destroyedPrograms.fetch_add(1);
        GfxDevice::DestroyGpuProgram(program);
    }
    void DestroySubProgram(ShaderSubProgram* subProgram) override
    {
        destroyedSubPrograms.fetch_add(1);
        DeleteShaderSubProgramOn(subProgram, *this);
    }

    void UpdateConstantBuffer(int id, int size, const void*) override
    {
        announcedBuffers.push_back(std::pair<int, int>(id, size));
    }

    std::vector<std::pair<int, int>> announcedBuffers;
    std::atomic<int> created{0};
    std::atomic<int> destroyedPrograms{0};
    std::atomic<int> destroyedSubPrograms{0};
    bool describeParameters = false;
    std::string lastSource;
};
