#pragma once
// Test helper for drawing meshes on the OpenGL device over llvmpipe: a program that passes each
// vertex's colour through under the built-in matrices, a colour renderbuffer of the window's size
// bound for drawing and reading, back faces culled (the engine's front faces turn clockwise),
// identity matrices, a sub-mesh drawn straight from the mesh's own buffers, and the read-back of
// the whole target.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"
#include "Runtime/GfxDevice/opengles/Tests/GLProgramTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshDrawPixelCases.h"
#include "Runtime/Math/Matrix4x4.h"

class MeshColorDrawTarget
{
public:
    static constexpr std::uint32_t kPositionAndColor = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);

    // Program and target on device, made current for the calling thread.
    void Create(GfxDeviceGLES& device)
    {
        m_Device = &device;
        SetCurrentThreadGfxDevice(&device);
        const std::string source =
            Combined("#version 410\nuniform mat4 moxel_ObjectToWorld;\nuniform mat4 moxel_MatrixVP;\n",
                     "in vec3 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 vColor;\n"
                     "void main() { gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); "
                     "vColor = in_COLOR0; }\n",
                     "in vec4 vColor;\nout vec4 color;\nvoid main() { color = vColor; }\n");
        m_Output = CreateGpuProgramOutput{};
        m_Program =
            MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, device, 6, source.c_str(), source.size(), m_Output);
        ASSERT_TRUE(m_Program->IsSupported());
        m_State.programs[kShaderStageVertex] = m_Program;
        m_State.parameters[kShaderStageVertex] = m_Output.parameters;

        // The device's first clear binds the window's target; the test's own is bound after it.
        device.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        CallLayerGLES& layer = device.GetApi();
        m_Renderbuffer = layer.CreateRenderbuffer(GL_RGBA8, kWidth, kHeight);
        m_Framebuffer = layer.CreateFramebuffer(m_Renderbuffer, 0, false);
        layer.BindFramebuffer(kGLFramebufferDraw, m_Framebuffer);
        layer.BindFramebuffer(kGLFramebufferRead, m_Framebuffer);
        device.SetViewport(RectInt{0, 0, kWidth, kHeight});
        device.SetRasterState(device.CreateRasterState(GfxRasterState{2, 0, 0.0f}));
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
    }

    // Frees the program and the target; the device is no longer current.
    void Destroy()
    {
        if (m_Device == nullptr)
            return;
        CallLayerGLES& layer = m_Device->GetApi();
        layer.DeleteFramebuffer(m_Framebuffer, m_Device->GetDefaultFramebuffer());
        layer.DeleteRenderbuffer(m_Renderbuffer);
        if (m_Program != nullptr)
            m_Device->DestroyGpuProgram(m_Program);
        MOXEL_DELETE(m_Output.parameters, kMemGfxDevice);
        m_Output.parameters = nullptr;
        m_Program = nullptr;
        SetCurrentThreadGfxDevice(nullptr);
        m_Device = nullptr;
    }

    void ClearTarget()
    {
        m_Device->GetApi().Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), false, 1.0f, 0);
    }
    void ApplyProgram() { m_Device->SetShadersThreadable(m_State, nullptr, nullptr); }
    std::uint32_t ProgramChannels() const { return m_Output.channelMask; }

    // Draws one sub-mesh as the renderers do, from a cleared target: the mesh's buffers for the
    // position and colour, the range of its triangles (quads and strips from their lists).
    std::vector<std::uint8_t> DrawSubMesh(Mesh& mesh, int subMesh)
    {
        ClearTarget();
        MeshBuffers buffers = {};
        EXPECT_TRUE(mesh.GetMeshBuffers(buffers, kPositionAndColor, nullptr, false));
        const DrawBuffersRange draw = meshdraw::SubMeshTriangles(mesh, subMesh);
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetWorldMatrix(identity);
        ApplyProgram();
        m_Device->DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &draw, 1,
                              buffers.vertexDecl, m_Output.channelMask);
        return ReadBack();
    }

    std::vector<std::uint8_t> ReadBack()
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0xCD);
        m_Device->GetApi().ReadPixels(0, 0, kWidth, kHeight, pixels.data());
        return pixels;
    }

private:
    GfxDeviceGLES* m_Device = nullptr;
    CreateGpuProgramOutput m_Output;
    GlslGpuProgramGLES* m_Program = nullptr;
    GpuProgramState m_State;
    GLuint m_Renderbuffer = 0;
    ContextBoundHandle m_Framebuffer;
};
