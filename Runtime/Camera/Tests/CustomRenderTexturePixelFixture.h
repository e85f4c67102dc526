#pragma once
// Custom render textures drawn for real on the OpenGL device over llvmpipe: the GUI texture pixel
// fixture with the render texture classes, the image blit and the custom render texture manager on
// a frame clock of the test's own; 4 x 4 textures initialised by the next frame and read back pixel
// by pixel. BlitPass makes a pass over the blit quad (position and first texture coordinate).

#include <string>

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Tests/GUITexturePixelFixture.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"

namespace crttest
{

// Position and the first texture coordinate, as the blit quad gives them.
inline SerializedPass BlitPass(const std::string& fragment, const std::string& uniforms)
{
    const std::string code = std::string(shadertest::kMatrices) + uniforms +
                             "#ifdef VERTEX\nin vec3 in_POSITION0;\nin vec2 in_TEXCOORD0;\nout vec2 uv;\n"
                             "void main() { uv = in_TEXCOORD0; "
                             "gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); }\n"
                             "#endif\n#ifdef FRAGMENT\nin vec2 uv;\nout vec4 c;\nvoid main() { " +
                             fragment + " }\n#endif\n";
    SerializedPass pass = shadertest::NormalPass("", "ALWAYS", code, "");
    ParserBindChannels& channels = pass.m_Programs[1].m_SubPrograms[0].m_Channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelTexCoord0, 3);
    pass.m_State.culling.val = 0.0f;
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    return pass;
}

class CustomRenderTexturePixelTest : public guitest::GUITexturePixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterRenderTextureFactory());
        ASSERT_TRUE(CustomRenderTexture::RegisterFactory());
        GUITexturePixelTest::RegisterTestClasses();
    }

    void SetUp() override
    {
        GUITexturePixelTest::SetUp();
        if (HasFatalFailure())
            return;
        m_SavedCaps = *GetGraphicsCaps();
        for (bool& supported : GetGraphicsCaps()->renderFormatTable)
            supported = true;
        m_OwnsOwnerMap = GetRenderSurfaceOwnerMap() == nullptr;
        if (m_OwnsOwnerMap)
            CreateRenderSurfaceOwnerMap();
        ImageFilters::InstallImageBlit();
        CustomRenderTextureManager::StaticInitialize();
        GetCustomRenderTextureManager()->SetFrameClock(
            CustomRenderTextureManager::FrameClock{&FrameOf, &DeltaOf, this});
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::SetActive(nullptr);
            for (const TypeInfo* type : {TypeOf<CustomRenderTexture>(), TypeOf<RenderTexture>(), TypeOf<Material>()})
            {
                dynamic_array<Object*> left(kMemTempAlloc);
                Object::FindObjectsOfType(type, left, true);
                for (Object* object : left)
                    DeleteObject(object);
            }
            CustomRenderTextureManager::StaticDestroy();
            SetImageBlitFunction(nullptr);
            if (m_OwnsOwnerMap)
                DestroyRenderSurfaceOwnerMap();
            *GetGraphicsCaps() = m_SavedCaps;
        }
        GUITexturePixelTest::TearDown();
        AttachCoreClassFactory(84, nullptr, 0);
        AttachCoreClassFactory(86, nullptr, 0);
    }

    // A 4 x 4 texture initialised once by the next frame.
    CustomRenderTexture* MakeCustomTexture()
    {
        auto* texture = static_cast<CustomRenderTexture*>(
            ProduceObject(TypeOf<CustomRenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(4);
        texture->SetHeight(4);
        texture->SetUpdateMode(kCustomRenderTextureOnRequest);
        texture->AwakeFromLoad(0);
        texture->SetInitializationMode(kCustomRenderTextureOnce);
        return texture;
    }

    void Frame()
    {
        ++m_Frame;
        GetCustomRenderTextureManager()->Update(false);
    }

    guitest::Pixel PixelOf(RenderTexture* texture, int x, int y)
    {
        RenderTargetSetup setup;
        setup.color[0] = texture->GetColorSurfaceHandle().object;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        m_Device->ApplyPendingRenderTarget();
        CallLayerGLES& api = m_Device->GetApi();
        api.BindFramebuffer(kGLFramebufferRead, api.GetBoundFramebuffer(kGLFramebufferDraw));
        std::uint8_t bytes[4] = {0xCD, 0xCD, 0xCD, 0xCD};
        api.ReadPixels(x, y, 1, 1, bytes);
        return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    static std::int32_t FrameOf(void* self)
    {
        return static_cast<CustomRenderTexturePixelTest*>(self)->m_Frame;
    }
    static float DeltaOf(void*) { return 0.02f; }

    std::int32_t m_Frame = 0;
    GraphicsCaps m_SavedCaps;
    bool m_OwnsOwnerMap = false;
};
} // namespace crttest
