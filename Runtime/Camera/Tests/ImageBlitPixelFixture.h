#pragma once
// Test fixture for drawing into render textures on the OpenGL device over llvmpipe through the
// image blit: the GUI texture fixture plus the render-texture class, every render format allowed,
// the map of surface owners and the camera module's image blit installed. Render textures and
// materials left at tear-down are destroyed.

#include <string>

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Tests/GUITexturePixelFixture.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Tests/RenderTexturePixelReadback.h"

namespace guitest
{
// A pass reading position and the first texture coordinate, as the image blit's quad gives them,
// drawn always over what is there; fragment is the body of its fragment program, uniforms its
// declarations.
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

class ImageBlitPixelTest : public GUITexturePixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterRenderTextureFactory());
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
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::SetActive(nullptr);
            for (const TypeInfo* type : {TypeOf<RenderTexture>(), TypeOf<Material>()})
            {
                dynamic_array<Object*> left(kMemTempAlloc);
                Object::FindObjectsOfType(type, left, true);
                for (Object* object : left)
                    DeleteObject(object);
            }
            SetImageBlitFunction(nullptr);
            if (m_OwnsOwnerMap)
                DestroyRenderSurfaceOwnerMap();
            *GetGraphicsCaps() = m_SavedCaps;
        }
        GUITexturePixelTest::TearDown();
        AttachCoreClassFactory(84, nullptr, 0);
    }

    Pixel PixelOf(RenderTexture* texture, int x, int y) { return ReadRenderTexturePixel(*m_Device, *texture, x, y); }

    GraphicsCaps m_SavedCaps;
    bool m_OwnsOwnerMap = false;
};
} // namespace guitest
