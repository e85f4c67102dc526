#pragma once
// Custom render textures drawn for real on the OpenGL device over llvmpipe: the image blit fixture
// with the custom render texture class and manager on a frame clock of the test's own; 4 x 4
// textures initialised by the next frame and read back pixel by pixel.

#include <cstdint>

#include "Runtime/Camera/Tests/ImageBlitPixelFixture.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"

namespace crttest
{
using guitest::BlitPass;

class CustomRenderTexturePixelTest : public guitest::ImageBlitPixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(CustomRenderTexture::RegisterFactory());
        ImageBlitPixelTest::RegisterTestClasses();
    }

    void SetUp() override
    {
        ImageBlitPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        CustomRenderTextureManager::StaticInitialize();
        GetCustomRenderTextureManager()->SetFrameClock(
            CustomRenderTextureManager::FrameClock{&FrameOf, &DeltaOf, this});
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::SetActive(nullptr);
            dynamic_array<Object*> left(kMemTempAlloc);
            Object::FindObjectsOfType(TypeOf<CustomRenderTexture>(), left, true);
            for (Object* object : left)
                DeleteObject(object);
            CustomRenderTextureManager::StaticDestroy();
        }
        ImageBlitPixelTest::TearDown();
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

    static std::int32_t FrameOf(void* self)
    {
        return static_cast<CustomRenderTexturePixelTest*>(self)->m_Frame;
    }
    static float DeltaOf(void*) { return 0.02f; }

    std::int32_t m_Frame = 0;
};
} // namespace crttest
