// The interned state objects: one copy per distinct description, spare bytes included, from any
// number of threads at once, and pointers that outlive the table's growth.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/vulkan/VKStateObjectCache.h"

namespace
{
GfxBlendState MakeBlend(std::uint8_t writeMask)
{
    GfxBlendState state;
    std::memset(&state, 0, sizeof(state));
    for (GfxBlendTargetState& target : state.renderTargets)
        target.writeMask = writeMask;
    state.flags = 1;
    return state;
}

GfxRasterState MakeRaster(std::int32_t depthBias)
{
    GfxRasterState state;
    std::memset(&state, 0, sizeof(state));
    state.cullMode = 2;
    state.depthBias = depthBias;
    state.slopeScaledDepthBias = 0.5f;
    return state;
}

class StateObjectCacheTest : public testing::Test
{
protected:
    void SetUp() override { m_Cache.Init(); }
    void TearDown() override { m_Cache.Destroy(); }
    VKStateObjectCache m_Cache;
};
} // namespace

TEST_F(StateObjectCacheTest, EqualBytesShareOneCopy)
{
    const GfxBlendState blend = MakeBlend(0xF);
    const GfxBlendState* first = m_Cache.blend.FindOrInsert(blend);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, &blend) << "a copy of its own";
    EXPECT_EQ(std::memcmp(first, &blend, sizeof(blend)), 0);
    GfxBlendState same = MakeBlend(0xF);
    EXPECT_EQ(m_Cache.blend.FindOrInsert(same), first);

    // A spare byte no field gives meaning to still makes another state.
    GfxBlendState spare = MakeBlend(0xF);
    spare.renderTargets[7].spare = 1;
    EXPECT_NE(m_Cache.blend.FindOrInsert(spare), first);
    EXPECT_EQ(m_Cache.blend.GetCount(), 2u);

    // The four kinds are kept apart.
    const GfxDepthState depth = {1, 4};
    const GfxDepthState* depthObject = m_Cache.depth.FindOrInsert(depth);
    EXPECT_EQ(depthObject->depthFunc, 4);
    EXPECT_EQ(m_Cache.depth.FindOrInsert(GfxDepthState{1, 4}), depthObject);
    EXPECT_NE(m_Cache.depth.FindOrInsert(GfxDepthState{0, 4}), depthObject);
    GfxStencilState stencil;
    std::memset(&stencil, 0, sizeof(stencil));
    stencil.enabled = 1;
    EXPECT_EQ(m_Cache.stencil.FindOrInsert(stencil), m_Cache.stencil.FindOrInsert(stencil));
    EXPECT_EQ(m_Cache.stencil.GetCount(), 1u);
}

TEST_F(StateObjectCacheTest, ThreadsAskingForOneNewStateGetOneCopy)
{
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round)
    {
        const GfxRasterState state = MakeRaster(1000 + round);
        std::atomic<int> ready{0};
        std::vector<const GfxRasterState*> results(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
        {
            threads.emplace_back([&, i] {
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                results[i] = m_Cache.raster.FindOrInsert(state);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (const GfxRasterState* result : results)
            EXPECT_EQ(result, results[0]) << "round " << round;
        EXPECT_EQ(m_Cache.raster.GetCount(), static_cast<size_t>(round + 1));
    }
}

TEST_F(StateObjectCacheTest, PointersSurviveTheTableGrowing)
{
    std::vector<const GfxRasterState*> objects;
    for (int i = 0; i < 2000; ++i)
        objects.push_back(m_Cache.raster.FindOrInsert(MakeRaster(i)));
    // Growing while other threads look states up: every lookup finds its own copy.
    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        for (int pass = 0; pass < 5; ++pass)
            for (int i = 0; i < 2000; ++i)
                if (m_Cache.raster.FindOrInsert(MakeRaster(i)) != objects[i])
                    mismatches.fetch_add(1);
    });
    for (int i = 2000; i < 6000; ++i)
        m_Cache.raster.FindOrInsert(MakeRaster(i));
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (int i = 0; i < 2000; ++i)
    {
        EXPECT_EQ(objects[i]->depthBias, i);
        EXPECT_EQ(m_Cache.raster.FindOrInsert(MakeRaster(i)), objects[i]);
    }
    EXPECT_EQ(m_Cache.raster.GetCount(), 6000u);
}
