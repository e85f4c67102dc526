// Render-texture creation under capability overrides (the checks in order, their messages and
// fallbacks), release, the active targets with resolves, mip limits and viewports, and the
// temporary pool with its matching, collection and stereo pairs.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Graphics/Tests/RenderTextureTestFixture.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

namespace
{
RenderTextureDesc Desc(int width, int height, int colorFormat = 0, int depthFormat = 2, int dimension = 2)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    desc.dimension = dimension;
    return desc;
}

TEST_F(RenderTextureTest, CreationFailuresReportInOrderAndLeaveNoSurface)
{
    struct Case
    {
        RenderTextureDesc desc;
        void (*caps)(GraphicsCaps&);
        const char* message;
    };
    const Case cases[] = {
        {Desc(0, 16), [](GraphicsCaps&) {}, "RenderTexture.Create failed: width & height must be larger than 0"},
        // A bad cube fails before any capability is asked.
        {Desc(256, 128, 0, 2, 4), [](GraphicsCaps& c) { c.hasRenderToCubemap = false; },
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {Desc(1000, 1000), [](GraphicsCaps&) {}, "RenderTexture.Create failed: requested size is too large."},
        {Desc(16, 16, 5), [](GraphicsCaps& c) { c.renderFormatTable[5] = false; },
         "RenderTexture.Create failed: format unsupported - 5."},
        {Desc(30, 16), [](GraphicsCaps& c) { c.nonPowerOfTwoRenderTextures = 0; },
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {Desc(16, 16, 0, 2, 4), [](GraphicsCaps& c) { c.hasRenderToCubemap = false; },
         "RenderTexture.Create failed: cubemap not supported."},
        {Desc(16, 16, 1, 2, 4), [](GraphicsCaps&) {}, "RenderTexture.Create failed: cubemap not supported."},
        {Desc(16, 16, 0, 2, 3), [](GraphicsCaps& c) { c.has3DRenderTextures = false; },
         "RenderTexture.Create failed: volume texture not supported."},
        {Desc(16, 16, 0, 2, 5), [](GraphicsCaps& c) { c.has2DArrayTextures = false; },
         "RenderTexture.Create failed: 2DArray textures are not supported."},
        {Desc(16, 16, 0, 2, 6), [](GraphicsCaps& c) { c.hasCubeArrayTextures = false; },
         "RenderTexture.Create failed: CubeArray textures are not supported."},
    };
    m_Device->sizeLimit = 512;
    for (const Case& c : cases)
    {
        const GraphicsCaps saved = Caps();
        c.caps(Caps());
        RenderTexture* texture = Make();
        texture->SetRenderTextureDesc(c.desc);
        LogCapture log;
        EXPECT_FALSE(texture->Create()) << c.message;
        ASSERT_FALSE(Messages(log).empty()) << c.message;
        EXPECT_EQ(Messages(log).back(), c.message);
        EXPECT_EQ(log.Entries().back().instanceID, texture->GetInstanceID());
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_EQ(RenderTexture::GetCreatedBytes(), 0u);
        Caps() = saved;
    }
    EXPECT_TRUE(m_Device->created.empty());
}

TEST_F(RenderTextureTest, RefusedSizesHalveToTheFloorAndTheReductionStays)
{
    m_Device->sizeLimit = 512;
    RenderTexture* texture = Make();
    texture->SetRenderTextureDesc(Desc(4096, 4096));
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(texture->GetDescriptor().width, 512);
    EXPECT_EQ(texture->GetDescriptor().height, 512);
    texture->Release();

    // A device that refuses even 4 x 4 ends the halving with the size error.
    m_Device->sizeLimit = 2;
    Caps().renderTextureSizeLimit = 8;
    RenderTexture* tiny = Make();
    tiny->SetRenderTextureDesc(Desc(64, 16));
    LogCapture log;
    EXPECT_FALSE(tiny->Create());
    EXPECT_EQ(Messages(log).back(), "RenderTexture.Create failed: requested size is too large.");
    EXPECT_EQ(tiny->GetDescriptor().width, 4);
    EXPECT_EQ(tiny->GetDescriptor().height, 4);
    Caps().renderTextureSizeLimit = 2;
    EXPECT_FALSE(tiny->Create());
    EXPECT_EQ(Messages(log).back(), "RenderTexture.Create failed: maxRenderTextureSize(2) is too small");
}

TEST_F(RenderTextureTest, DepthOnlyTexturesGetASixteenBitDepthBufferAndAColourSurfaceWithoutStorage)
{
    RenderTexture* texture = Make();
    texture->SetRenderTextureDesc(Desc(64, 64, 1, 0));
    LogCapture log;
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(Messages(log), std::vector<std::string>{"RenderTexture.Create: Depth|ShadowMap RenderTexture requested "
                                                      "without a depth buffer. Changing to a 16 bit depth buffer."});
    EXPECT_EQ(texture->GetDescriptor().depthFormat, 1);
    ASSERT_EQ(m_Device->created.size(), 2u);
    EXPECT_EQ(m_Device->created[0].textureID, 0u);
    EXPECT_NE(m_Device->created[0].flags & 0x40, 0u);
    EXPECT_EQ(m_Device->created[1].textureID, texture->GetTextureID());
    EXPECT_EQ(m_Device->created[1].format, 1);
    EXPECT_FALSE(texture->GetDepthHasTexture());
}

TEST_F(RenderTextureTest, SampleCountsComeFromBothMasksAndResolveSurfacesFollow)
{
    Caps().renderTextureSampleCounts[0] = (1u << 1) | (1u << 3); // 2 and 4 samples
    Caps().depthSampleCounts[2] = (1u << 1) | (1u << 3) | (1u << 7);
    RenderTexture* texture = Make();
    RenderTextureDesc desc = Desc(32, 32);
    desc.antiAliasing = 8;
    texture->SetRenderTextureDesc(desc);
    ASSERT_TRUE(texture->Create());
    ASSERT_EQ(m_Device->created.size(), 3u);
    EXPECT_EQ(m_Device->created[0].samples, 4);
    EXPECT_EQ(m_Device->created[0].textureID, 0u);
    EXPECT_EQ(m_Device->created[1].samples, 1);
    EXPECT_EQ(m_Device->created[1].textureID, texture->GetTextureID());
    EXPECT_EQ(m_Device->created[2].samples, 4);
    EXPECT_TRUE(texture->GetResolveSurfaceHandle().IsValid());
    // Memory counts the samples the surfaces have, not the 8 asked for.
    EXPECT_EQ(texture->GetAccountedBytes(), 4u * (32 * 32 * 8));
    EXPECT_EQ(RenderTexture::GetCreatedBytes(), texture->GetAccountedBytes());

    m_Device->created.clear();
    Caps().renderTextureSampleCounts[0] = 0;
    RenderTexture* single = Make();
    single->SetRenderTextureDesc(desc);
    ASSERT_TRUE(single->Create());
    ASSERT_EQ(m_Device->created.size(), 2u);
    EXPECT_EQ(m_Device->created[0].samples, 1);
    EXPECT_FALSE(single->GetResolveSurfaceHandle().IsValid());
    EXPECT_TRUE(single->GetDepthHasTexture());
}

TEST_F(RenderTextureTest, RandomWriteDropsMemorylessColourWithAWarning)
{
    Caps().memorylessTargetsAvailable = true;
    RenderTexture* texture = Make();
    RenderTextureDesc desc = Desc(16, 16);
    desc.flags |= kRTFlagRandomWrite;
    desc.memorylessMode = kRTMemorylessColor;
    texture->SetRenderTextureDesc(desc);
    LogCapture log;
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(Messages(log), std::vector<std::string>{"RenderTexture.Create: enableRandomWrite and "
                                                      "RenderTextureMemoryless.Color are not compatible, excluding "
                                                      "RenderTextureMemoryles.Color."});
    EXPECT_EQ(m_Device->created[0].flags & kRenderSurfaceMemoryless, 0u);
    EXPECT_NE(m_Device->created[0].flags & kRenderSurfaceRandomWrite, 0u);
}

TEST_F(RenderTextureTest, AFailedSurfaceLeavesNoSurfaceAndNoOwnerEntry)
{
    m_Device->failColor = true;
    RenderTexture* texture = Make();
    LogCapture log;
    EXPECT_FALSE(texture->Create());
    EXPECT_EQ(Messages(log).back(), "RenderTexture.Create failed");
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(GetRenderSurfaceOwnerMap()->GetElementCount() - GetRenderSurfaceOwnerMap()->GetDeletedCount(), 0u);
    EXPECT_EQ(m_Device->destroyed, 1);
    EXPECT_EQ(RenderTexture::GetCreatedBytes(), 0u);

    // Binding a texture that cannot be created binds nothing: off-screen drawing must not reach
    // the screen.
    m_Device->failColor = false;
    RenderTexture* bound = Make();
    ASSERT_TRUE(RenderTexture::SetActive(bound));
    m_Device->failColor = true;
    EXPECT_FALSE(RenderTexture::SetActive(texture));
    EXPECT_EQ(RenderTexture::GetActive(0), bound);
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureReportsAndLeavesTheBackBufferActive)
{
    RenderTexture* texture = Make();
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(RenderTexture::GetActive(0), texture);
    EXPECT_TRUE(texture->Create());
    LogCapture log;
    texture->Release();
    EXPECT_EQ(Messages(log),
              std::vector<std::string>{"Releasing render texture that is set to be RenderTexture.active!"});
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_Device->GetBackBufferColorSurface());
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(texture->GetDescriptor().width, 256);
    EXPECT_TRUE(texture->Create());
}

TEST_F(RenderTextureTest, ReleasingAllAfterAContextChangeReportsTheActiveTexture)
{
    RenderTexture* active = Make();
    RenderTexture* other = Make();
    ASSERT_TRUE(other->Create());
    ASSERT_TRUE(RenderTexture::SetActive(active));
    // The hook the render textures install at start-up.
    GfxContextChangeHooks& hooks = GetGfxContextChangeHooks();
    const GfxContextChangeHooks saved = hooks;
    hooks.releaseRenderTextures = &RenderTexture::ReleaseAll;
    LogCapture log;
    m_Device->ReloadShadersAfterContextChange(1);
    hooks = saved;
    EXPECT_EQ(Messages(log),
              std::vector<std::string>{"Releasing render texture that is set to be RenderTexture.active!"});
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_FALSE(active->IsCreated());
    EXPECT_FALSE(other->IsCreated());
    // Each is made again on its next use.
    ASSERT_TRUE(RenderTexture::SetActive(other));
    EXPECT_TRUE(other->IsCreated());
}

TEST_F(RenderTextureTest, SwitchingAwayResolvesAMultisampledTextureOnce)
{
    Caps().renderTextureSampleCounts[0] = 1u << 3;
    Caps().depthSampleCounts[2] = 1u << 3;
    RenderTexture* msaa = Make();
    RenderTextureDesc desc = Desc(32, 32);
    desc.antiAliasing = 4;
    msaa->SetRenderTextureDesc(desc);
    RenderTexture* noResolve = Make();
    desc.flags |= kRTFlagNoResolveSurface;
    noResolve->SetRenderTextureDesc(desc);
    RenderTexture* plain = Make();

    ASSERT_TRUE(RenderTexture::SetActive(msaa));
    ASSERT_TRUE(RenderTexture::SetActive(msaa));
    EXPECT_TRUE(m_Device->resolves.empty());
    ASSERT_TRUE(RenderTexture::SetActive(msaa, 0, -1, 0, RenderTexture::kResolveRetainedTargets));
    EXPECT_EQ(m_Device->resolves.size(), 1u);
    ASSERT_TRUE(RenderTexture::SetActive(plain));
    ASSERT_EQ(m_Device->resolves.size(), 2u);
    EXPECT_EQ(m_Device->resolves[1].source, msaa->GetColorSurfaceHandle().object);
    EXPECT_EQ(m_Device->resolves[1].destination, msaa->GetResolveSurfaceHandle().object);
    ASSERT_TRUE(RenderTexture::SetActive(plain));
    EXPECT_EQ(m_Device->resolves.size(), 2u);

    ASSERT_TRUE(RenderTexture::SetActive(msaa));
    ASSERT_TRUE(RenderTexture::SetActive(plain, 0, -1, 0, RenderTexture::kNoResolve));
    EXPECT_EQ(m_Device->resolves.size(), 2u);

    ASSERT_TRUE(RenderTexture::SetActive(noResolve));
    EXPECT_FALSE(noResolve->GetResolveSurfaceHandle().IsValid());
    ASSERT_TRUE(RenderTexture::SetActive(plain));
    EXPECT_EQ(m_Device->resolves.size(), 2u);
}

TEST_F(RenderTextureTest, MipLevelsAreLimitedAndTheViewportFollowsThem)
{
    RenderTexture* texture = Make();
    texture->SetRenderTextureDesc(Desc(16, 16));
    texture->SetMipMap(true);
    ASSERT_TRUE(RenderTexture::SetActive(texture, 5));
    EXPECT_EQ(m_Device->GetActiveMipLevel(), 4);
    EXPECT_EQ(m_Device->viewport, (RectInt{0, 0, 1, 1}));
    ASSERT_TRUE(RenderTexture::SetActive(texture, -3));
    EXPECT_EQ(m_Device->GetActiveMipLevel(), 0);
    EXPECT_EQ(m_Device->viewport, (RectInt{0, 0, 16, 16}));
    ASSERT_TRUE(RenderTexture::SetActive(texture, 2));
    EXPECT_EQ(m_Device->viewport, (RectInt{0, 0, 4, 4}));
    // A texture without mips binds level 0 whatever is asked; a kept viewport stays.
    RenderTexture* plain = Make();
    plain->SetRenderTextureDesc(Desc(8, 8));
    ASSERT_TRUE(RenderTexture::SetActive(plain, 2, -1, 0, RenderTexture::kKeepViewport));
    EXPECT_EQ(m_Device->GetActiveMipLevel(), 0);
    EXPECT_EQ(m_Device->viewport, (RectInt{0, 0, 4, 4}));
    // Flipped textures invert the projection only where texture coordinates start at the top.
    EXPECT_FALSE(m_Device->inverted);
    Caps().uvOriginAtBottom = false;
    ASSERT_TRUE(RenderTexture::SetActive(plain));
    EXPECT_TRUE(m_Device->inverted);
    ASSERT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_FALSE(m_Device->inverted);
}

TEST_F(RenderTextureTest, TheBackBufferTakesTheRenderingCamerasRectangleOrTheScreen)
{
    RenderTextureCameraHooks hooks;
    hooks.getRenderingCamera = [](RenderingCameraRects& rects) {
        rects.pixelRect = Rectf{10.4f, 5.6f, 100.2f, 50.0f};
        return true;
    };
    SetRenderTextureCameraHooks(hooks);
    ASSERT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(m_Device->viewport, (RectInt{10, 6, 101, 50}));
}

TEST_F(RenderTextureTest, SetActiveSurfacesRefusesCountsOutsideOneToEight)
{
    RenderSurface* colors[9] = {};
    LogCapture log;
    EXPECT_FALSE(RenderTexture::SetActiveSurfaces(0, colors, nullptr, nullptr, 0, -1, 0, 0));
    EXPECT_FALSE(RenderTexture::SetActiveSurfaces(9, colors, nullptr, nullptr, 0, -1, 0, 0));
    EXPECT_EQ(Messages(log).size(), 2u);
    RenderTexture* textures[2] = {};
    EXPECT_TRUE(RenderTexture::SetActiveSurfaces(2, colors, nullptr, textures, 0, -1, 0, 0));
    EXPECT_EQ(m_Device->GetActiveRenderTargetCount(), 2);
}

TEST_F(RenderTextureTest, PendingActionsApplyToOneBindingUnlessTheSurfaceIsMemoryless)
{
    RenderTexture* texture = Make();
    ASSERT_TRUE(texture->Create());
    RenderSurface* color = texture->GetColorSurfaceHandle().object;
    color->loadAction = kSurfaceLoadActionDontCare;
    color->storeAction = kSurfaceStoreActionDiscard;
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(color->loadAction, 0);
    EXPECT_EQ(color->storeAction, 0);
    color->flags |= kRenderSurfaceMemoryless;
    color->loadAction = kSurfaceLoadActionDontCare;
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(color->loadAction, kSurfaceLoadActionDontCare);
    EXPECT_EQ(GetRenderTargetSetupFlags(0x3F), 0x1 | 0x2 | 0x8 | 0x10 | 0x20);
}

TEST_F(RenderTextureTest, GrabRectanglesStayInsideTheTexture)
{
    RenderTexture* texture = Make();
    texture->SetRenderTextureDesc(Desc(64, 32));
    struct Case
    {
        int x, y, width, height;
        bool kept;
        int ex, ey, ewidth, eheight;
    };
    const Case cases[] = {
        {0, 0, 64, 32, true, 0, 0, 64, 32},   {-10, -5, 30, 20, true, 0, 0, 20, 15},
        {50, 20, 30, 30, true, 50, 20, 14, 12}, {70, 0, 10, 10, false, 70, 0, -6, 10},
        {-40, 0, 30, 10, false, 0, 0, -10, 10},
    };
    for (const Case& c : cases)
    {
        int x = c.x, y = c.y, width = c.width, height = c.height;
        EXPECT_EQ(RenderTexture::ClampGrabRect(texture, x, y, width, height), c.kept) << c.x << "," << c.y;
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
        EXPECT_EQ(width, c.ewidth);
        EXPECT_EQ(height, c.eheight);
    }
}

TEST_F(RenderTextureTest, ClearAllClearsInPlaceOrBindsAndRestoresTheTargets)
{
    RenderTexture* a = Make();
    RenderTexture* b = Make();
    ASSERT_TRUE(RenderTexture::SetActive(a));
    RenderTexture::ClearAll(a);
    EXPECT_EQ(m_Device->clears, std::vector<std::uint32_t>{7});
    RenderTexture::ClearAll(b);
    EXPECT_EQ(m_Device->clears.size(), 2u);
    EXPECT_EQ(RenderTexture::GetActive(0), a);
    EXPECT_TRUE(b->IsCreated());
}

TEST_F(RenderTextureTest, ThePoolHandsBackMatchingTexturesAndCollectsThemAfterFifteenCollections)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* first = GetTempRenderTexture(Desc(256, 256));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsCreated());
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_EQ(first->GetHideFlags(), 61);
    ReleaseTempRenderTexture(first);
    RenderTextureDesc mipped = Desc(256, 256);
    mipped.flags |= kRTFlagMipMap;
    mipped.shadowSamplingMode = 0;
    EXPECT_EQ(GetTempRenderTexture(mipped), first);
    ReleaseTempRenderTexture(first);
    RenderTextureDesc randomWrite = Desc(256, 256);
    randomWrite.flags |= kRTFlagRandomWrite;
    RenderTexture* other = GetTempRenderTexture(randomWrite);
    EXPECT_NE(other, first);
    ReleaseTempRenderTexture(other);

    const int id = first->GetInstanceID();
    for (int i = 0; i < 15; ++i)
        pool.CollectUnused(15);
    EXPECT_TRUE(IsObjectAvailable(id));
    pool.CollectUnused(15);
    EXPECT_FALSE(IsObjectAvailable(id));
    EXPECT_EQ(pool.GetFreeCount(), 0u);

    // Releasing what the pool did not hand out, or twice, is reported and changes nothing.
    RenderTexture* own = Make();
    RenderTexture* temp = GetTempRenderTexture(Desc(8, 8));
    ReleaseTempRenderTexture(temp);
    LogCapture log;
    ReleaseTempRenderTexture(own);
    ReleaseTempRenderTexture(temp);
    EXPECT_EQ(Messages(log).size(), 2u);
    EXPECT_EQ(Messages(log)[0], "Attempting to release RenderTexture that were not gotten as a temp buffer");
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    pool.CollectUnused(0);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST_F(RenderTextureTest, RequestsSizedByTheCameraAndImpossibleOnesAreServedOrRefused)
{
    EXPECT_EQ(GetTempRenderTexture(Desc(-2, 0)), nullptr);
    RenderTextureCameraHooks hooks;
    hooks.getRenderingCamera = [](RenderingCameraRects& rects) {
        rects.pixelRectInt = RectInt{0, 0, 1280, 720};
        return true;
    };
    SetRenderTextureCameraHooks(hooks);
    RenderTexture* relative = GetTempRenderTexture(Desc(-2, 0));
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->GetDescriptor().width, 640);
    EXPECT_EQ(relative->GetDescriptor().height, 720);
    ReleaseTempRenderTexture(relative);
    EXPECT_EQ(GetTempRenderTexture(Desc(0, 0, 0, 2, 4)), nullptr);
    EXPECT_EQ(GetTempRenderTexture(Desc(24, 24, 0, 2, 4)), nullptr);
    RenderTextureDesc noSamples = Desc(8, 8);
    noSamples.antiAliasing = 0;
    EXPECT_EQ(GetTempRenderTexture(noSamples), nullptr);

    // A temporary that cannot be created is not handed out (nothing would be bound but the back
    // buffer).
    m_Device->failColor = true;
    LogCapture log;
    EXPECT_EQ(GetTempRenderTexture(Desc(8, 8)), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    // Created on first use: handed out without surfaces.
    RenderTextureDesc onUse = Desc(8, 8);
    onUse.flags |= kRTFlagCreateOnUse;
    RenderTexture* lazy = GetTempRenderTexture(onUse);
    ASSERT_NE(lazy, nullptr);
    EXPECT_FALSE(lazy->IsCreated());
    ReleaseTempRenderTexture(lazy);
}

TEST_F(RenderTextureTest, EntriesMatchByTheMaskedFlagsAndALiveTexture)
{
    RenderTexture* texture = Make();
    RenderBufferManager::FreeEntry entry{0, texture->GetInstanceID(), Desc(16, 16)};
    RenderTextureDesc request = Desc(16, 16);
    request.shadowSamplingMode = 0;
    request.flags ^= kRTFlagMipMap | kRTFlagAutoGenerateMips | kRTFlagCreateOnUse;
    EXPECT_TRUE(RenderBufferManager::EntryMatches(entry, request));
    request.flags ^= kRTFlagSRGB;
    EXPECT_FALSE(RenderBufferManager::EntryMatches(entry, request));
    entry.instanceID = 0;
    EXPECT_FALSE(RenderBufferManager::EntryMatches(entry, Desc(16, 16)));
}

TEST_F(RenderTextureTest, StereoPairsTakeOneOrTwoTemporaries)
{
    {
        StereoRenderTexture pair;
        RenderTextureDesc desc = Desc(16, 16);
        desc.vrUsage = 1;
        pair.Allocate(desc);
        ASSERT_NE(pair.GetTexture(0), nullptr);
        EXPECT_NE(pair.GetTexture(1), pair.GetTexture(0));
        LogCapture log;
        pair.Allocate(desc);
        EXPECT_EQ(Messages(log), std::vector<std::string>{"StereoRenderTexture already allocated."});
    }
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 2u);
    StereoRenderTexture single;
    single.Allocate(Desc(16, 16));
    EXPECT_EQ(single.GetTexture(1), single.GetTexture(0));
    single.Release();
    EXPECT_TRUE(single.IsEmpty());
    LogCapture log;
    single.Release();
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Can't release a temp StereoRenderTexture that is not allocated."});
}
} // namespace

namespace
{
int s_FontCacheCleanups = 0;
void CountFontCacheCleanup()
{
    ++s_FontCacheCleanups;
}

TEST_F(RenderTextureTest, ThePlayerLoopStepCollectsWithAWindowOfFifteenFrames)
{
    const PlayerLoopFunction step = GetPlayerLoopCallbacks().CollectTemporaryRenderTextures;
    ASSERT_NE(step, nullptr);
    // The font module's cleanup follows the collection, once per frame, when it is loaded.
    s_FontCacheCleanups = 0;
    step();
    EXPECT_EQ(s_FontCacheCleanups, 0);
    GetPlayerLoopCallbacks().FontCacheCleanupHook = &CountFontCacheCleanup;
    step();
    step();
    EXPECT_EQ(s_FontCacheCleanups, 2);
    GetPlayerLoopCallbacks().FontCacheCleanupHook = nullptr;
    RenderTextureDesc desc;
    desc.width = desc.height = 16;
    RenderTexture* texture = GetTempRenderTexture(desc);
    ASSERT_NE(texture, nullptr);
    const int id = texture->GetInstanceID();
    ReleaseTempRenderTexture(texture);
    for (int frame = 0; frame < 15; ++frame)
        step();
    EXPECT_TRUE(IsObjectAvailable(id));
    GetRenderBufferManager().RestampFreeEntries();
    for (int frame = 0; frame < 15; ++frame)
        step();
    EXPECT_TRUE(IsObjectAvailable(id));
    step();
    EXPECT_FALSE(IsObjectAvailable(id));
    DestroyRenderBufferManager();
    EXPECT_EQ(GetPlayerLoopCallbacks().CollectTemporaryRenderTextures, nullptr);
}
} // namespace
