// Cameras rendered by the render manager for real on the OpenGL device over llvmpipe: each camera
// binds its target (a render texture, or the back buffer), sets its viewport from its normalized
// rectangle and clears that rectangle with its background colour by its clear flags, the
// off-screen cameras first and every list in depth order. Partial rectangles are cleared with the
// clear shader's quad, as the player does; the test's clear shader draws the quad's vertex colour.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/GUITexturePixelFixture.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Shaders/ClearShaderPass.h"
#include "Runtime/Shaders/ShaderLookup.h"

namespace
{
using guitest::Pixel;

class TargetSizedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return kWidth; }
    int GetHeight() const override { return kHeight; }
};

// Pass i of the clear shader writes colour only when i has the colour flag; the colour is the
// quad's vertex colour, which the clear sets to the clear colour.
std::vector<SerializedPass> VertexColourClearPasses()
{
    const std::string code = std::string(shadertest::kMatrices) +
                             "#ifdef VERTEX\nin vec3 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 tint;\n"
                             "void main() { tint = in_COLOR0; "
                             "gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); }\n"
                             "#endif\n#ifdef FRAGMENT\nin vec4 tint;\nout vec4 c;\nvoid main() { c = tint; }\n#endif\n";
    std::vector<SerializedPass> passes;
    for (int i = 0; i < 8; ++i)
    {
        SerializedPass pass = shadertest::NormalPass("", "ALWAYS", code, "");
        ParserBindChannels& channels = pass.m_Programs[1].m_SubPrograms[0].m_Channels;
        channels.Bind(kShaderChannelVertex, 0);
        channels.Bind(kShaderChannelColor, 1);
        pass.m_State.culling.val = 0.0f;
        pass.m_State.zTest.val = 8.0f; // always
        pass.m_State.rtBlend[0].colMask.val = (i & kGfxClearColor) != 0 ? 15.0f : 0.0f;
        passes.push_back(pass);
    }
    return passes;
}

class CameraClearPixelTest : public guitest::GUITexturePixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterRenderTextureFactory());
        // The cameras here are not on game objects: the class's transform handler is not needed,
        // only its factory and the render manager's lifetime (the graphics settings class).
        ASSERT_TRUE(Camera::RegisterFactory());
        AttachCoreClassHooks(20, nullptr, nullptr, nullptr);
        GUITexturePixelTest::RegisterTestClasses();
    }

    void SetUp() override
    {
        GUITexturePixelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(GetRenderManager(), nullptr);
        m_SavedCaps = *GetGraphicsCaps();
        for (bool& supported : GetGraphicsCaps()->renderFormatTable)
            supported = true;
        m_OwnsOwnerMap = GetRenderSurfaceOwnerMap() == nullptr;
        if (m_OwnsOwnerMap)
            CreateRenderSurfaceOwnerMap();
        ASSERT_NE(MakeBuiltinShader(kClearShaderResourceName, "Hidden/InternalClear",
                                    {shadertest::SubShaderOf(0, VertexColourClearPasses())}),
                  nullptr);
        SetClearQuadPassApply(&ApplyClearShaderPass);
        SetScreenManager(&m_Screen);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            SetScreenManager(nullptr);
            SetClearQuadPassApply(nullptr);
            RenderTexture::SetActive(nullptr);
            for (Camera* camera : m_Cameras)
            {
                GetRenderManager()->RemoveCamera(camera);
                DeleteObject(camera);
            }
            m_Cameras.clear();
            for (GameObject* go : m_CameraObjects)
                DeleteObject(go);
            m_CameraObjects.clear();
            dynamic_array<Object*> left(kMemTempAlloc);
            Object::FindObjectsOfType(TypeOf<RenderTexture>(), left, true);
            for (Object* object : left)
                DeleteObject(object);
            if (m_OwnsOwnerMap)
                DestroyRenderSurfaceOwnerMap();
            *GetGraphicsCaps() = m_SavedCaps;
        }
        GUITexturePixelTest::TearDown();
        AttachCoreClassFactory(20, nullptr, 0);
        AttachCoreClassHooks(30, nullptr, nullptr, nullptr);
        AttachCoreClassFactory(84, nullptr, 0);
    }

    RenderTexture* MakeTexture(int width, int height)
    {
        auto* texture = static_cast<RenderTexture*>(
            ProduceObject(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->AwakeFromLoad(0);
        return texture;
    }

    // A camera that clears its rectangle with a solid colour, registered with the render manager
    // the way a running camera is.
    Camera* MakeCamera(const Rectf& rect, float depth, const ColorRGBAf& colour, RenderTexture* target = nullptr,
                       std::uint32_t clearFlags = kCameraClearSolidColor)
    {
        auto* camera = static_cast<Camera*>(ProduceObject(TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault));
        camera->Reset();
        camera->SetNormalizedViewportRect(rect);
        camera->SetDepth(depth);
        camera->SetBackgroundColor(colour);
        camera->SetClearFlags(clearFlags);
        camera->SetTargetTexture(target);
        // A running camera sits on an active game object (cameras without one do not cull or
        // render).
        auto* go = static_cast<GameObject*>(
            ProduceObject(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->Activate();
        go->AppendComponentEntry(camera);
        m_CameraObjects.push_back(go);
        m_Cameras.push_back(camera);
        GetRenderManager()->AddCamera(camera);
        return camera;
    }

    void RenderFrame()
    {
        GetRenderManager()->RenderOffscreenCameras();
        RenderTexture::SetActive(nullptr);
        GetRenderManager()->RenderCameras(0);
    }

    Pixel TexturePixel(RenderTexture* texture, int x, int y)
    {
        RenderTargetSetup setup;
        setup.color[0] = texture->GetColorSurfaceHandle().object;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        return ReadBound(x, y);
    }

    Pixel BackBufferPixel(int x, int y)
    {
        RenderTexture::SetActive(nullptr);
        return ReadBound(x, y);
    }

    Pixel ReadBound(int x, int y)
    {
        m_Device->ApplyPendingRenderTarget();
        CallLayerGLES& api = m_Device->GetApi();
        api.BindFramebuffer(kGLFramebufferRead, api.GetBoundFramebuffer(kGLFramebufferDraw));
        std::uint8_t bytes[4] = {0xCD, 0xCD, 0xCD, 0xCD};
        api.ReadPixels(x, y, 1, 1, bytes);
        return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    TargetSizedScreen m_Screen;
    std::vector<Camera*> m_Cameras;
    std::vector<GameObject*> m_CameraObjects;
    GraphicsCaps m_SavedCaps;
    bool m_OwnsOwnerMap = false;
};

const ColorRGBAf kRed(1, 0, 0, 1);
const ColorRGBAf kGreen(0, 1, 0, 1);
const ColorRGBAf kBlue(0, 0, 1, 1);
const ColorRGBAf kYellow(1, 1, 0, 1);
const Pixel kRedPixel = {255, 0, 0, 255};
const Pixel kGreenPixel = {0, 255, 0, 255};
const Pixel kBluePixel = {0, 0, 255, 255};
const Pixel kYellowPixel = {255, 255, 0, 255};
} // namespace

TEST_F(CameraClearPixelTest, CamerasClearTheirRectanglesOfTheirTargetsInDepthOrder)
{
    RenderTexture* texture = MakeTexture(64, 32);
    // Into the texture: the left half (deeper, so last) over the right three quarters.
    Camera* left = MakeCamera(Rectf{0, 0, 0.5f, 1}, 1.0f, kRed, texture);
    Camera* right = MakeCamera(Rectf{0.25f, 0, 0.75f, 1}, 0.0f, kGreen, texture);
    // On screen: the whole screen first, then its top-right quarter.
    Camera* corner = MakeCamera(Rectf{0.5f, 0.5f, 0.5f, 0.5f}, 5.0f, kBlue);
    Camera* whole = MakeCamera(Rectf{0, 0, 1, 1}, -1.0f, kYellow);
    ASSERT_TRUE(left && right && corner && whole);
    EXPECT_EQ(GetRenderManager()->GetOffscreenCameras().size(), 2u);
    EXPECT_EQ(GetRenderManager()->GetOnscreenCameras().size(), 2u);

    RenderFrame();
    EXPECT_EQ(TexturePixel(texture, 8, 16), kRedPixel);
    EXPECT_EQ(TexturePixel(texture, 24, 16), kRedPixel) << "the deeper camera cleared the overlap last";
    EXPECT_EQ(TexturePixel(texture, 40, 16), kGreenPixel);
    EXPECT_EQ(BackBufferPixel(8, 4), kYellowPixel);
    EXPECT_EQ(BackBufferPixel(kWidth - 4, kHeight - 4), kBluePixel);
    EXPECT_EQ(BackBufferPixel(kWidth - 4, 4), kYellowPixel);
    EXPECT_EQ(BackBufferPixel(4, kHeight - 4), kYellowPixel);

    // Swapping the depths swaps who wins the overlap.
    left->SetDepth(-1.0f);
    GetRenderManager()->RemoveCamera(left);
    GetRenderManager()->AddCamera(left);
    RenderFrame();
    EXPECT_EQ(TexturePixel(texture, 24, 16), kGreenPixel);
    EXPECT_EQ(TexturePixel(texture, 8, 16), kRedPixel);
}

TEST_F(CameraClearPixelTest, DepthOnlyAndNothingLeaveTheColourAndSkyboxClearsWithTheBackground)
{
    RenderTexture* texture = MakeTexture(16, 16);
    Camera* first = MakeCamera(Rectf{0, 0, 1, 1}, 0.0f, kBlue, texture);
    Camera* second = MakeCamera(Rectf{0, 0, 1, 1}, 1.0f, kRed, texture, kCameraClearDepthOnly);
    Camera* third = MakeCamera(Rectf{0, 0, 0.5f, 1}, 2.0f, kGreen, texture, kCameraClearNothing);
    ASSERT_TRUE(first && second && third);
    RenderFrame();
    EXPECT_EQ(TexturePixel(texture, 4, 8), kBluePixel);
    EXPECT_EQ(TexturePixel(texture, 12, 8), kBluePixel);

    // Without a skybox material a skybox clear is a colour clear with the background colour.
    third->SetClearFlags(kCameraClearSkybox);
    RenderFrame();
    EXPECT_EQ(TexturePixel(texture, 4, 8), kGreenPixel);
    EXPECT_EQ(TexturePixel(texture, 12, 8), kBluePixel);
}

TEST_F(CameraClearPixelTest, ACameraGivenATargetTextureMovesToTheOffscreenCameras)
{
    RenderTexture* texture = MakeTexture(16, 16);
    Camera* camera = MakeCamera(Rectf{0, 0, 1, 1}, 0.0f, kGreen);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(GetRenderManager()->GetOnscreenCameras().size(), 1u);
    // Registered by hand here, it is also moved by hand: the list follows the target texture.
    GetRenderManager()->RemoveCamera(camera);
    camera->SetTargetTexture(texture);
    GetRenderManager()->AddCamera(camera);
    EXPECT_TRUE(GetRenderManager()->GetOnscreenCameras().empty());
    ASSERT_EQ(GetRenderManager()->GetOffscreenCameras().size(), 1u);
    // The texture's size is the camera's target area.
    camera->SetNormalizedViewportRect(Rectf{0.5f, 0, 0.5f, 1});
    EXPECT_EQ(camera->GetPixelRectInt().x, 8);
    EXPECT_EQ(camera->GetPixelRectInt().width, 8);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 0.5f);
    RenderFrame();
    EXPECT_EQ(TexturePixel(texture, 12, 8), kGreenPixel);
}

namespace
{
Material* s_HalvingMaterial = nullptr;
RenderTexture* s_FilterSource = nullptr;

void HalvingFilter(Behaviour*, RenderTexture* source, RenderTexture* destination)
{
    s_FilterSource = source;
    ImageFilters::Blit(*GetGlobalShaderPassContext(), source, destination, 0, s_HalvingMaterial, 0,
                       ImageFilters::kBlitSetDestination, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

TEST_F(CameraClearPixelTest, ACameraWithAFinalFilterDrawsIntoAnIntermediateThatTheFilterCarriesToTheScreen)
{
    ImageFilters::InstallImageBlit();
    const std::string blit = "uniform sampler2D _MainTex;\n";
    ASSERT_NE(MakeGUIShader("Hidden/BlitCopy", {guitest::BlitPass("c = texture(_MainTex, uv);", blit)}), nullptr);
    Shader* halving = MakeGUIShader("Test/Halving", {guitest::BlitPass("c = texture(_MainTex, uv) * 0.5;", blit)});
    ASSERT_NE(halving, nullptr);
    s_HalvingMaterial = Material::CreateMaterial(halving, 0);
    Camera* camera = MakeCamera(Rectf(0, 0, 1, 1), 0.0f, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f));
    ImageFilter filter;
    filter.function = &HalvingFilter;
    camera->AddImageFilter(filter);

    RenderFrame();
    ASSERT_NE(s_FilterSource, nullptr) << "the camera drew into a texture";
    const Pixel halved{128, 0, 128, 128};
    for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {kWidth - 1, kHeight - 1}})
    {
        const Pixel drawn = BackBufferPixel(x, y);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(drawn[i], halved[i], 1) << x << ", " << y << " channel " << i;
    }
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u) << "the intermediate went back to the pool";
    EXPECT_EQ(camera->GetCurrentTargetTexture(), nullptr);

    camera->RemoveImageFilter(filter);
    s_FilterSource = nullptr;
    RenderFrame();
    EXPECT_EQ(s_FilterSource, nullptr);
    EXPECT_EQ(BackBufferPixel(1, 1), (Pixel{255, 0, 255, 255})) << "without filters the camera draws the screen";
    GetRenderBufferManager().DestroyAll();
    DeleteObject(s_HalvingMaterial);
    s_HalvingMaterial = nullptr;
    SetImageBlitFunction(nullptr);
}
} // namespace
