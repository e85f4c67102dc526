#include "Runtime/Shaders/ShaderSubProgram.h"

#include <algorithm>
#include <iterator>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

namespace
{
void InstallSubProgramDestroy(void*)
{
    SetShaderSubProgramDestroy(&DeleteShaderSubProgramOn);
}

void RemoveSubProgramDestroy(void*)
{
    SetShaderSubProgramDestroy(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_SubProgramDestroyEntry(&InstallSubProgramDestroy,
                                                             &RemoveSubProgramDestroy);
} // namespace

ShaderSubProgram::ShaderSubProgram(const char* name, std::int32_t programType,
                                   const dynamic_array<std::uint8_t>& code, const ShaderKeywordSet& keywords)
    : m_Parameters(MOXEL_NEW(GpuProgramParameters, kMemGfxDevice)), m_Keywords(keywords),
      m_ProgramType(programType), m_Code(code.get_memory_label()),
      m_Name(name != nullptr ? name : "", kMemString)
{
    for (std::int32_t& slot : m_AttributeSlots)
        slot = -1;
    m_Code.assign(code.data(), code.data() + code.size());
}

ShaderSubProgram::~ShaderSubProgram()
{
    // A device that destroys the sub-program has taken its program already; otherwise the program
    // goes to the device the registry names: on the render thread straight to the real device
    // that made it (a threaded client there would queue it behind its own shutdown).
    GfxDevice* real = GetRealGfxDevice();
    GfxDevice* device = real != nullptr && IsRenderThread() ? real : GetCurrentGfxDeviceOrMain();
    if (GpuProgram* program = GetGpuProgram())
        if (device != nullptr)
            device->DestroyGpuProgram(program);
    MOXEL_DELETE(m_Parameters, kMemGfxDevice);
}

void ShaderSubProgram::CreateGpuProgram()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return;
    // The device reads its own copy of the code, with a terminator: text programs need one.
    std::int32_t type;
    dynamic_array<char> source(kMemTempAlloc);
    core::string name(kMemTempAlloc);
    m_Lock.ReadLock();
    if (GetGpuProgram() != nullptr)
    {
        m_Lock.ReadUnlock();
        return;
    }
    type = m_ProgramType;
    source.assign(reinterpret_cast<const char*>(m_Code.data()),
                  reinterpret_cast<const char*>(m_Code.data()) + m_Code.size());
    name = m_Name;
    std::int32_t attributeSlots[kShaderSubProgramAttributeSlots];
    std::copy(std::begin(m_AttributeSlots), std::end(m_AttributeSlots), attributeSlots);
    m_Lock.ReadUnlock();
    const std::size_t codeSize = source.size();
    source.push_back('\0');

    CreateGpuProgramOutput output;
    output.shaderName = name.c_str();
    // Binary programs (Vulkan) are read by size and laid out from the stored parameters. Those are
    // replaced below only by parameters a device describes itself, and such a device does not read
    // the stored ones, so a racing creator never frees what a device is reading.
    output.sourceSize = codeSize;
    output.storedParameters = m_Parameters;
    output.attributeSlots = attributeSlots;
    GpuProgram* made = device->CreateGpuProgram(type, source.data(), output);
    if (made != nullptr && made->IsSupported())
        device->SetGpuProgramName(made, name.c_str());

    m_Lock.WriteLock();
    const bool installed = GetGpuProgram() == nullptr;
    if (installed)
    {
        // Parameters the device described replace the stored ones before the program is
        // published: readers take the program without the lock.
        if (output.parameters != nullptr)
        {
            MOXEL_DELETE(m_Parameters, kMemGfxDevice);
            m_Parameters = output.parameters;
            output.parameters = nullptr;
        }
        // The vertex channels the device found the program to read, when it says.
        if (output.channelMask != 0xFFFFFFFFu)
            m_ChannelMask = output.channelMask;
        if (made != nullptr)
        {
            m_Code.clear();
            m_Code.shrink_to_fit();
            m_Name = core::string(kMemString);
        }
        m_GpuProgram.store(made, std::memory_order_release);
    }
    m_Lock.WriteUnlock();
    if (!installed)
    {
        // Another thread's program won; this one and what came with it go.
        device->DestroyGpuProgram(made);
        if (output.parameters != nullptr)
            MOXEL_DELETE(output.parameters, kMemGfxDevice);
    }
}

void ShaderSubProgram::ReleaseGpuProgram(GfxDevice& device)
{
    if (GpuProgram* program = m_GpuProgram.exchange(nullptr, std::memory_order_acq_rel))
        device.DestroyGpuProgram(program);
}

void DeleteShaderSubProgram(ShaderSubProgram* subProgram)
{
    if (subProgram != nullptr)
        MOXEL_DELETE(subProgram, kMemShader);
}

void DeleteShaderSubProgramOn(ShaderSubProgram* subProgram, GfxDevice& device)
{
    if (subProgram == nullptr)
        return;
    subProgram->ReleaseGpuProgram(device);
    MOXEL_DELETE(subProgram, kMemShader);
}
