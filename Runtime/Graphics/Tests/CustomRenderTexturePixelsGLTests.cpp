// Custom render textures drawn for real by the OpenGL device on llvmpipe: the update material's
// vertex shader places each zone from the zone arrays by the vertex index, so the zones' pixels
// take the material's colour and the rest keeps the initialisation colour; a double-buffered
// texture sampling itself holds the previous update's result while the newest waits in the second
// buffer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Graphics/Tests/RenderTexturePixelReadback.h"
#include "Runtime/Shaders/Tests/ShaderPassPixelFixture.h"

using namespace shadertest;

namespace
{
// Zone i covers centre +- size / 2 of the normalized texture; the colour is "_Color", plus the
// texture's previous contents through "_SelfTexture2D" when the pass samples it.
std::string ZoneCode(bool sampleSelf)
{
    std::string code = "#version 330\nuniform vec4 CustomRenderTextureCenters[16];\n"
                       "uniform vec4 CustomRenderTextureSizesAndRotations[16];\nuniform vec4 _Color;\n";
    if (sampleSelf)
        code += "uniform sampler2D _SelfTexture2D;\n";
    code += "#ifdef VERTEX\nout vec2 uv;\nvoid main() {\n"
            "  const vec2 corners[6] = vec2[6](vec2(-1, -1), vec2(-1, 1), vec2(1, -1), vec2(-1, 1), vec2(1, 1), "
            "vec2(1, -1));\n"
            "  int zone = gl_VertexID / 6;\n"
            "  vec2 p = CustomRenderTextureCenters[zone].xy + corners[gl_VertexID % 6] * "
            "CustomRenderTextureSizesAndRotations[zone].xy * 0.5;\n"
            "  uv = p;\n  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n}\n#endif\n"
            "#ifdef FRAGMENT\nin vec2 uv;\nout vec4 c;\nvoid main() {\n";
    code += sampleSelf ? "  c = texture(_SelfTexture2D, uv) + _Color;\n" : "  c = _Color;\n";
    code += "}\n#endif\n";
    return code;
}

class CustomRenderTexturePixelTest : public ShaderObjectsPixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterRenderTextureFactory());
        ASSERT_TRUE(CustomRenderTexture::RegisterFactory());
        ShaderObjectsPixelTest::RegisterTestClasses();
    }

    void SetUp() override
    {
        ShaderObjectsPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        m_SavedCaps = *GetGraphicsCaps();
        GraphicsCaps& caps = *GetGraphicsCaps();
        for (bool& supported : caps.renderFormatTable)
            supported = true;
        m_OwnsOwnerMap = GetRenderSurfaceOwnerMap() == nullptr;
        if (m_OwnsOwnerMap)
            CreateRenderSurfaceOwnerMap();
        CreateGlobalShaderPassContext(false);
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
            DestroyGlobalShaderPassContext();
            if (m_OwnsOwnerMap)
                DestroyRenderSurfaceOwnerMap();
            *GetGraphicsCaps() = m_SavedCaps;
        }
        ShaderObjectsPixelTest::TearDown();
        AttachCoreClassFactory(84, nullptr, 0);
        AttachCoreClassFactory(86, nullptr, 0);
    }

    Material* MakeZoneMaterial(bool sampleSelf, const Vector4f& color)
    {
        SerializedPass pass = NormalPass("", nullptr, ZoneCode(sampleSelf), "");
        pass.m_State.culling.val = 0.0f;
        pass.m_State.zTest.val = 8.0f;
        Shader* shader = MakeShader(sampleSelf ? "Test/ZoneSelf" : "Test/Zone",
                                    {Property("_Color", kSerializedPropVector, color.x, color.y, color.z, color.w)},
                                    {SubShaderOf(0, {pass})});
        return Material::CreateMaterial(shader, 0);
    }

    CustomRenderTexture* MakeTexture(int width, int height, Material* material)
    {
        auto* texture = static_cast<CustomRenderTexture*>(
            ProduceObject(TypeOf<CustomRenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetUpdateMode(kCustomRenderTextureOnRequest);
        texture->SetInitializationMode(kCustomRenderTextureOnce);
        texture->SetInitColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
        texture->AwakeFromLoad(0);
        texture->SetMaterial(material->GetInstanceID());
        return texture;
    }

    void Frame()
    {
        ++m_Frame;
        GetCustomRenderTextureManager()->Update(false);
    }

    std::vector<std::uint8_t> Pixel(RenderTexture* texture, int x, int y)
    {
        const std::array<std::uint8_t, 4> pixel = ReadRenderTexturePixel(*m_Device, *texture, x, y);
        return std::vector<std::uint8_t>(pixel.begin(), pixel.end());
    }

    static std::int32_t FrameOf(void* self) { return static_cast<CustomRenderTexturePixelTest*>(self)->m_Frame; }
    static float DeltaOf(void*) { return 0.02f; }

    std::int32_t m_Frame = 0;
    GraphicsCaps m_SavedCaps;
    bool m_OwnsOwnerMap = false;
};

using Bytes = std::vector<std::uint8_t>;

TEST_F(CustomRenderTexturePixelTest, UpdateZonesAreDrawnWithTheMaterialOverTheInitialisationColour)
{
    Material* material = MakeZoneMaterial(false, Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    CustomRenderTexture* texture = MakeTexture(32, 32, material);
    // Two zones of the left half: bottom-left and top-left quarters' centres; the right half stays.
    UpdateZoneInfo zones[2];
    zones[0].updateZoneCenter = Vector3f(0.25f, 0.25f, 0.5f);
    zones[0].updateZoneSize = Vector3f(0.5f, 0.5f, 1.0f);
    zones[1].updateZoneCenter = Vector3f(0.25f, 0.75f, 0.5f);
    zones[1].updateZoneSize = Vector3f(0.5f, 0.5f, 1.0f);
    texture->SetUpdateZones(zones, 2);
    Frame(); // initialisation to blue
    GetCustomRenderTextureManager()->QueueUpdate(*texture, 1);
    Frame();
    EXPECT_EQ(Pixel(texture, 4, 4), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(texture, 4, 28), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(texture, 28, 4), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(texture, 28, 28), (Bytes{0, 0, 255, 255}));
}

TEST_F(CustomRenderTexturePixelTest, ADoubleBufferedTextureLagsItsSecondBufferByOneUpdate)
{
    // Each update adds 64/255 of red to what the texture held at its start.
    Material* material = MakeZoneMaterial(true, Vector4f(64.0f / 255.0f, 0.0f, 0.0f, 0.0f));
    CustomRenderTexture* texture = MakeTexture(16, 16, material);
    texture->SetInitColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    texture->SetDoubleBuffered(true);
    Frame(); // the second buffer is made, both are initialised to black
    ASSERT_NE(texture->GetSecondBuffer(), nullptr);
    EXPECT_EQ(Pixel(texture, 8, 8), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(texture->GetSecondBuffer(), 8, 8), (Bytes{0, 0, 0, 255}));
    GetCustomRenderTextureManager()->QueueUpdate(*texture, 1);
    Frame();
    EXPECT_EQ(Pixel(texture, 8, 8), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(texture->GetSecondBuffer(), 8, 8), (Bytes{64, 0, 0, 255}));
    GetCustomRenderTextureManager()->QueueUpdate(*texture, 1);
    Frame();
    EXPECT_EQ(Pixel(texture, 8, 8), (Bytes{64, 0, 0, 255})) << "the first update's result";
    EXPECT_EQ(Pixel(texture->GetSecondBuffer(), 8, 8), (Bytes{128, 0, 0, 255})) << "the second's";
}
} // namespace
