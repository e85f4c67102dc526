// The process-wide texture map: values by identifier, removed identifiers gone, readers on many
// threads beside writers (run under TSan too), and the device binding the textures it finds.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
void* Value(std::uintptr_t n)
{
    return reinterpret_cast<void*>(n);
}

// Identifiers of this suite, far from those of other tests in the process.
constexpr TextureID kBase = 0x40000000u;

TEST(NativeTextureMapTest, ValuesAreFoundByIdentifierUntilRemoved)
{
    const std::size_t before = NativeTextureMap::GetCount();
    EXPECT_EQ(NativeTextureMap::Find(kBase + 1), nullptr);
    EXPECT_TRUE(NativeTextureMap::Set(kBase + 1, Value(0x10)));
    EXPECT_TRUE(NativeTextureMap::Set(kBase + 2, Value(0x20)));
    EXPECT_EQ(NativeTextureMap::Find(kBase + 1), Value(0x10));
    EXPECT_EQ(NativeTextureMap::Find(kBase + 2), Value(0x20));
    EXPECT_TRUE(NativeTextureMap::Set(kBase + 1, Value(0x11)));
    EXPECT_EQ(NativeTextureMap::Find(kBase + 1), Value(0x11)) << "a second Set replaces";
    EXPECT_EQ(NativeTextureMap::GetCount(), before + 2);

    NativeTextureMap::Remove(kBase + 1);
    EXPECT_EQ(NativeTextureMap::Find(kBase + 1), nullptr);
    EXPECT_EQ(NativeTextureMap::Find(kBase + 2), Value(0x20));
    NativeTextureMap::Remove(kBase + 1);
    EXPECT_EQ(NativeTextureMap::GetCount(), before + 1) << "removing an absent identifier changes nothing";
    EXPECT_TRUE(NativeTextureMap::Set(kBase + 1, Value(0x12)));
    EXPECT_EQ(NativeTextureMap::Find(kBase + 1), Value(0x12)) << "an identifier comes back after its removal";

    EXPECT_FALSE(NativeTextureMap::Set(0xFFFFFFFFu, Value(1))) << "the table's own markers are refused";
    EXPECT_FALSE(NativeTextureMap::Set(0xFFFFFFFEu, Value(1)));
    EXPECT_EQ(NativeTextureMap::Find(0xFFFFFFFFu), nullptr);
    NativeTextureMap::Remove(kBase + 1);
    NativeTextureMap::Remove(kBase + 2);
    EXPECT_EQ(NativeTextureMap::GetCount(), before);
}

TEST(NativeTextureMapTest, ManyInsertionsAndRemovalsKeepEveryEntry)
{
    // Growth, deleted buckets taken again and the shrink after removals all keep the survivors.
    constexpr TextureID kFirst = kBase + 0x1000;
    for (TextureID id = kFirst; id < kFirst + 5000; ++id)
        ASSERT_TRUE(NativeTextureMap::Set(id, Value(id)));
    for (TextureID id = kFirst; id < kFirst + 5000; id += 2)
        NativeTextureMap::Remove(id);
    for (TextureID id = kFirst; id < kFirst + 5000; ++id)
        ASSERT_EQ(NativeTextureMap::Find(id), (id - kFirst) % 2 == 0 ? nullptr : Value(id)) << id;
    for (TextureID id = kFirst + 1; id < kFirst + 5000; id += 2)
        NativeTextureMap::Remove(id);
    EXPECT_EQ(NativeTextureMap::Find(kFirst + 1), nullptr);
}

TEST(NativeTextureMapTest, ReadersOnManyThreadsSeeEachEntryWhileWritersChangeOthers)
{
    constexpr TextureID kStable = kBase + 0x20000;
    constexpr TextureID kChurn = kBase + 0x30000;
    constexpr int kStableCount = 64;
    for (int i = 0; i < kStableCount; ++i)
        ASSERT_TRUE(NativeTextureMap::Set(kStable + i, Value(kStable + i)));

    std::atomic<bool> stop{false};
    std::atomic<int> wrongReads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 6; ++r)
        readers.emplace_back(
            [&, r]
            {
                int i = r;
                while (!stop.load(std::memory_order_relaxed))
                {
                    const TextureID id = kStable + static_cast<TextureID>(i++ % kStableCount);
                    if (NativeTextureMap::Find(id) != Value(id))
                        wrongReads.fetch_add(1);
                    // A churned entry is either absent or its own value, never another's.
                    const TextureID churned = kChurn + static_cast<TextureID>(i % 256);
                    void* value = NativeTextureMap::Find(churned);
                    if (value != nullptr && value != Value(churned))
                        wrongReads.fetch_add(1);
                }
            });
    std::thread writer(
        [&]
        {
            for (int round = 0; round < 20; ++round)
            {
                for (TextureID id = kChurn; id < kChurn + 256; ++id)
                    NativeTextureMap::Set(id, Value(id));
                for (TextureID id = kChurn; id < kChurn + 256; ++id)
                    NativeTextureMap::Remove(id);
            }
        });
    std::thread remover(
        [&]
        {
            for (int round = 0; round < 200; ++round)
            {
                NativeTextureMap::Set(kChurn + 1000, Value(kChurn + 1000));
                NativeTextureMap::Remove(kChurn + 1000);
            }
        });
    writer.join();
    remover.join();
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrongReads.load(), 0);
    for (int i = 0; i < kStableCount; ++i)
        NativeTextureMap::Remove(kStable + i);
}

TEST(NativeTextureMapTest, ThreadsStoringTheSameIdentifierIfAbsentKeepTheFirstValue)
{
    // Render-surface records are stored this way: a record others may hold is never replaced.
    constexpr int kThreads = 8;
    constexpr TextureID kShared = kBase + 0x9000;
    std::atomic<int> stored{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &stored]()
            {
                if (NativeTextureMap::SetIfAbsent(kShared, Value(0x100 + static_cast<std::uintptr_t>(t))))
                    stored.fetch_add(1);
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(stored.load(), 1);
    void* kept = NativeTextureMap::Find(kShared);
    EXPECT_NE(kept, nullptr);
    EXPECT_FALSE(NativeTextureMap::SetIfAbsent(kShared, Value(0x999)));
    EXPECT_EQ(NativeTextureMap::Find(kShared), kept);
    EXPECT_FALSE(NativeTextureMap::SetIfAbsent(0xFFFFFFFFu, Value(1)));
    NativeTextureMap::Remove(kShared);
}

TEST(NativeTextureMapTest, ThreadsMakingTheSameTextureRecordAllGetTheFirstStored)
{
    // Texture uploads and render surfaces make records on first use, possibly on two threads at
    // once: a record one thread already holds must not be replaced by another's.
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    constexpr TextureID kFirst = kBase + 0xA000;
    for (int round = 0; round < kRounds; ++round)
    {
        const TextureID id = kFirst + static_cast<TextureID>(round);
        std::atomic<int> ready{0};
        std::vector<TextureInfoGLES*> seen(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [t, id, &ready, &seen]()
                {
                    ready.fetch_add(1);
                    while (ready.load() < kThreads)
                    {
                    }
                    seen[static_cast<std::size_t>(t)] = FindOrCreateTextureRecord(id);
                });
        for (std::thread& thread : threads)
            thread.join();
        TextureInfoGLES* kept = FindTextureRecord(id);
        ASSERT_NE(kept, nullptr);
        for (int t = 0; t < kThreads; ++t)
            ASSERT_EQ(seen[static_cast<std::size_t>(t)], kept) << "round " << round << ", thread " << t;
        NativeTextureMap::Remove(id);
        MOXEL_DELETE(kept, kMemGfxDevice);
    }
    EXPECT_EQ(FindOrCreateTextureRecord(0), nullptr);
    EXPECT_EQ(FindOrCreateTextureRecord(0xFFFFFFFFu), nullptr);
}

TEST(NativeTextureMapTest, SequentialIdentifiersSpreadOverTheBuckets)
{
    // Texture identifiers are handed out one after another; the hash must not put them in a run.
    bool buckets[32] = {};
    int used = 0;
    for (std::uint32_t key = 1; key <= 32; ++key)
    {
        bool& bucket = buckets[JenkinsHash32(key) & 31u];
        used += bucket ? 0 : 1;
        bucket = true;
    }
    EXPECT_GE(used, 16) << "32 neighbouring identifiers reach at least half of 32 buckets";
    EXPECT_NE(JenkinsHash32(0), 0u);
}

using NativeTextureMapDeviceTest = GLContextTest<false>;

TEST_F(NativeTextureMapDeviceTest, TheDeviceBindsTheTexturesItFindsToTheirUnits)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    CallLayerGLES& layer = static_cast<GfxDeviceGLES*>(device)->GetApi();
    TextureInfoGLES flat{layer.GenTexture(), GL_TEXTURE_2D};
    TextureInfoGLES volume{layer.GenTexture(), GL_TEXTURE_3D};
    ASSERT_TRUE(NativeTextureMap::Set(kBase + 7, &flat));
    ASSERT_TRUE(NativeTextureMap::Set(kBase + 8, &volume));

    const TextureBinding bindings[] = {{3, -1, kBase + 7}, {5, -1, kBase + 8}, {4, -1, kBase + 9}};
    device->SetTextures(kShaderStageFragment, 3, bindings);
    EXPECT_EQ(layer.GetBoundTexture(3), flat.name);
    EXPECT_EQ(layer.GetBoundTexture(5), volume.name);
    EXPECT_EQ(layer.GetBoundTexture(4), 0u) << "an identifier without a record binds no texture";
    layer.ActiveTexture(5);
    EXPECT_EQ(static_cast<GLuint>(layer.GetInteger(GL_TEXTURE_BINDING_3D)), volume.name) << "what GL itself has bound";

    LogCapture log;
    const TextureBinding outside[] = {{32, -1, kBase + 7}, {-1, -1, kBase + 7}};
    device->SetTextures(kShaderStageFragment, 2, outside);
    EXPECT_NE(log.Output().find("OpenGL: texture unit 32 is past the device's 32 units"), std::string::npos)
        << log.Output();
    EXPECT_NE(log.Output().find("OpenGL: texture unit -1 is past"), std::string::npos);

    NativeTextureMap::Remove(kBase + 7);
    NativeTextureMap::Remove(kBase + 8);
    layer.DeleteTexture(flat.name);
    layer.DeleteTexture(volume.name);
    MOXEL_DELETE(device, kMemGfxDevice);
}
} // namespace
