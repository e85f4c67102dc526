// The custom render texture manager over a recording device, with a clock the tests step: the
// update period against the frame time, queued and every-frame updates and initialisations, cube
// faces and volume slices (with zone values that are not numbers or out of range), dependency
// order with cycles, double buffering and the refresh of links when materials change.

#include <cmath>
#include <limits>

#include "Runtime/Graphics/Tests/CustomRenderTextureTestFixture.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"

namespace
{
using Event = CustomRenderTextureRecordingDevice::Event;

class CustomRenderTextureManagerTest : public CustomRenderTextureTest
{
protected:
    CustomRenderTexture* MakeUpdatedTexture(int mode, int width = 64, int dimension = kTexDim2D, int depth = 1)
    {
        CustomRenderTexture* texture = MakeTexture(width, width, dimension, depth);
        texture->SetMaterial(MakeMaterial()->GetInstanceID());
        texture->SetUpdateMode(mode);
        return texture;
    }

    // The faces or slices the zone draws since the last call went to.
    std::vector<int> TakeDrawnLayers(bool faces)
    {
        std::vector<int> layers;
        for (const Event& event : m_Device->events)
        {
            if (event.kind == Event::kDraw)
                layers.push_back(faces ? event.face : event.slice);
        }
        m_Device->events.clear();
        return layers;
    }

    static RenderSurface* SurfaceOf(const RenderTexture* texture) { return texture->GetColorSurfaceHandle().object; }
};

TEST_F(CustomRenderTextureManagerTest, TheStepRunsTheManagerOncePerFrameWhileRendering)
{
    const PlayerLoopFunction step = GetPlayerLoopCallbacks().UpdateCustomRenderTextures;
    ASSERT_NE(step, nullptr);
    MakeUpdatedTexture(kCustomRenderTextureEveryFrame);
    ++m_Frame;
    const bool rendering = IsPlayerRenderingEnabled();
    SetPlayerRenderingEnabled(false);
    step();
    EXPECT_TRUE(TakeDraws().empty()) << "no update while rendering is off";
    SetPlayerRenderingEnabled(true);
    step();
    step();
    EXPECT_EQ(TakeDraws(), std::vector<int>{6}) << "the second call of a frame returns at once";
    Manager().Update(true);
    EXPECT_EQ(TakeDraws(), std::vector<int>{6}) << "forced";
    SetPlayerRenderingEnabled(rendering);
}

TEST_F(CustomRenderTextureManagerTest, AnUpdatePeriodSkipsFramesUntilTheElapsedTimeReachesIt)
{
    CustomRenderTexture* texture = MakeUpdatedTexture(kCustomRenderTextureEveryFrame);
    texture->SetUpdatePeriod(0.5f);
    std::vector<int> updatedFrames;
    for (int frame = 1; frame <= 7; ++frame)
    {
        Frame(0.2f);
        if (!TakeDraws().empty())
            updatedFrames.push_back(frame);
    }
    EXPECT_EQ(updatedFrames, (std::vector<int>{3, 6})) << "elapsed 0.6 at frames 3 and 6, restarting from 0";
    EXPECT_NEAR(texture->GetElapsedTime(), 0.2f, 1e-6f);
}

TEST_F(CustomRenderTextureManagerTest, QueuedUpdatesDrawInTheNextFrameOnly)
{
    CustomRenderTexture* texture = MakeUpdatedTexture(kCustomRenderTextureOnRequest);
    Frame();
    EXPECT_EQ(TakeDraws().size(), 1u) << "the update the default mode Once queued at the awake stays";
    Frame();
    EXPECT_TRUE(TakeDraws().empty()) << "OnRequest draws nothing unasked";
    Manager().QueueUpdate(*texture, 3);
    Manager().QueueUpdate(*texture, 0);
    Manager().QueueUpdate(*texture, -5);
    Frame();
    EXPECT_EQ(TakeDraws(), (std::vector<int>{6, 6, 6}));
    Frame();
    EXPECT_TRUE(TakeDraws().empty());

    LogCapture log;
    Manager().QueueUpdate(*texture, std::numeric_limits<int>::max());
    EXPECT_EQ(Manager().GetPendingUpdates().size(),
              static_cast<size_t>(CustomRenderTextureManager::kMaxQueuedUpdatesPerCall));
    EXPECT_TRUE(shadertest::Heard(log, "limited to 1024 updates"));

    CustomRenderTexture* everyFrame = MakeUpdatedTexture(kCustomRenderTextureEveryFrame);
    Frame();
    TakeDraws();
    Manager().QueueUpdate(*everyFrame, 2);
    Frame();
    EXPECT_EQ(TakeDraws().size(), 1u) << "Update on an EveryFrame texture adds nothing";
}

TEST_F(CustomRenderTextureManagerTest, InitialisationClearsToTheColourOncePerRequest)
{
    CustomRenderTexture* texture = MakeTexture();
    Frame();
    m_Device->events.clear();
    Manager().QueueInitialization(*texture);
    Manager().QueueInitialization(*texture);
    Frame();
    EXPECT_EQ(m_Device->Count(Event::kClear), 1);
    m_Device->events.clear();

    texture->SetInitializationMode(kCustomRenderTextureEveryFrame);
    Manager().QueueInitialization(*texture);
    EXPECT_TRUE(Manager().GetPendingInitializations().empty());
    Frame();
    Frame();
    EXPECT_EQ(m_Device->Count(Event::kClear), 2) << "every frame, and Initialize adds nothing";
}

TEST_F(CustomRenderTextureManagerTest, ACubeTextureDrawsOnlyTheFacesOfItsMask)
{
    CustomRenderTexture* texture = MakeUpdatedTexture(kCustomRenderTextureOnce, 32, kTexDimCube);
    texture->SetCubemapFaceMask(5);
    texture->SetInitializationMode(kCustomRenderTextureOnce);
    Frame();
    std::vector<int> clearedFaces;
    for (const Event& event : m_Device->events)
    {
        if (event.kind == Event::kClear)
            clearedFaces.push_back(event.face);
    }
    EXPECT_EQ(clearedFaces, (std::vector<int>{0, 2}));
    EXPECT_EQ(TakeDrawnLayers(true), (std::vector<int>{0, 2}));
}

struct SliceCase
{
    const char* name;
    std::vector<UpdateZoneInfo> zones;
    int space;
    int first;
    int end;
};

TEST_F(CustomRenderTextureManagerTest, AVolumeTextureUpdatesTheSlicesItsZonesCover)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1e30f;
    auto zone = [](float z, float sizeZ) {
        UpdateZoneInfo info;
        info.updateZoneCenter.z = z;
        info.updateZoneSize.z = sizeZ;
        return info;
    };
    const SliceCase cases[] = {
        {"no zones", {}, kCustomRenderTextureNormalizedSpace, 0, 16},
        {"centre 0.5, size 0.25", {zone(0.5f, 0.25f)}, kCustomRenderTextureNormalizedSpace, 6, 10},
        {"two zones", {zone(0.1f, 0.1f), zone(0.9f, 0.1f)}, kCustomRenderTextureNormalizedSpace, 0, 14},
        {"pixel space", {zone(3.0f, 2.0f)}, kCustomRenderTexturePixelSpace, 2, 4},
        {"not a number", {zone(nan, nan)}, kCustomRenderTextureNormalizedSpace, 0, 0},
        {"huge", {zone(huge, huge)}, kCustomRenderTextureNormalizedSpace, 16, 16},
        {"huge extent", {zone(0.0f, huge)}, kCustomRenderTextureNormalizedSpace, 0, 16},
        {"below the volume", {zone(-huge, 1.0f)}, kCustomRenderTextureNormalizedSpace, 0, 0},
    };
    for (const SliceCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CustomRenderTexture* texture = MakeUpdatedTexture(kCustomRenderTextureOnRequest, 16, kTexDim3D, 16);
        texture->SetUpdateZoneSpace(test.space);
        texture->SetUpdateZones(test.zones.data(), static_cast<int>(test.zones.size()));
        Frame();
        m_Device->events.clear();
        Manager().QueueUpdate(*texture, 1);
        Frame();
        std::vector<int> expected;
        for (int slice = test.first; slice < test.end; ++slice)
            expected.push_back(slice);
        EXPECT_EQ(TakeDrawnLayers(false), expected);
        DeleteObject(texture);
    }
}

TEST_F(CustomRenderTextureManagerTest, TexturesUpdateAfterTheTexturesTheirMaterialsRead)
{
    CustomRenderTexture* reader = MakeUpdatedTexture(kCustomRenderTextureEveryFrame);
    CustomRenderTexture* read = MakeUpdatedTexture(kCustomRenderTextureEveryFrame);
    reader->GetMaterial()->SetTexture(shadertest::PropertyID("_MainTex"), read->GetInstanceID());
    Frame();
    EXPECT_EQ(reader->GetDependencies().count(read->GetInstanceID()), 1u);
    EXPECT_EQ(read->GetDependents().count(reader->GetInstanceID()), 1u);
    m_Device->events.clear();
    Frame();
    std::vector<RenderSurface*> order;
    for (const Event& event : m_Device->events)
    {
        if (event.kind == Event::kDraw)
            order.push_back(event.color);
    }
    EXPECT_EQ(order, (std::vector<RenderSurface*>{SurfaceOf(read), SurfaceOf(reader)}));

    // Reading each other: the closures hold each other, and both still update once a frame.
    read->GetMaterial()->SetTexture(shadertest::PropertyID("_MainTex"), reader->GetInstanceID());
    Frame();
    EXPECT_EQ(read->GetDependencies().count(reader->GetInstanceID()), 1u);
    EXPECT_EQ(reader->GetDependencyClosure(), std::set<InstanceID>{read->GetInstanceID()});
    m_Device->events.clear();
    Frame();
    EXPECT_EQ(m_Device->Count(Event::kDraw), 2);

    // A material sampling its own texture makes no link.
    read->GetMaterial()->SetTexture(shadertest::PropertyID("_MainTex"), read->GetInstanceID());
    Frame();
    EXPECT_TRUE(read->GetDependencies().empty());
}

TEST_F(CustomRenderTextureManagerTest, TheDependencySortEndsOnCyclesAndPutsIndependentTexturesFirst)
{
    // a reads b, b reads c, c reads b (a cycle), d reads nothing.
    CustomRenderTexture* a = MakeUpdatedTexture(kCustomRenderTextureOnRequest);
    CustomRenderTexture* b = MakeUpdatedTexture(kCustomRenderTextureOnRequest);
    CustomRenderTexture* c = MakeUpdatedTexture(kCustomRenderTextureOnRequest);
    CustomRenderTexture* d = MakeUpdatedTexture(kCustomRenderTextureOnRequest);
    const int mainTex = shadertest::PropertyID("_MainTex");
    a->GetMaterial()->SetTexture(mainTex, b->GetInstanceID());
    b->GetMaterial()->SetTexture(mainTex, c->GetInstanceID());
    c->GetMaterial()->SetTexture(mainTex, b->GetInstanceID());
    for (CustomRenderTexture* texture : {a, b, c, d})
        texture->RefreshDependencies();
    EXPECT_EQ(a->GetDependencyClosure(), (std::set<InstanceID>{b->GetInstanceID(), c->GetInstanceID()}));
    EXPECT_EQ(b->GetDependencyClosure(), std::set<InstanceID>{c->GetInstanceID()});

    dynamic_array<CustomRenderTexture*> list(kMemTempAlloc);
    for (CustomRenderTexture* texture : {a, c, d, b})
        list.push_back(texture);
    CustomRenderTextureManager::SortByDependencies(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], d);
    EXPECT_EQ(list[3], a) << "a reads both members of the cycle";
}

TEST_F(CustomRenderTextureManagerTest, DestroyingAReadTextureMakesItsReadersRelink)
{
    CustomRenderTexture* reader = MakeUpdatedTexture(kCustomRenderTextureOnRequest);
    CustomRenderTexture* read = MakeUpdatedTexture(kCustomRenderTextureOnRequest);
    reader->GetMaterial()->SetTexture(shadertest::PropertyID("_MainTex"), read->GetInstanceID());
    Frame();
    ASSERT_EQ(reader->GetDependencies().size(), 1u);
    m_Device->events.clear();
    DeleteObject(read);
    EXPECT_TRUE(reader->GetDependencies().empty());
    Frame();
    EXPECT_EQ(TakeDraws().size(), 1u) << "the zeroed hashes refresh the links and queue one update";
}

TEST_F(CustomRenderTextureManagerTest, ADoubleBufferedTextureDrawsIntoItsSecondBufferAfterACopyBack)
{
    CustomRenderTexture* texture = MakeUpdatedTexture(kCustomRenderTextureOnRequest, 32);
    texture->SetName("Sim");
    texture->SetDoubleBuffered(true);
    Frame();
    RenderTexture* second = texture->GetSecondBuffer();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Sim_2");
    EXPECT_EQ(second->GetHideFlags(), CustomRenderTexture::kSecondBufferHideFlags);
    EXPECT_EQ(second->GetDescriptor().width, 32);
    EXPECT_TRUE(second->IsCreated());
    EXPECT_EQ(texture->GetRenderTarget(), second);

    m_Device->events.clear();
    Manager().QueueUpdate(*texture, 2);
    Frame();
    // Each update copies the second buffer's last result into the texture, then draws into it.
    ASSERT_EQ(m_Device->events.size(), 4u);
    for (int i = 0; i < 2; ++i)
    {
        const Event& copy = m_Device->events[2 * i];
        EXPECT_EQ(copy.kind, Event::kCopy);
        EXPECT_EQ(copy.copySource, second->GetTextureID());
        EXPECT_EQ(copy.copyDestination, texture->GetTextureID());
        EXPECT_EQ(m_Device->events[2 * i + 1].kind, Event::kDraw);
        EXPECT_EQ(m_Device->events[2 * i + 1].color, SurfaceOf(second));
    }

    // A new width (after a release) makes a new second buffer at the next frame.
    texture->Release();
    texture->SetWidth(16);
    Frame();
    ASSERT_NE(texture->GetSecondBuffer(), nullptr);
    EXPECT_EQ(texture->GetSecondBuffer()->GetDescriptor().width, 16);
    texture->SetDoubleBuffered(false);
    Frame();
    EXPECT_EQ(texture->GetSecondBuffer(), nullptr);
    EXPECT_EQ(texture->GetRenderTarget(), texture);
}

TEST_F(CustomRenderTextureManagerTest, ASecondBufferDestroyedFirstIsMadeAgainAndLeavesNothingDangling)
{
    // The engine's unloading may destroy the second buffer (an object of its own) before its owner.
    CustomRenderTexture* texture = MakeUpdatedTexture(kCustomRenderTextureOnRequest, 16);
    texture->SetDoubleBuffered(true);
    Frame();
    ASSERT_NE(texture->GetSecondBuffer(), nullptr);
    DeleteObject(texture->GetSecondBuffer());
    EXPECT_EQ(texture->GetSecondBuffer(), nullptr);
    EXPECT_EQ(texture->GetRenderTarget(), texture);
    Frame();
    ASSERT_NE(texture->GetSecondBuffer(), nullptr) << "made again at the next tick";
    DeleteObject(texture->GetSecondBuffer());
    DeleteObject(texture);
}

TEST_F(CustomRenderTextureManagerTest, AChangedUpdateMaterialQueuesOneUpdateUnasked)
{
    CustomRenderTexture* texture = MakeUpdatedTexture(kCustomRenderTextureOnRequest);
    CustomRenderTexture* other = MakeTexture();
    Frame();
    TakeDraws();
    texture->GetMaterial()->SetTexture(shadertest::PropertyID("_MainTex"), other->GetInstanceID());
    Frame();
    EXPECT_EQ(TakeDraws().size(), 1u);
    EXPECT_EQ(texture->GetDependencies().count(other->GetInstanceID()), 1u);
    Frame();
    EXPECT_TRUE(TakeDraws().empty());
}

TEST_F(CustomRenderTextureManagerTest, BatchesOfMissingPassesAreSkipped)
{
    CustomRenderTexture* texture = MakeUpdatedTexture(kCustomRenderTextureOnRequest);
    UpdateZoneInfo zones[3];
    zones[0].passIndex = 0;
    zones[1].passIndex = 4; // the material has one pass
    zones[2].passIndex = 0;
    texture->SetUpdateZones(zones, 3);
    Frame();
    TakeDraws();
    Manager().QueueUpdate(*texture, 1);
    Frame();
    EXPECT_EQ(TakeDraws(), (std::vector<int>{6, 6}));
}
} // namespace
