#pragma once
// Test helper: the OpenGL device on llvmpipe drawing into a colour renderbuffer of its own with a
// program that passes positions (channel 0, already in clip space) and vertex colours (channel 2,
// four bytes at offset 12) through, and the read-back of single pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"

class GLColorDrawTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string source = Combined("#version 410\n", kVertexSource, kFragmentSource);
        m_Program = MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, *m_Device, 6, source.c_str(), source.size(),
                              m_Output);
        ASSERT_TRUE(m_Program->IsSupported());
        VertexDeclarationKey key = {};
        key.channels[0] = {0, 0, 0, 3};
        key.channels[2] = {0, 12, 2, 4};
        m_Declaration = m_Device->GetVertexDeclaration(key);
        m_State.programs[kShaderStageVertex] = m_Program;
        m_State.parameters[kShaderStageVertex] = m_Output.parameters;

        BindOwnTarget(m_Renderbuffer, m_Framebuffer);
        ClearTarget();
        m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            DeleteOwnTarget(m_Renderbuffer, m_Framebuffer);
            m_Device->DestroyGpuProgram(m_Program);
            MOXEL_DELETE(m_Output.parameters, kMemGfxDevice);
        }
        GLDeviceTest::TearDown();
    }

    void ClearTarget()
    {
        m_Device->GetApi().Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), false, 1.0f, 0);
    }

    // The pixel's bytes; rows count from the bottom.
    std::vector<std::uint8_t> Pixel(int x, int y)
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0xCD);
        m_Device->GetApi().ReadPixels(0, 0, kWidth, kHeight, pixels.data());
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        return std::vector<std::uint8_t>(pixels.begin() + at, pixels.begin() + at + 4);
    }

    CreateGpuProgramOutput m_Output;
    GlslGpuProgramGLES* m_Program = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    GpuProgramState m_State;
    GLuint m_Renderbuffer = 0;
    ContextBoundHandle m_Framebuffer;

private:
    static constexpr const char* kVertexSource =
        "in vec3 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 vColor;\n"
        "void main() { gl_Position = vec4(in_POSITION0, 1.0); vColor = in_COLOR0; }\n";
    static constexpr const char* kFragmentSource = "in vec4 vColor;\nout vec4 color;\nvoid main() { color = vColor; }\n";
};
