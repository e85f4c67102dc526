#pragma once
// Test fixture for command buffers executed for real on the OpenGL device over llvmpipe, without a
// camera: the image blit fixture with the Mesh class, one command buffer, 8 x 8 render-texture
// targets, an unlit pass over clip-space positions and a red material of it, and the execution
// with the global pass context (its temporaries released afterwards). Meshes left at tear-down are
// destroyed; suites with more classes register them in RegisterTestClasses and destroy their
// objects before calling this TearDown.

#include "Runtime/Camera/Tests/ImageBlitPixelFixture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"

namespace commandbuffertest
{
using guitest::Pixel;

constexpr int kSize = 8;
inline const Pixel kRed = {255, 0, 0, 255};
inline const Pixel kBlue = {0, 0, 255, 255};

// A pass over clip-space positions: the colour of _Color.
inline SerializedPass UnlitPass()
{
    SerializedPass pass = shadertest::NormalPass("", "ALWAYS", shadertest::UnlitCode(), "");
    pass.m_Programs[1].m_SubPrograms[0].m_Channels.Bind(kShaderChannelVertex, 0);
    pass.m_State.culling.val = 0.0f;
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    return pass;
}

class CommandBufferPixelTest : public guitest::ImageBlitPixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(Mesh::RegisterFactory());
        ImageBlitPixelTest::RegisterTestClasses();
    }

    void SetUp() override
    {
        ImageBlitPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
        m_Buffer = RenderingCommandBuffer::Create(kMemRenderer);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Buffer->ReleaseTemporaryResources();
            m_Buffer->Release();
            dynamic_array<Object*> meshes(kMemTempAlloc);
            Object::FindObjectsOfType(TypeOf<Mesh>(), meshes, true);
            for (Object* mesh : meshes)
                DeleteObject(mesh);
            SetSharedMeshDataRelease(nullptr);
        }
        ImageBlitPixelTest::TearDown();
        AttachCoreClassFactory(43, nullptr, 0);
    }

    static RenderTexture* MakeTarget() { return MakeColorTarget(kSize, kSize); }

    Material* MakeRed()
    {
        Shader* shader =
            MakeShader("Test/CommandRed",
                       {shadertest::Property("_Color", kSerializedPropVector, 1.0f, 0.0f, 0.0f, 1.0f)},
                       {shadertest::SubShaderOf(0, {UnlitPass()})});
        return Material::CreateMaterial(shader, 0);
    }

    void Execute()
    {
        m_Buffer->ExecuteCommandBuffer(*GetGlobalShaderPassContext(), CommandBufferCameraTargets(), 0,
                                       nullptr);
        m_Buffer->ReleaseTemporaryResources();
    }

    static RenderTargetRef Of(RenderTexture* texture)
    {
        return RenderTargetRef{texture->GetInstanceID(), 20, -1};
    }

    RenderingCommandBuffer* m_Buffer = nullptr;
};
} // namespace commandbuffertest
