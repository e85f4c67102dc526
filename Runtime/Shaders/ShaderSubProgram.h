#pragma once
// ShaderSubProgram: one compiled variant of one stage program, with what the renderer needs to
// bind it: its parameters, keyword set, vertex attribute slots and channel mask, and the device
// program made from its code on first use, on whichever thread renders. The device program is
// made once: racing creators each ask the device, the first to finish installs its program and
// the others destroy theirs. The program is published last (release store, acquire load), so a
// thread that sees it sees the parameters that came with it. Once it exists the code and name are
// freed. Deleted through the device (GfxDevice::DestroySubProgram), which runs the destructor on
// its own thread.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GfxDevice;
class GpuProgram;
class GpuProgramParameters;

constexpr int kShaderSubProgramAttributeSlots = 8;

class ShaderSubProgram
{
public:
    ShaderSubProgram(const char* name, std::int32_t programType, const dynamic_array<std::uint8_t>& code,
                     const ShaderKeywordSet& keywords);
    ~ShaderSubProgram();
    ShaderSubProgram(const ShaderSubProgram&) = delete;
    ShaderSubProgram& operator=(const ShaderSubProgram&) = delete;

    // Makes the device program when there is none yet (a null answer from the device is tried
    // again on the next call).
    void EnsureGpuProgram()
    {
        if (GetGpuProgram() == nullptr)
            CreateGpuProgram();
    }
    void CreateGpuProgram();
    // Hands the device program, if any, to the device to destroy; the sub-program has none after.
    void ReleaseGpuProgram(GfxDevice& device);

    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    // Valid to read once GetGpuProgram is not null, or before the sub-program is shared.
    GpuProgramParameters& GetParameters() { return *m_Parameters; }
    const GpuProgramParameters& GetParameters() const { return *m_Parameters; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    std::int32_t GetProgramType() const { return m_ProgramType; }
    std::uint32_t GetChannelMask() const { return m_ChannelMask; }
    void SetChannelMask(std::uint32_t mask) { m_ChannelMask = mask; }
    // Per source channel 0-7 the attribute index 0-15 it feeds, -1 for none.
    std::int32_t* GetAttributeSlots() { return m_AttributeSlots; }
    const dynamic_array<std::uint8_t>& GetCode() const { return m_Code; }
    const core::string& GetName() const { return m_Name; }

private:
    GpuProgramParameters* m_Parameters;
    std::uint32_t m_ChannelMask = 0;
    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    std::int32_t m_AttributeSlots[kShaderSubProgramAttributeSlots];
    ShaderKeywordSet m_Keywords;
    std::int32_t m_ProgramType;
    dynamic_array<std::uint8_t> m_Code;
    core::string m_Name;
    ReadWriteSpinLock m_Lock;
};

// Destroys and frees a sub-program made with MOXEL_NEW (label Shader), its device program through
// whichever device the registry names.
void DeleteShaderSubProgram(ShaderSubProgram* subProgram);
// The same, what the devices call on their own thread: the device program goes to the device that
// runs it. Installed into the device layer at start-up.
void DeleteShaderSubProgramOn(ShaderSubProgram* subProgram, GfxDevice& device);
