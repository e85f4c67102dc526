#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
// The answer is cached per thread; storing a new main-thread identity must still change it at once,
// on the thread that asked before as well as on the one that becomes the main thread.
TEST(ThreadIdentity, MainThreadTestFollowsTheStoredIdentity)
{
    const ThreadId mainThread = GetMainThreadIdentity();
    ASSERT_TRUE(pthread_equal(mainThread, GetCurrentThreadIdentity()));
    EXPECT_TRUE(CurrentThreadIsMainThread());

    bool workerBefore = true;
    bool workerAsMain = false;
    bool workerAfter = true;
    std::thread worker(
        [&]
        {
            workerBefore = CurrentThreadIsMainThread();
            // The main thread waits in join meanwhile and allocates nothing.
            SetMainThreadIdentity(GetCurrentThreadIdentity());
            workerAsMain = CurrentThreadIsMainThread();
            SetMainThreadIdentity(mainThread);
            workerAfter = CurrentThreadIsMainThread();
        });
    worker.join();
    EXPECT_FALSE(workerBefore);
    EXPECT_TRUE(workerAsMain);
    EXPECT_FALSE(workerAfter);
    EXPECT_TRUE(CurrentThreadIsMainThread());
    EXPECT_TRUE(pthread_equal(GetMainThreadIdentity(), mainThread));
}
} // namespace
