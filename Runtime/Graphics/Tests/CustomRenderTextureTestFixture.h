#pragma once
// Test helper for custom render textures: the shader and material fixture with the RenderTexture
// and CustomRenderTexture bodies, the render-surface owner map, the global pass context, the
// custom render texture manager with a clock the test steps, and a null device that records the
// bound target (surface, face, slice) of every clear, zone draw and texture copy.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

class CustomRenderTextureRecordingDevice : public NullGfxDevice
{
public:
    struct Event
    {
        enum Kind
        {
            kClear,
            kDraw,
            kCopy,
        } kind;
        RenderSurface* color; // the bound colour surface (the copy's destination texture id for copies)
        int face;
        int slice;
        int vertexCount;
        TextureID copySource;
        TextureID copyDestination;
    };

    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override
    {
        m_Bound = setup;
        NullGfxDevice::SetRenderTargetsImpl(setup);
    }
    void Clear(std::uint32_t, const ColorRGBAf&, float, int) override
    {
        events.push_back({Event::kClear, m_Bound.color[0], m_Bound.cubemapFace, m_Bound.depthSlice, 0, 0, 0});
    }
    void DrawNullGeometry(GfxPrimitiveType, int vertexCount, int) override
    {
        events.push_back(
            {Event::kDraw, m_Bound.color[0], m_Bound.cubemapFace, m_Bound.depthSlice, vertexCount, 0, 0});
    }
    void CopyTexture(TextureID source, TextureID destination) override
    {
        events.push_back({Event::kCopy, nullptr, -1, 0, 0, source, destination});
    }

    int Count(Event::Kind kind) const
    {
        int count = 0;
        for (const Event& event : events)
            count += event.kind == kind ? 1 : 0;
        return count;
    }

    std::vector<Event> events;

private:
    RenderTargetSetup m_Bound;
};

class CustomRenderTextureTest : public shadertest::ShaderTest
{
protected:
    static constexpr ClassID kRenderTextureClassID = 84;
    static constexpr ClassID kCustomRenderTextureClassID = 86;

    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterRenderTextureFactory());
        ASSERT_TRUE(CustomRenderTexture::RegisterFactory());
        ShaderTest::RegisterTestClasses();
    }

    void SetUp() override
    {
        m_SavedCaps = *GetGraphicsCaps();
        GraphicsCaps& caps = *GetGraphicsCaps();
        caps.renderTextureSizeLimit = 16384;
        for (bool& supported : caps.renderFormatTable)
            supported = true;
        caps.nonPowerOfTwoRenderTextures = 2;
        caps.hasRenderToCubemap = caps.has3DTextures = caps.has3DRenderTextures = true;
        caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
        caps.copyTextureSupport = 0xFF;
        m_Device = std::make_unique<CustomRenderTextureRecordingDevice>();
        SetGfxDevice(m_Device.get());
        ShaderTest::SetUp();
        CreateRenderSurfaceOwnerMap();
        CreateGlobalShaderPassContext(false);
        ClearLogMessageOnceCache();
        CustomRenderTextureManager::StaticInitialize();
        Manager().SetFrameClock(CustomRenderTextureManager::FrameClock{&FrameOf, &DeltaOf, this});
    }

    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        for (const TypeInfo* type : {TypeOf<CustomRenderTexture>(), TypeOf<RenderTexture>()})
        {
            dynamic_array<Object*> left(kMemTempAlloc);
            Object::FindObjectsOfType(type, left, true);
            for (Object* object : left)
                DeleteObject(object);
        }
        CustomRenderTextureManager::StaticDestroy();
        DestroyGlobalShaderPassContext();
        DestroyRenderSurfaceOwnerMap();
        ShaderTest::TearDown();
        AttachCoreClassFactory(kRenderTextureClassID, nullptr, 0);
        AttachCoreClassFactory(kCustomRenderTextureClassID, nullptr, 0);
        SetGfxDevice(nullptr);
        m_Device.reset();
        *GetGraphicsCaps() = m_SavedCaps;
    }

    static CustomRenderTextureManager& Manager() { return *GetCustomRenderTextureManager(); }

    // A new texture of the given shape, woken as a loaded one is (and so registered).
    CustomRenderTexture* MakeTexture(int width = 64, int height = 64, int dimension = kTexDim2D, int depth = 1)
    {
        auto* texture = static_cast<CustomRenderTexture*>(
            ProduceObject(TypeOf<CustomRenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (texture == nullptr)
            return nullptr;
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetDimension(dimension);
        texture->SetVolumeDepth(depth);
        texture->AwakeFromLoad(0);
        return texture;
    }

    // An update material whose shader has passCount passes (and a "_MainTex" texture property).
    Material* MakeMaterial(int passCount = 1)
    {
        std::vector<SerializedPass> passes;
        for (int i = 0; i < passCount; ++i)
            passes.push_back(shadertest::GrabPassNamed(""));
        Shader* shader = MakeShader("Test/CustomRenderTextureUpdate",
                                    {shadertest::Property("_MainTex", kSerializedPropTexture)},
                                    {shadertest::SubShaderOf(0, passes)});
        return Material::CreateMaterial(shader, 0);
    }

    // One frame of the given delta time.
    void Frame(float deltaTime = 0.02f)
    {
        ++m_Frame;
        m_DeltaTime = deltaTime;
        Manager().Update(false);
    }

    // The zone draws since the last call, each as its vertex count.
    std::vector<int> TakeDraws()
    {
        std::vector<int> draws;
        for (const auto& event : m_Device->events)
        {
            if (event.kind == CustomRenderTextureRecordingDevice::Event::kDraw)
                draws.push_back(event.vertexCount);
        }
        m_Device->events.clear();
        return draws;
    }

    static std::int32_t FrameOf(void* self) { return static_cast<CustomRenderTextureTest*>(self)->m_Frame; }
    static float DeltaOf(void* self) { return static_cast<CustomRenderTextureTest*>(self)->m_DeltaTime; }

    std::unique_ptr<CustomRenderTextureRecordingDevice> m_Device;
    GraphicsCaps m_SavedCaps;
    std::int32_t m_Frame = 0;
    float m_DeltaTime = 0.0f;
};
