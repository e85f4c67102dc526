#pragma once
// Test helper: the colour a shader reads from a 2D texture of the OpenGL device. A GLSL program
// fetches texel (0, 0) over the whole back buffer (an RGBA8 target), so the swizzle, the sRGB
// decode and the stored channel order all show in the pixel read back. The device needs the
// tests' property-name ids installed (GLDeviceTest does).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"
#include "Runtime/GfxDevice/opengles/Tests/GLProgramTestSupport.h"

class TexelFetchProgram
{
public:
    explicit TexelFetchProgram(GfxDeviceGLES& device) : m_Device(device)
    {
        const std::string source =
            Combined("#version 410\nuniform sampler2D _Input;\n", kFullScreenVertex,
                     "out vec4 color;\nvoid main() { color = texelFetch(_Input, ivec2(0), 0); }\n");
        m_Program =
            MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, device, 6, source.c_str(), source.size(), m_Output);
        m_State.programs[kShaderStageVertex] = m_Program;
        m_State.parameters[kShaderStageVertex] = m_Output.parameters;
    }
    ~TexelFetchProgram()
    {
        m_Device.DestroyGpuProgram(m_Program);
        MOXEL_DELETE(m_Output.parameters, kMemGfxDevice);
    }
    TexelFetchProgram(const TexelFetchProgram&) = delete;
    TexelFetchProgram& operator=(const TexelFetchProgram&) = delete;

    bool IsSupported() const { return m_Program != nullptr && m_Program->IsSupported(); }

    // The RGBA8 pixel a draw sampling the texture's first texel leaves in the back buffer (cleared
    // to blue first, so a draw that did not happen shows).
    std::vector<std::uint8_t> Sample(TextureID texture)
    {
        m_Device.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        m_Device.SetViewport(RectInt{0, 0, kWidth, kHeight});
        m_Device.SetRasterState(m_Device.CreateRasterState(GfxRasterState{0, 0, 0.0f}));
        m_Device.SetShadersThreadable(m_State, nullptr, nullptr);
        const TextureBinding binding = {0, -1, texture};
        m_Device.SetTextures(kShaderStageFragment, 1, &binding);
        m_Device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        std::vector<std::uint8_t> pixel(4, 0xCD);
        m_Device.GetApi().ReadPixels(3, 2, 1, 1, pixel.data());
        return pixel;
    }

private:
    GfxDeviceGLES& m_Device;
    CreateGpuProgramOutput m_Output;
    GlslGpuProgramGLES* m_Program = nullptr;
    GpuProgramState m_State;
};
