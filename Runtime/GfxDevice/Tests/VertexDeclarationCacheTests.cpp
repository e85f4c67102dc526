#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

namespace
{
class CountingDeclarationCache : public VertexDeclarationCache
{
public:
    ~CountingDeclarationCache() override { Clear(); }
    std::atomic<int> created{0};
    std::atomic<int> deleted{0};

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexDeclarationKey& layout) override
    {
        ++created;
        // Long enough that the other threads arrive while the first one is still creating.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        VertexDeclaration* declaration = MOXEL_NEW(VertexDeclaration, kMemGfxDevice);
        declaration->key = layout;
        return declaration;
    }
    void DeleteVertexDeclaration(VertexDeclaration* declaration) override
    {
        ++deleted;
        MOXEL_DELETE(declaration, kMemGfxDevice);
    }
};

VertexDeclarationKey PositionLayout()
{
    VertexDeclarationKey key = {};
    key.channels[0] = VertexChannelLayout{0, 0, 0, 3};
    key.wantedChannels = 1;
    return key;
}

TEST(VertexDeclarationCache, ThreadsAskingForOneNewLayoutShareOneDeclaration)
{
    CountingDeclarationCache cache;
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<VertexDeclaration*> results(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            results[i] = cache.GetVertexDeclaration(PositionLayout());
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(results[0], nullptr);
    for (VertexDeclaration* result : results)
        EXPECT_EQ(result, results[0]);
    EXPECT_EQ(cache.created.load(), 1);
    const VertexDeclarationKey expected = PositionLayout();
    EXPECT_EQ(std::memcmp(&results[0]->key, &expected, sizeof(VertexDeclarationKey)), 0);
}

TEST(VertexDeclarationCache, NewLayoutsWaitInThePendingMapUntilTheMerge)
{
    CountingDeclarationCache cache;
    VertexDeclaration* first = cache.GetVertexDeclaration(PositionLayout());
    EXPECT_EQ(cache.GetPendingCount(), 1u);
    EXPECT_EQ(cache.GetReadCount(), 0u);
    EXPECT_EQ(cache.GetVertexDeclaration(PositionLayout()), first);
    cache.MergePending();
    EXPECT_EQ(cache.GetPendingCount(), 0u);
    EXPECT_EQ(cache.GetReadCount(), 1u);
    EXPECT_EQ(cache.GetVertexDeclaration(PositionLayout()), first);
    EXPECT_EQ(cache.GetPendingCount(), 0u) << "a known layout is found without entering the pending map";
    EXPECT_EQ(cache.created.load(), 1);
}

TEST(VertexDeclarationCache, EveryByteOfTheKeyTells)
{
    CountingDeclarationCache cache;
    VertexDeclarationKey a = PositionLayout();
    // Bytes of a channel that is not fed and of the flags word, which no field reader looks at.
    VertexDeclarationKey b = a;
    b.channels[5].offset = 1;
    VertexDeclarationKey c = a;
    reinterpret_cast<std::uint8_t*>(&c.flags)[3] = 1;
    VertexDeclaration* da = cache.GetVertexDeclaration(a);
    VertexDeclaration* db = cache.GetVertexDeclaration(b);
    VertexDeclaration* dc = cache.GetVertexDeclaration(c);
    EXPECT_NE(da, db);
    EXPECT_NE(da, dc);
    EXPECT_NE(db, dc);
    EXPECT_EQ(cache.created.load(), 3);
}

TEST(VertexDeclarationCache, ClearDeletesEveryDeclarationOnce)
{
    CountingDeclarationCache cache;
    cache.Clear();
    EXPECT_EQ(cache.deleted.load(), 0);
    VertexDeclarationKey other = PositionLayout();
    other.channels[1] = VertexChannelLayout{0, 12, 0, 3};
    cache.GetVertexDeclaration(PositionLayout());
    cache.MergePending();
    cache.GetVertexDeclaration(other); // still pending when cleared
    cache.Clear();
    EXPECT_EQ(cache.deleted.load(), 2);
    EXPECT_EQ(cache.GetReadCount() + cache.GetPendingCount(), 0u);
}

} // namespace
