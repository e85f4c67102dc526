// Render textures drawn for real: the OpenGL device on llvmpipe (SDL2's offscreen driver) creates
// their surfaces; device clears, partial viewports, mip levels, cube faces, array slices, sRGB
// targets in linear colour space and a grab from the back buffer are read back as pixels.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceTargetsFixture.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ActiveColorSpace.h"

namespace
{
int LinearColorSpace()
{
    return 1;
}

class RenderTexturePixelsTest : public GLDeviceTargetsTest
{
protected:
    void SetUp() override
    {
        GLDeviceTargetsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_SavedAllCaps = *GetGraphicsCaps();
        SetGfxDevice(m_Device);
        // llvmpipe renders into all of these; the capability pass leaves the render-texture
        // switches to the device code that reads them.
        GraphicsCaps& caps = *GetGraphicsCaps();
        caps.hasRenderToCubemap = caps.hasRenderTextureMipMaps = caps.hasSampleableDepthBuffer = true;
        caps.has2DArrayTextures = true;
        for (bool& supported : caps.renderFormatTable)
            supported = true;
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(RegisterRenderTextureFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        m_OwnsOwnerMap = GetRenderSurfaceOwnerMap() == nullptr;
        if (m_OwnsOwnerMap)
            CreateRenderSurfaceOwnerMap();
        CreateRenderBufferManager();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::SetActive(nullptr);
            DestroyRenderBufferManager();
            for (Object* object : m_Made)
                DeleteObject(object);
            m_Made.clear();
            if (m_OwnsOwnerMap)
                DestroyRenderSurfaceOwnerMap();
            DestroyEventManager();
            ObjectModuleCleanup();
            AttachCoreClassFactory(84, nullptr, 0);
            SetActiveColorSpaceQuery(nullptr);
            SetGfxDevice(nullptr);
            const GraphicsCapsGLES gles = GetGraphicsCaps()->gles;
            *GetGraphicsCaps() = m_SavedAllCaps;
            GetGraphicsCaps()->gles = gles;
        }
        GLDeviceTargetsTest::TearDown();
    }

    RenderTexture* Make(int width, int height, int dimension = 2, int volumeDepth = 1, bool mips = false)
    {
        auto* texture = static_cast<RenderTexture*>(
            ProduceObject(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (texture == nullptr)
            return nullptr;
        texture->Reset();
        texture->AwakeFromLoad(0);
        m_Made.push_back(texture);
        RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.dimension = dimension;
        desc.volumeDepth = volumeDepth;
        desc.flags = kRTFlagVerticalFlip | (mips ? kRTFlagMipMap : 0u);
        texture->SetRenderTextureDesc(desc);
        EXPECT_TRUE(texture->Create());
        return texture;
    }

    void Clear(float r, float g, float b)
    {
        GraphicsHelper::Clear(kGfxClearAll, ColorRGBAf(r, g, b, 1.0f), 0, m_Context, 1.0f);
    }
    // The RGBA bytes at (x, y) of the colour surface's level, face or slice.
    std::vector<std::uint8_t> Pixel(RenderTexture* texture, int x, int y, int mip = 0, int face = -1, int slice = 0)
    {
        RenderTargetSetup setup;
        setup.color[0] = texture->GetColorSurfaceHandle().object;
        setup.colorCount = 1;
        setup.depth = texture->GetDepthSurfaceHandle().object;
        setup.mipLevel = mip;
        setup.cubemapFace = face;
        setup.depthSlice = slice;
        m_Device->SetRenderTargets(setup);
        return ReadColor(x, y, 1, 1);
    }

    std::vector<Object*> m_Made;
    ShaderPassContext m_Context{kMemDefault};
    GraphicsCaps m_SavedAllCaps;
    bool m_OwnsOwnerMap = false;
};

using Bytes = std::vector<std::uint8_t>;

TEST_F(RenderTexturePixelsTest, ADeviceClearFillsTheTextureAndAPartialViewportKeepsItFromSpilling)
{
    RenderTexture* texture = Make(16, 8);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(m_Device->GetViewport(), (RectInt{0, 0, 16, 8}));
    Clear(1, 0, 0);
    EXPECT_EQ(Pixel(texture, 0, 0), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(texture, 15, 7), (Bytes{255, 0, 0, 255}));

    // A viewport covering part of the target asks for a quad, which needs the clear shader's pass;
    // without it nothing is drawn, and the device clear does not run past the viewport either.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    m_Device->SetViewport(RectInt{0, 0, 8, 8});
    EXPECT_TRUE(GraphicsHelper::NeedsQuadClear());
    Clear(0, 1, 0);
    EXPECT_EQ(Pixel(texture, 12, 4), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(texture, 2, 4), (Bytes{255, 0, 0, 255}));
}

TEST_F(RenderTexturePixelsTest, MipLevelsCubeFacesAndSlicesAreTargetsOfTheirOwn)
{
    RenderTexture* mipped = Make(16, 16, 2, 1, true);
    ASSERT_TRUE(RenderTexture::SetActive(mipped));
    Clear(0, 0, 1);
    ASSERT_TRUE(RenderTexture::SetActive(mipped, 2));
    EXPECT_EQ(m_Device->GetViewport(), (RectInt{0, 0, 4, 4}));
    Clear(0, 1, 0);
    EXPECT_EQ(Pixel(mipped, 3, 3, 2), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(mipped, 8, 8, 0), (Bytes{0, 0, 255, 255}));

    RenderTexture* cube = Make(8, 8, 4);
    for (int face = 0; face < 6; ++face)
    {
        ASSERT_TRUE(RenderTexture::SetActive(cube, 0, face));
        Clear(face == 3 ? 1.0f : 0.0f, 0, 0);
    }
    EXPECT_EQ(Pixel(cube, 4, 4, 0, 3), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(cube, 4, 4, 0, 2), (Bytes{0, 0, 0, 255}));

    RenderTexture* array = Make(8, 8, 5, 3);
    for (int slice = 0; slice < 3; ++slice)
    {
        ASSERT_TRUE(RenderTexture::SetActive(array, 0, -1, slice));
        Clear(0, slice == 1 ? 1.0f : 0.0f, 0);
    }
    EXPECT_EQ(Pixel(array, 1, 1, 0, -1, 1), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(array, 1, 1, 0, -1, 2), (Bytes{0, 0, 0, 255}));
}

TEST_F(RenderTexturePixelsTest, GenerateMipsFillsEveryLevelFromLevelZeroAtOnce)
{
    // Mips without automatic generation: the levels below stay as they were until GenerateMips.
    RenderTexture* texture = Make(8, 8, 2, 1, true);
    texture->Release();
    texture->SetAutoGenerateMips(false);
    ASSERT_TRUE(texture->Create());
    for (int mip = 0; mip < 4; ++mip)
    {
        ASSERT_TRUE(RenderTexture::SetActive(texture, mip));
        Clear(0, 0, 1);
    }
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    Clear(1, 0, 0);
    EXPECT_EQ(Pixel(texture, 1, 1, 2), (Bytes{0, 0, 255, 255})) << "nothing generated yet";
    texture->GenerateMips();
    for (int mip = 1; mip < 4; ++mip)
        EXPECT_EQ(Pixel(texture, 0, 0, mip), (Bytes{255, 0, 0, 255})) << "level " << mip;
}

TEST_F(RenderTexturePixelsTest, AnSRGBTargetInLinearSpaceStoresEncodedValues)
{
    SetActiveColorSpaceQuery(&LinearColorSpace);
    RenderTexture* texture = Make(4, 4);
    texture->Release();
    texture->SetSRGBReadWrite(true);
    ASSERT_TRUE(texture->GetSRGBReadWrite());
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    m_Device->SetSRGBWrite(true);
    Clear(0.5f, 0.5f, 0.5f);
    m_Device->SetSRGBWrite(false);
    // 0.5 encoded: 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354, stored as 188.
    EXPECT_EQ(Pixel(texture, 1, 1)[0], 188);
    EXPECT_EQ(texture->GetColorSpace(), 1);
}

TEST_F(RenderTexturePixelsTest, GrabPixelsCopiesTheBackBufferRegionIntoTheTexture)
{
    ASSERT_TRUE(RenderTexture::SetActive(nullptr));
    Clear(0, 0, 1);
    RenderTexture* texture = Make(8, 8);
    texture->GrabPixels(-2, 0, 100, 100);
    EXPECT_EQ(Pixel(texture, 7, 7), (Bytes{0, 0, 255, 255}));
}

TEST_F(RenderTexturePixelsTest, PooledTemporariesKeepTheirContentsWhenHandedBack)
{
    RenderTextureDesc desc;
    desc.width = desc.height = 8;
    RenderTexture* first = GetTempRenderTexture(desc);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(RenderTexture::SetActive(first));
    Clear(0, 1, 1);
    ReleaseTempRenderTexture(first);
    RenderTexture* again = GetTempRenderTexture(desc);
    EXPECT_EQ(again, first);
    EXPECT_EQ(Pixel(again, 3, 3), (Bytes{0, 255, 255, 255}));
    ReleaseTempRenderTexture(again);
}
} // namespace
