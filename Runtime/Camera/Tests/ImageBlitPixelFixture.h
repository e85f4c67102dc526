#pragma once
// Test fixture for drawing into render textures on the OpenGL device over llvmpipe through the
// image blit: the GUI texture fixture plus the render-texture class, every render format allowed,
// the map of surface owners and the camera module's image blit installed. Render textures and
// materials left at tear-down are destroyed.

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Tests/GUITexturePixelFixture.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Tests/RenderTexturePixelReadback.h"

namespace guitest
{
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

    // A width x height colour texture without depth buffer; its surfaces are made on first use.
    static RenderTexture* MakeColorTarget(int width, int height)
    {
        auto* texture = static_cast<RenderTexture*>(
            ProduceObject(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetDepthFormat(kRTDepthNone);
        texture->AwakeFromLoad(0);
        return texture;
    }

    Pixel PixelOf(RenderTexture* texture, int x, int y) { return ReadRenderTexturePixel(*m_Device, *texture, x, y); }

    GraphicsCaps m_SavedCaps;
    bool m_OwnsOwnerMap = false;
};
} // namespace guitest
