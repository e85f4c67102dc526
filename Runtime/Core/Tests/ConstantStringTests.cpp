#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "Runtime/Core/ConstantString.h"
#include "Tests/Support/RecordingAllocator.h"

namespace
{
// The pool normally lives from run-time initialisation to clean-up; the tests bring it up here.
class ConstantStringTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_CreatedHere = ConstantStringPool::Get() == nullptr;
        ASSERT_TRUE(ConstantStringPool::Create());
    }
    void TearDown() override
    {
        if (m_CreatedHere)
            ConstantStringPool::Destroy();
    }

    bool m_CreatedHere = false;
};

TEST_F(ConstantStringTest, CommonBlockLayout)
{
    EXPECT_EQ(std::strcmp(kCommonStringBlock, "AABB"), 0);
    EXPECT_EQ(std::strcmp(kCommonStringBlock + 427, "m_Name"), 0);
    EXPECT_EQ(kCommonStringBlock[kCommonStringBlockSize - 1], '\0');
    EXPECT_EQ(std::strcmp(kCommonStringBlock + kCommonStringBlockSize - 7, "Type*"), 0);
    const ConstantStringPool* pool = ConstantStringPool::Get();
    ASSERT_NE(pool, nullptr);
    const char* text = kCommonStringBlock;
    for (int i = 0; i < kCommonStringCount; ++i)
    {
        const std::string copy(text);
        EXPECT_EQ(pool->Find(copy.c_str()), text) << copy;
        text += copy.size() + 1;
    }
    EXPECT_EQ(text, kCommonStringBlock + kCommonStringBlockSize - 1);
    EXPECT_EQ(pool->Find("m_name"), nullptr);
    EXPECT_EQ(pool->Find(nullptr), nullptr);
    EXPECT_EQ(HashConstantStringText("a"), 0xE40C292Cu); // FNV-1a reference value
}

TEST_F(ConstantStringTest, CommonNamesNeedNoAllocation)
{
    RecordingAllocator recording;
    char buffer[] = "m_Name";
    ConstantString name;
    name.AssignWithLabel(buffer, recording.GetLabel());
    EXPECT_EQ(name.c_str(), kCommonStringBlock + 427);
    EXPECT_EQ(recording.GetAllocateCalls(), 0);
    name.Release();
    EXPECT_EQ(name.c_str(), nullptr);

    ConstantString empty;
    empty.SetEmpty();
    EXPECT_TRUE(empty == "");
    EXPECT_TRUE(IsCommonString(empty.c_str()));
    empty.Release();
}

TEST_F(ConstantStringTest, HeapTextsAreCountedAndFreedOnceWithTheirLabel)
{
    RecordingAllocator recording;
    ConstantString a;
    a.AssignWithLabel("m_name", recording.GetLabel());
    EXPECT_EQ(recording.GetAllocateCalls(), 1);
    EXPECT_EQ(recording.GetLastRequestSize(), std::strlen("m_name") + 9);
    EXPECT_FALSE(IsCommonString(a.c_str()));
    EXPECT_TRUE(a == "m_name");

    ConstantString b;
    b.Assign(a);
    EXPECT_EQ(b.c_str(), a.c_str());
    b.Assign(b);                                        // itself
    a.AssignWithLabel(a.c_str(), recording.GetLabel()); // its own text
    EXPECT_TRUE(a == "m_name");
    EXPECT_TRUE(b == "m_name");
    EXPECT_EQ(recording.GetLiveCount(), 2);
    a.Release();
    EXPECT_EQ(recording.GetLiveCount(), 1);
    b.Release();
    EXPECT_EQ(recording.GetLiveCount(), 0);
    EXPECT_EQ(recording.GetFreeCalls(), 2);
}

TEST_F(ConstantStringTest, SharedTextsReleasedOnManyThreads)
{
    RecordingAllocator recording;
    ConstantString source;
    source.AssignWithLabel("a text of no common name", recording.GetLabel());
    constexpr int kThreads = 4;
    std::thread threads[kThreads];
    for (std::thread& thread : threads)
    {
        thread = std::thread(
            [&source]
            {
                for (int i = 0; i < 1000; ++i)
                {
                    ConstantString copy;
                    copy.Assign(source);
                    copy.Release();
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(recording.GetLiveCount(), 1);
    source.Release();
    EXPECT_EQ(recording.GetLiveCount(), 0);
}
} // namespace
