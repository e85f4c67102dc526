#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

namespace
{
template <class Function>
auto OnOtherThread(Function function)
{
    decltype(function()) result{};
    std::thread other([&] { result = function(); });
    other.join();
    return result;
}

TEST(Mutex, IsLockedMeansHeldByAnotherThread)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_FALSE(OnOtherThread([&] { return mutex.IsLocked(); }));

    mutex.Lock();
    EXPECT_FALSE(mutex.IsLocked()); // the owner's own try succeeds on a recursive mutex
    EXPECT_TRUE(OnOtherThread([&] { return mutex.IsLocked(); }));
    // Asking did not take or keep the lock for the owner.
    mutex.Unlock();
    EXPECT_FALSE(OnOtherThread([&] { return mutex.IsLocked(); }));
}

TEST(Mutex, TryLockFailsOnlyWhileAnotherThreadHoldsIt)
{
    Mutex mutex;
    ASSERT_TRUE(mutex.TryLock());
    EXPECT_TRUE(mutex.TryLock()); // recursion by the owner
    EXPECT_FALSE(OnOtherThread([&] { return mutex.TryLock(); }));
    mutex.Unlock();
    EXPECT_FALSE(OnOtherThread([&] { return mutex.TryLock(); })); // still held once
    mutex.Unlock();

    EXPECT_TRUE(OnOtherThread(
        [&]
        {
            const bool taken = mutex.TryLock();
            if (taken)
                mutex.Unlock();
            return taken;
        }));
}

TEST(Mutex, AutoLockHoldsForItsScope)
{
    Mutex mutex;
    {
        Mutex::AutoLock outer(mutex);
        Mutex::AutoLock inner(mutex);
        EXPECT_TRUE(OnOtherThread([&] { return mutex.IsLocked(); }));
    }
    EXPECT_FALSE(OnOtherThread([&] { return mutex.IsLocked(); }));
}

TEST(Mutex, BlockUntilUnlockedReturnsOnlyAfterTheHolderReleases)
{
    Mutex mutex;
    Semaphore holding;
    std::atomic<bool> released{false};
    bool releasedBeforeReturn = false;

    mutex.Lock();
    std::thread waiter(
        [&]
        {
            holding.Signal();
            mutex.BlockUntilUnlocked();
            releasedBeforeReturn = released.load();
        });
    holding.WaitForSignal();
    // The waiter is blocked or about to block; it must not return before this release.
    released.store(true);
    mutex.Unlock();
    waiter.join();
    EXPECT_TRUE(releasedBeforeReturn);
    // The waiter did not keep the lock.
    EXPECT_FALSE(OnOtherThread([&] { return mutex.IsLocked(); }));
}

TEST(Mutex, SerialisesConcurrentUpdates)
{
    Mutex mutex;
    long counter = 0; // plain data: only the mutex orders the updates
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    std::thread threads[kThreads];
    for (std::thread& thread : threads)
    {
        thread = std::thread(
            [&]
            {
                for (int i = 0; i < kIncrements; ++i)
                {
                    Mutex::AutoLock lock(mutex);
                    ++counter;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kIncrements);
}
} // namespace
