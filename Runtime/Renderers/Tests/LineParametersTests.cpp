// The trail width multiplier through the shared line-parameter block: written in place when the
// block is the renderer's alone, copied first when others share it (they keep their value, even
// while they read it on other threads), and read without any copy.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Renderers/LineParameters.h"

namespace
{
LineParameters* MakeParameters()
{
    LineParameters* block = LineParameters::Create(kMemRenderer);
    EXPECT_NE(block, nullptr);
    block->widthMultiplier = 2.0f;
    block->widthCurve.GetKeys().clear();
    block->widthCurve.GetKeys().push_back(Keyframe(0.0f, 1.0f));
    block->widthCurve.GetKeys().push_back(Keyframe(1.0f, 0.25f));
    block->numCornerVertices = 3;
    block->numCapVertices = 4;
    block->alignment = 1;
    block->textureMode = 2;
    block->generateLightingData = true;
    const GradientColorKey keys[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    block->colorGradient.SetColorKeys(keys, 2);
    return block;
}
} // namespace

TEST(LineParameters, AnUnsharedBlockIsWrittenInPlaceAndReadingNeverCopies)
{
    LineParameters* parameters = MakeParameters();
    LineParameters* before = parameters;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetTrailWidthMultiplier(parameters), 2.0f);
    EXPECT_EQ(parameters->refCount.load(), 1);
    ASSERT_TRUE(SetTrailWidthMultiplier(parameters, 5.0f));
    EXPECT_EQ(parameters, before);
    EXPECT_EQ(GetTrailWidthMultiplier(parameters), 5.0f);
    parameters->Release();
}

TEST(LineParameters, ASharedBlockIsCopiedWholeBeforeTheFirstWrite)
{
    LineParameters* original = MakeParameters();
    original->AddRef();
    LineParameters* copyHolder = original;
    LineParameters* parameters = original;

    ASSERT_TRUE(SetTrailWidthMultiplier(parameters, -7.0f));
    ASSERT_NE(parameters, original);
    EXPECT_EQ(GetTrailWidthMultiplier(copyHolder), 2.0f) << "the other holder keeps its value";
    EXPECT_EQ(original->refCount.load(), 1);
    EXPECT_EQ(parameters->refCount.load(), 1);
    EXPECT_EQ(parameters->label, original->label);
    ASSERT_EQ(parameters->widthCurve.GetKeyCount(), 2);
    EXPECT_NE(parameters->widthCurve.GetKeys().data(), original->widthCurve.GetKeys().data());
    EXPECT_EQ(parameters->widthCurve.GetKey(1).value, 0.25f);
    EXPECT_EQ(parameters->widthCurve.GetKeys().get_memory_label(), original->widthCurve.GetKeys().get_memory_label());
    EXPECT_EQ(parameters->colorGradient.Evaluate(1.0f).b, 1.0f);
    EXPECT_EQ(parameters->numCornerVertices, 3);
    EXPECT_EQ(parameters->numCapVertices, 4);
    EXPECT_EQ(parameters->alignment, 1);
    EXPECT_EQ(parameters->textureMode, 2);
    EXPECT_TRUE(parameters->generateLightingData);

    LineParameters* copy = parameters;
    ASSERT_TRUE(SetTrailWidthMultiplier(parameters, 8.0f));
    EXPECT_EQ(parameters, copy) << "the second write goes into the private copy";
    EXPECT_EQ(GetTrailWidthMultiplier(copyHolder), 2.0f);

    // The last holder of the old block frees it, key array and all (the leak checker watches).
    copyHolder->Release();
    parameters->Release();
}

// Holders on other threads keep reading the shared block, and drop their references, while the
// owner writes: the owner writes only its private copy, so the readers never see a change.
TEST(LineParameters, ReadersOnOtherThreadsKeepTheirValueWhileTheOwnerWrites)
{
    constexpr int kReaders = 4;
    LineParameters* shared = MakeParameters();
    for (int i = 0; i < kReaders; ++i)
        shared->AddRef();
    std::atomic<bool> written{false};
    std::atomic<int> wrongReads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&] {
            LineParameters* mine = shared;
            int reads = 0;
            while (!written.load(std::memory_order_acquire) || reads < 1000)
            {
                if (GetTrailWidthMultiplier(mine) != 2.0f)
                    wrongReads.fetch_add(1);
                ++reads;
            }
            mine->Release();
        });
    LineParameters* owner = shared;
    ASSERT_TRUE(SetTrailWidthMultiplier(owner, 3.0f));
    written.store(true, std::memory_order_release);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(SetTrailWidthMultiplier(owner, 3.0f + i));
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_EQ(GetTrailWidthMultiplier(owner), 102.0f);
    owner->Release();
}

TEST(LineParameters, UnsharingABlockWithoutWidthKeysMakesNoKeyStorage)
{
    LineParameters* original = LineParameters::Create(kMemRenderer);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->widthCurve.GetKeyCount(), 1) << "a new block has the width key (0, 1)";
    original->widthCurve.GetKeys().clear();
    original->widthCurve.GetKeys().shrink_to_fit();
    original->numCapVertices = 5;
    original->AddRef();
    LineParameters* copy = LineParameters::Unshare(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->refCount.load(), 1);
    EXPECT_EQ(original->refCount.load(), 1) << "the reference given up is the caller's";
    EXPECT_EQ(copy->numCapVertices, 5);
    EXPECT_EQ(copy->widthCurve.GetKeyCount(), 0);
    EXPECT_EQ(copy->widthCurve.GetKeys().capacity(), 0u);
    copy->Release();
    original->Release();
}
