#pragma once
// Test helper for drawing meshes on the Vulkan device over lavapipe, as MeshColorDrawTarget does on
// the OpenGL device: a program that passes each vertex's colour through under the built-in
// matrices, a colour render surface of its own bound for drawing and reading as render textures
// are (the projection inverted), back faces culled,
// identity matrices, a sub-mesh drawn straight from the mesh's own buffers, and the read-back of
// the whole target.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanProgramData.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshDrawPixelCases.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Shaders/MeshBuiltins.h"
#include "Shaders/VertexColour.h"

class MeshColorDrawTargetVK
{
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr std::uint32_t kPositionAndColor = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);

    // Program and target on device, made the real device and current for the calling thread.
    void Create(GfxDeviceVK& device)
    {
        m_Device = &device;
        SetRealGfxDevice(&device);
        SetCurrentThreadGfxDevice(&device);
        m_Parameters = std::make_unique<GpuProgramParameters>();
        const int perDraw =
            m_Parameters->AddConstantBuffer("PerDraw", 128, Code(0, 0, kVertexUse), kConstantBufferOrdinary);
        m_Parameters->AddMatrixParam("moxel_ObjectToWorld", 0, 0, kShaderParamFloat, 4, 4, perDraw, nullptr);
        m_Parameters->AddMatrixParam("moxel_MatrixVP", 64, 0, kShaderParamFloat, 4, 4, perDraw, nullptr);
        ASSERT_TRUE(m_Parameters->FinishSetup());
        // Position at vertex input 0, colour at 1.
        const std::int32_t slots[8] = {0, -1, 1, -1, -1, -1, -1, -1};
        const std::vector<std::uint8_t> data =
            MakeVulkanProgramData({StageCode(kMeshBuiltinsSpirv), StageCode(kVertexColourSpirv), {}, {}, {}});
        CreateGpuProgramOutput output;
        output.sourceSize = data.size();
        output.storedParameters = m_Parameters.get();
        output.attributeSlots = slots;
        m_Program = device.CreateGpuProgram(25, reinterpret_cast<const char*>(data.data()), output);
        ASSERT_NE(m_Program, nullptr);
        ASSERT_TRUE(m_Program->IsSupported());
        m_State.programs[kShaderStageVertex] = m_Program;
        m_State.parameters[kShaderStageVertex] = m_Parameters.get();

        m_TargetTexture = device.CreateTextureID();
        m_Surface =
            device.CreateRenderColorSurface(m_TargetTexture, kWidth, kHeight, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
        ASSERT_NE(m_Surface, nullptr);
        ASSERT_EQ(m_Surface->flags & kRenderSurfaceFailed, 0u);
        GfxDepthState depth = {};
        depth.depthWrite = 0;
        depth.depthFunc = 8; // always
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetRasterState(device.CreateRasterState(GfxRasterState{2, 0, 0.0f}));
        // As a render texture is made active on a device whose texture rows start at the top: the
        // projection flipped, and with it the winding the culling sees.
        device.SetInvertProjectionMatrix(true);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
    }

    // Frees the program and the target once the device has finished with them; the device is no
    // longer real nor current.
    void Destroy()
    {
        if (m_Device == nullptr)
            return;
        m_Device->FinishRendering();
        if (m_Surface != nullptr)
        {
            RenderSurfaceHandle handle(m_Surface);
            m_Device->DestroyRenderSurface(handle);
        }
        if (m_Program != nullptr)
            m_Device->DestroyGpuProgram(m_Program);
        m_Device->FinishRendering();
        m_Surface = nullptr;
        m_Program = nullptr;
        m_Parameters.reset();
        SetCurrentThreadGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        m_Device = nullptr;
    }

    // Draws one sub-mesh as the renderers do, into the cleared target: the mesh's buffers for the
    // position and colour, the range of its triangles.
    std::vector<std::uint8_t> DrawSubMesh(Mesh& mesh, int subMesh)
    {
        RenderTargetSetup setup;
        setup.color[0] = m_Surface;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport({0, 0, kWidth, kHeight});
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        MeshBuffers buffers = {};
        EXPECT_TRUE(mesh.GetMeshBuffers(buffers, kPositionAndColor, nullptr, false));
        const DrawBuffersRange draw = meshdraw::SubMeshTriangles(mesh, subMesh);
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetWorldMatrix(identity);
        m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
        m_Device->DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &draw, 1,
                              buffers.vertexDecl, kPositionAndColor);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0xCD);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }

private:
    GfxDeviceVK* m_Device = nullptr;
    std::unique_ptr<GpuProgramParameters> m_Parameters;
    GpuProgram* m_Program = nullptr;
    GpuProgramState m_State;
    TextureID m_TargetTexture;
    RenderSurface* m_Surface = nullptr;
};
