#pragma once
// GpuProgram: the base of every device's program object, made by GfxDevice::CreateGpuProgram for a
// shader variant and destroyed by GfxDevice::DestroyGpuProgram. A device flags a program it cannot
// run as unsupported. Used on the thread that owns the device.

#include <cstddef>
#include <cstdint>

class GpuProgramParameters;

// Program kinds: the shader stage a program serves, or one program for all stages.
enum GpuProgramKind : std::int32_t
{
    kGpuProgramKindNone = -1,
    kGpuProgramKindGLSL = 6,
};

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual bool IsSupported() const { return m_NotSupported == 0; }

    std::int32_t GetKind() const { return m_Kind; }
    void SetNotSupported(bool notSupported) { m_NotSupported = notSupported ? 1 : 0; }

protected:
    std::int32_t m_Kind = kGpuProgramKindNone;
    std::uint8_t m_NotSupported = 0;
};

// What program creation hands back besides the program: the description of its parameters, which
// the device creates while it makes the program, and the vertex channels the program reads (bit i =
// ShaderChannel i; all bits set when the device reports none). The caller may name the shader for
// the device's messages. For code that is binary rather than text, the caller also gives its size
// (binary code holds zero bytes, so its end is not its first zero), the parameters stored with it
// and where each source channel feeds the program (devices that describe parameters themselves
// ignore them).
struct CreateGpuProgramOutput
{
    GpuProgramParameters* parameters = nullptr;
    std::uint32_t channelMask = 0xFFFFFFFFu;
    const char* shaderName = nullptr;
    // Bytes of code; 0 for a NUL-terminated text.
    std::size_t sourceSize = 0;
    // Read during creation only; the caller keeps them.
    const GpuProgramParameters* storedParameters = nullptr;
    // Per source channel 0-7 the vertex input it feeds, -1 for none; null for none at all.
    const std::int32_t* attributeSlots = nullptr;
};
