// Custom render texture initialisation through the image blit, drawn for real on the OpenGL device
// over llvmpipe: from a material (which reads the texture's size from "_CustomRenderTextureInfo")
// and from a texture tinted by the initialisation colour with the "Hidden/BlitCopy" material; a
// plain colour clears.

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Tests/GUITexturePixelFixture.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"

namespace
{
using guitest::BlitPass;
using guitest::Pixel;

class CustomRenderTextureInitPixelTest : public guitest::GUITexturePixelTest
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

    Pixel PixelOf(RenderTexture* texture, int x, int y)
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
        return static_cast<CustomRenderTextureInitPixelTest*>(self)->m_Frame;
    }
    static float DeltaOf(void*) { return 0.02f; }

    std::int32_t m_Frame = 0;
    GraphicsCaps m_SavedCaps;
    bool m_OwnsOwnerMap = false;
};

TEST_F(CustomRenderTextureInitPixelTest, AnInitialisationMaterialFillsTheTextureAndReadsItsSize)
{
    Shader* shader = MakeShader("Test/InitFromMaterial", {},
                                {shadertest::SubShaderOf(0, {BlitPass("c = vec4(_CustomRenderTextureInfo.x / "
                                                                      "255.0, 1.0, 0.0, 1.0);",
                                                                      "uniform vec4 _CustomRenderTextureInfo;\n")})});
    ASSERT_NE(shader, nullptr);
    Material* material = Material::CreateMaterial(shader, 0);
    CustomRenderTexture* texture = MakeCustomTexture();
    texture->SetInitSource(kCustomRenderTextureFromMaterial);
    texture->SetInitMaterial(material->GetInstanceID());
    Frame();
    EXPECT_EQ(PixelOf(texture, 0, 0), (Pixel{4, 255, 0, 255})) << "width 4 through the info vector";
    EXPECT_EQ(PixelOf(texture, 3, 3), (Pixel{4, 255, 0, 255}));
}

TEST_F(CustomRenderTextureInitPixelTest, AnInitialisationTextureIsCopiedInTintedByTheColour)
{
    MakeGUIShader("Hidden/BlitCopy", {BlitPass("c = texture(_MainTex, uv) * _Color;",
                                               "uniform sampler2D _MainTex;\nuniform vec4 _Color;\n")});
    Texture2D* source = MakeTexture(4, 4);
    ASSERT_NE(source, nullptr);
    CustomRenderTexture* texture = MakeCustomTexture();
    texture->SetInitTexture(source->GetInstanceID());
    texture->SetInitColor(ColorRGBAf(1.0f, 1.0f, 0.5f, 1.0f));
    Frame();
    for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {3, 1}, {2, 3}})
    {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        const Pixel texel = Texel(x, y);
        const Pixel drawn = PixelOf(texture, x, y);
        EXPECT_EQ(drawn[0], texel[0]);
        EXPECT_EQ(drawn[1], texel[1]);
        EXPECT_NEAR(drawn[2], texel[2] / 2, 1);
        EXPECT_EQ(drawn[3], 255);
    }
}

TEST_F(CustomRenderTextureInitPixelTest, WithoutTextureOrMaterialTheColourIsCleared)
{
    CustomRenderTexture* texture = MakeCustomTexture();
    texture->SetInitColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Frame();
    EXPECT_EQ(PixelOf(texture, 1, 2), (Pixel{0, 255, 0, 255}));
}
} // namespace
