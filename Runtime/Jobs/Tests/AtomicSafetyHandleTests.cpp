#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Jobs/AtomicSafetyHandle.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using Handle = AtomicSafetyHandle;

bool Reads(const Handle& handle)
{
    return Handle::CheckRead(handle) == kAtomicSafetyOk;
}
bool Writes(const Handle& handle)
{
    return Handle::CheckWrite(handle) == kAtomicSafetyOk;
}
bool Deallocates(const Handle& handle)
{
    return Handle::CheckDeallocate(handle) == kAtomicSafetyOk;
}

Handle NewHandle()
{
    Handle handle{};
    EXPECT_EQ(kAtomicSafetyOk, Handle::Create(handle));
    return handle;
}

TEST(AtomicSafetyHandle, NewHandlePassesEveryCheckAndReleaseInvalidatesAllCopies)
{
    Handle handle = NewHandle();
    ASSERT_NE(nullptr, handle.versionNode);
    EXPECT_FALSE(handle.IsSecondary());
    EXPECT_EQ(static_cast<std::int32_t>(*handle.versionNode), handle.version);
    EXPECT_TRUE(Reads(handle));
    EXPECT_TRUE(Writes(handle));
    EXPECT_TRUE(Deallocates(handle));

    Handle copy = handle;
    Handle secondary = handle;
    ASSERT_EQ(kAtomicSafetyOk, Handle::UseSecondaryVersion(secondary));
    EXPECT_TRUE(Reads(secondary));

    ASSERT_EQ(kAtomicSafetyOk, Handle::Release(handle));
    for (const Handle& stale : {handle, copy, secondary})
    {
        EXPECT_EQ(kAtomicSafetyBufferDeallocated, Handle::CheckRead(stale));
        EXPECT_EQ(kAtomicSafetyBufferDeallocated, Handle::CheckWrite(stale));
        EXPECT_EQ(kAtomicSafetyBufferDeallocated, Handle::CheckDeallocate(stale));
    }
    EXPECT_STREQ("The Buffer has been deallocated.",
                 GetAtomicSafetyResultMessage(kAtomicSafetyBufferDeallocated));
}

TEST(AtomicSafetyHandle, ReleasingTwiceReportsAndDoesNotPoolTheNodeTwice)
{
    Handle handle = NewHandle();
    ASSERT_EQ(kAtomicSafetyOk, Handle::Release(handle));
    {
        LogCapture capture;
        EXPECT_EQ(kAtomicSafetyHandleReleased, Handle::Release(handle));
        const auto entries = capture.Entries();
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ("The Handle has already been released.", entries[0].message);
        EXPECT_EQ(kLogTypeError, entries[0].logType);
        EXPECT_EQ("", entries[0].file);
        EXPECT_EQ(62, entries[0].line);
    }
    // A node pooled twice would be handed out to both of the next two handles.
    Handle first = NewHandle();
    Handle second = NewHandle();
    EXPECT_NE(first.versionNode, second.versionNode);
    EXPECT_TRUE(Writes(first));
    EXPECT_TRUE(Writes(second));
    Handle::Release(first);
    Handle::Release(second);
}

TEST(AtomicSafetyHandle, RecycledNodeGivesNewHandlesWhileOldOnesStayInvalid)
{
    Handle old = NewHandle();
    Handle oldSecondary = old;
    Handle::UseSecondaryVersion(oldSecondary);
    Handle::Release(old);

    // The pool is last in, first out: the next handle reuses the node just released.
    Handle fresh = NewHandle();
    ASSERT_EQ(old.versionNode, fresh.versionNode);
    EXPECT_EQ(old.version + Handle::kVersionStep, fresh.version);
    EXPECT_TRUE(Writes(fresh));
    EXPECT_FALSE(Reads(old));
    EXPECT_FALSE(Writes(old));

    Handle freshSecondary = fresh;
    Handle::UseSecondaryVersion(freshSecondary);
    EXPECT_TRUE(Reads(freshSecondary));
    EXPECT_FALSE(Reads(oldSecondary));
    Handle::Release(fresh);
}

TEST(AtomicSafetyHandle, BothWordsAdvanceByOneStepPerRelease)
{
    Handle handle = NewHandle();
    std::uint32_t* node = handle.versionNode;
    Handle secondary = handle;
    Handle::UseSecondaryVersion(secondary);
    const std::int32_t firstPrimary = handle.version;
    const std::int32_t firstSecondary = secondary.version;
    for (int cycle = 1; cycle <= 5; ++cycle)
    {
        Handle::Release(handle);
        handle = NewHandle();
        ASSERT_EQ(node, handle.versionNode);
        secondary = handle;
        Handle::UseSecondaryVersion(secondary);
        EXPECT_EQ(firstPrimary + cycle * Handle::kVersionStep, handle.version);
        EXPECT_EQ(firstSecondary + cycle * Handle::kVersionStep, secondary.version);
    }
    Handle::Release(handle);
}

TEST(AtomicSafetyHandle, BumpingTheSecondaryVersionInvalidatesSecondaryCopiesOnly)
{
    Handle primary = NewHandle();
    Handle secondary = primary;
    ASSERT_EQ(kAtomicSafetyOk, Handle::UseSecondaryVersion(secondary));
    EXPECT_TRUE(secondary.IsSecondary());
    EXPECT_EQ(primary.versionNode + 1, secondary.versionNode);

    Handle::BumpSecondaryVersion(primary);
    EXPECT_TRUE(Reads(primary));
    EXPECT_TRUE(Writes(primary));
    EXPECT_FALSE(Reads(secondary));
    EXPECT_FALSE(Writes(secondary));

    // A secondary handle taken after the bump is valid again.
    Handle again = primary;
    Handle::UseSecondaryVersion(again);
    EXPECT_TRUE(Reads(again));
    Handle::Release(primary);
}

TEST(AtomicSafetyHandle, SwitchingOrBumpingAnInvalidHandleIsReported)
{
    Handle handle = NewHandle();
    Handle::Release(handle);
    const Handle before = handle;
    LogCapture capture;
    EXPECT_EQ(kAtomicSafetyHandleReleased, Handle::UseSecondaryVersion(handle));
    EXPECT_EQ(before.versionNode, handle.versionNode);
    EXPECT_EQ(before.version, handle.version);

    Handle live = NewHandle();
    Handle secondary = live;
    Handle::UseSecondaryVersion(secondary);
    const std::uint32_t primaryWord = *live.versionNode;
    const std::uint32_t secondaryWord = *secondary.versionNode;
    Handle::BumpSecondaryVersion(secondary); // the word after a secondary word is not the node's
    EXPECT_EQ(primaryWord, *live.versionNode);
    EXPECT_EQ(secondaryWord, *secondary.versionNode);
    EXPECT_TRUE(Reads(secondary));

    const auto entries = capture.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("The Handle has already been released.", entries[0].message);
    EXPECT_EQ(84, entries[0].line);
    EXPECT_EQ("BumpSecondaryVersion needs a primary safety handle.", entries[1].message);
    Handle::Release(live);
}

TEST(AtomicSafetyHandle, NullHandleFailsEveryCheck)
{
    const Handle null{nullptr, 0};
    EXPECT_FALSE(Reads(null));
    EXPECT_FALSE(Writes(null));
    EXPECT_FALSE(Deallocates(null));
    LogCapture capture;
    EXPECT_EQ(kAtomicSafetyHandleReleased, Handle::Release(null));
    EXPECT_EQ(1u, capture.Entries().size());
}

// The low bits of the node's word block an access (bit 0 reading, bit 1 writing); the same bits on
// the handle grant that access whatever the word says, and a handle granted only one access is
// refused the other.
TEST(AtomicSafetyHandle, AccessBitsOfWordAndHandle)
{
    struct Case
    {
        std::uint32_t wordFlags;
        std::int32_t handleFlags;
        bool read;
        bool write;
    };
    const Case cases[] = {
        {0, 0, true, true},  {1, 0, false, true}, {2, 0, true, false}, {3, 0, false, false},
        {0, 1, true, false}, {1, 1, true, false}, {3, 1, true, false}, {0, 2, false, true},
        {2, 2, false, true}, {3, 2, false, true}, {0, 3, true, true},  {3, 3, true, true},
    };
    Handle handle = NewHandle();
    const std::uint32_t base = *handle.versionNode;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "word flags " << c.wordFlags << ", handle flags " << c.handleFlags);
        *handle.versionNode = base | c.wordFlags;
        const Handle flagged{handle.versionNode, static_cast<std::int32_t>(base) | c.handleFlags};
        EXPECT_EQ(c.read, Reads(flagged));
        EXPECT_EQ(c.write, Writes(flagged));
    }

    // Release clears the word's access bits along with moving it on; a stale handle that grants
    // itself every access still fails.
    *handle.versionNode = base | 3;
    ASSERT_EQ(kAtomicSafetyOk, Handle::Release(handle));
    EXPECT_EQ(base + Handle::kVersionStep, *handle.versionNode);
    const Handle staleWithGrants{handle.versionNode, static_cast<std::int32_t>(base) | 3};
    EXPECT_FALSE(Reads(staleWithGrants));
    EXPECT_FALSE(Writes(staleWithGrants));
}

TEST(AtomicSafetyHandle, UndisposableHandleFailsOnlyTheDeallocateCheck)
{
    Handle handle = NewHandle();
    Handle undisposable = handle;
    Handle::PrepareUndisposable(undisposable);
    EXPECT_EQ(kAtomicSafetyBufferDeallocated, Handle::CheckDeallocate(undisposable));
    EXPECT_TRUE(Reads(undisposable));
    EXPECT_TRUE(Writes(undisposable));
    EXPECT_TRUE(Deallocates(handle));
    {
        // Releasing through the undisposable handle is refused and leaves the buffer alive.
        LogCapture capture;
        EXPECT_EQ(kAtomicSafetyHandleReleased, Handle::Release(undisposable));
        EXPECT_EQ(1u, capture.Entries().size());
        EXPECT_TRUE(Reads(handle));
    }

    // A word with access bits set blocks deallocation even for a disposable handle.
    *handle.versionNode |= 1;
    EXPECT_FALSE(Deallocates(handle));
    *handle.versionNode &= ~1u;
    Handle::Release(handle);
    EXPECT_FALSE(Reads(undisposable));
}

TEST(AtomicSafetyHandle, ThreadsCreateAndReleaseHandlesIndependently)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t, &failures]
            {
                Handle held[4];
                for (int round = 0; round < kRounds; ++round)
                {
                    for (Handle& handle : held)
                    {
                        if (Handle::Create(handle) != kAtomicSafetyOk || !Writes(handle))
                            ++failures[t];
                    }
                    for (Handle& handle : held)
                    {
                        if (Handle::Release(handle) != kAtomicSafetyOk || Reads(handle))
                            ++failures[t];
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0, failures[t]) << "thread " << t;
}
} // namespace
