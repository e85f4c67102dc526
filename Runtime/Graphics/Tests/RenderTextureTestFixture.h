#pragma once
// Test helper for render textures over a recording null device: the object model with the
// RenderTexture body, the render-surface owner map, the temporary pool, capabilities that allow
// everything the tests do not switch off, and a device that records created surfaces, resolves,
// clears, viewports and the projection inversion. Textures are made through the type registry and
// destroyed at tear-down.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Logging/Tests/LogCapture.h"

class RecordingTargetsDevice : public NullGfxDevice
{
public:
    struct Created
    {
        bool color;
        TextureID textureID;
        int width;
        int height;
        int samples;
        int format;
        std::uint32_t flags;
    };
    struct Resolve
    {
        RenderSurface* source;
        RenderSurface* destination;
    };

    RenderSurface* CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth,
                                            int dimension, int format, std::uint32_t flags) override
    {
        created.push_back({true, textureID, width, height, samples, format, flags});
        if (failColor)
            return nullptr;
        return NullGfxDevice::CreateRenderColorSurface(textureID, width, height, samples, depth, dimension, format,
                                                       flags);
    }
    RenderSurface* CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples, int depth,
                                            int dimension, int format, std::uint32_t flags) override
    {
        created.push_back({false, textureID, width, height, samples, format, flags});
        return NullGfxDevice::CreateRenderDepthSurface(textureID, width, height, samples, depth, dimension, format,
                                                       flags);
    }
    void DestroyRenderSurface(RenderSurfaceHandle& handle) override
    {
        ++destroyed;
        NullGfxDevice::DestroyRenderSurface(handle);
    }
    void ResolveColorSurface(RenderSurface* source, RenderSurface* destination) override
    {
        resolves.push_back({source, destination});
    }
    bool IsRenderTargetSizeSupported(int width, int height) const override
    {
        return width <= sizeLimit && height <= sizeLimit;
    }
    void SetViewport(const RectInt& rect) override { viewport = rect; }
    RectInt GetViewport() const override { return viewport; }
    void SetInvertProjectionMatrix(bool invert) override { inverted = invert; }
    void Clear(std::uint32_t flags, const ColorRGBAf&, float, int) override { clears.push_back(flags); }
    void DiscardContents(RenderSurfaceHandle& surface) override { discarded.push_back(surface.object); }
    // Device copies, each as "element" or "region" and its source and destination texture ids.
    void CopyTextureElement(TextureID source, int, int, int, TextureID destination, int, int, int) override
    {
        copies.push_back({"element", source, destination});
    }
    void CopyTextureRegion(TextureID source, int, int, int, int, int, int, TextureID destination, int, int, int,
                           int) override
    {
        copies.push_back({"region", source, destination});
    }
    struct Copy
    {
        std::string kind;
        TextureID source;
        TextureID destination;
    };
    std::vector<Copy> copies;

    std::vector<Created> created;
    std::vector<Resolve> resolves;
    std::vector<std::uint32_t> clears;
    std::vector<RenderSurface*> discarded;
    int destroyed = 0;
    int sizeLimit = 16384;
    bool failColor = false;
    bool inverted = false;
    RectInt viewport;
};

class RenderTextureTest : public testing::Test
{
protected:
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
        caps.hasRenderTextureMipMaps = true;
        caps.hasDepthTextures = caps.hasShadowMaps = caps.hasSampleableDepthBuffer = true;
        caps.hasMultiSample = true;
        caps.glStyleClipSpace = true;
        caps.uvOriginAtBottom = true;
        m_Device = std::make_unique<RecordingTargetsDevice>();
        SetGfxDevice(m_Device.get());
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(RegisterRenderTextureFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        CreateRenderSurfaceOwnerMap();
        CreateRenderBufferManager();
        ClearLogMessageOnceCache();
    }

    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        DestroyRenderBufferManager();
        for (Object* object : m_Made)
            DeleteObject(object);
        m_Made.clear();
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        EXPECT_EQ(RenderTexture::GetFirstInList(), nullptr);
        EXPECT_EQ(RenderTexture::GetCreatedBytes(), 0u);
        SetRenderTextureCameraHooks(RenderTextureCameraHooks());
        DestroyRenderSurfaceOwnerMap();
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(84, nullptr, 0);
        SetGfxDevice(nullptr);
        m_Device.reset();
        *GetGraphicsCaps() = m_SavedCaps;
    }

    // A new texture, woken as a loaded one is; destroyed at tear-down.
    RenderTexture* Make()
    {
        auto* texture = static_cast<RenderTexture*>(
            ProduceObject(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (texture != nullptr)
        {
            texture->Reset();
            texture->AwakeFromLoad(0);
            m_Made.push_back(texture);
        }
        return texture;
    }

    static std::vector<std::string> Messages(const LogCapture& log)
    {
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.Entries())
            messages.push_back(entry.message);
        return messages;
    }

    GraphicsCaps& Caps() { return *GetGraphicsCaps(); }

    std::unique_ptr<RecordingTargetsDevice> m_Device;
    std::vector<Object*> m_Made;
    GraphicsCaps m_SavedCaps;
};
