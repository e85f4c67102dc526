#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

namespace
{
TEST(Semaphore, DataWrittenBeforeSignalIsSeenAfterTheWait)
{
    struct Exchange
    {
        Semaphore ready;
        Semaphore answered;
        std::vector<std::string> request; // plain data: only the semaphore orders it
        std::string answer;
    } exchange;

    std::thread worker(
        [&]
        {
            if (!exchange.ready.WaitForSignal())
                return;
            for (const std::string& word : exchange.request)
                exchange.answer += word;
            exchange.answered.Signal();
        });
    exchange.request = {"sema", "phore"};
    exchange.ready.Signal();
    ASSERT_TRUE(exchange.answered.WaitForSignal());
    EXPECT_EQ(exchange.answer, "semaphore");
    worker.join();
}

TEST(Semaphore, CountsSignalsGivenBeforeTheWaits)
{
    Semaphore semaphore;
    for (int i = 0; i < 3; ++i)
        semaphore.Signal();
    // Three counts are there: three waits return without another thread.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(semaphore.WaitForSignal());

    // A fourth wait blocks until the next signal.
    std::atomic<bool> fourthReturned{false};
    std::thread waiter(
        [&]
        {
            semaphore.WaitForSignal();
            fourthReturned.store(true);
        });
    Thread::Sleep(0.02);
    EXPECT_FALSE(fourthReturned.load());
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(fourthReturned.load());
}

TEST(Semaphore, EveryWaiterIsWokenByItsOwnSignal)
{
    Semaphore semaphore;
    std::atomic<int> woken{0};
    constexpr int kWaiters = 4;
    std::thread waiters[kWaiters];
    for (std::thread& waiter : waiters)
    {
        waiter = std::thread(
            [&]
            {
                if (semaphore.WaitForSignal())
                    woken.fetch_add(1);
            });
    }
    for (int i = 0; i < kWaiters; ++i)
        semaphore.Signal();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), kWaiters);
}

std::atomic<int> s_InterruptsHandled{0};

void CountInterrupt(int)
{
    s_InterruptsHandled.fetch_add(1);
}

TEST(Semaphore, AWaitInterruptedBySignalHandlersKeepsWaiting)
{
    // Without SA_RESTART the handler makes the system's wait fail with EINTR.
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = &CountInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    struct sigaction previous;
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    s_InterruptsHandled.store(0);

    Semaphore semaphore;
    std::atomic<bool> waiting{false};
    std::atomic<bool> returned{false};
    bool result = false;
    std::thread waiter(
        [&]
        {
            waiting.store(true);
            result = semaphore.WaitForSignal();
            returned.store(true);
        });
    while (!waiting.load())
        Thread::Sleep(0.001);

    // Interrupt the wait several times; pauses between them let the waiter get back into it.
    for (int i = 0; i < 5; ++i)
    {
        const int before = s_InterruptsHandled.load();
        pthread_kill(waiter.native_handle(), SIGUSR1);
        while (s_InterruptsHandled.load() == before)
            Thread::Sleep(0.001);
        Thread::Sleep(0.005);
        EXPECT_FALSE(returned.load()) << "the wait ended on interrupt " << i;
    }

    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(result);
    sigaction(SIGUSR1, &previous, nullptr);
}
} // namespace
