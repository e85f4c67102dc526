#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Logging/LogOutput.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Counts reports without keeping them, for runs with many messages; log output goes nowhere.
class ReportCounter
{
public:
    ReportCounter() : m_Previous(GetLogOutputStream()), m_Sink(std::fopen("/dev/null", "w"))
    {
        SetLogOutputStream(m_Sink);
        GetGlobalCallbackLists().logMessage.Register(&ReportCounter::OnLogMessage, this);
    }
    ~ReportCounter()
    {
        GetGlobalCallbackLists().logMessage.Unregister(&ReportCounter::OnLogMessage, this);
        SetLogOutputStream(m_Previous == stdout ? nullptr : m_Previous);
        if (m_Sink != nullptr)
            std::fclose(m_Sink);
    }
    int Count() const { return m_Count.load(); }

private:
    static void OnLogMessage(void* userData, const LogMessageRecord&, int, bool)
    {
        static_cast<ReportCounter*>(userData)->m_Count.fetch_add(1);
    }

    FILE* m_Previous;
    FILE* m_Sink;
    std::atomic<int> m_Count{0};
};

size_t CountMessage(const std::vector<LogCapture::Entry>& entries, const std::string& text)
{
    size_t n = 0;
    for (const LogCapture::Entry& e : entries)
        n += e.message == text ? 1 : 0;
    return n;
}

// The remembered set exists only between run-time initialisation and clean-up, which run for the
// whole executable: tests that need it run in a child process.
#define RUN_WITH_RUNTIME_INITIALIZED(body)                                                                   \
    EXPECT_EXIT(                                                                                             \
        {                                                                                                    \
            ExecuteRuntimeInitializations();                                                                 \
            body;                                                                                            \
            ExecuteRuntimeCleanups();                                                                        \
            _exit(testing::Test::HasFailure() ? 1 : 0);                                                      \
        },                                                                                                   \
        testing::ExitedWithCode(0), "")

TEST(LogMessageOnce, ReportsEveryTimeWhileTheRuntimeIsNotInitialized)
{
    LogCapture capture;
    const core::string message("before initialisation");
    LogMessageOnce(message, kLogModeWarning, 7);
    LogMessageOnce(message, kLogModeWarning, 7);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "before initialisation");
    EXPECT_EQ(entries[0].mode, kLogModeWarning);
    EXPECT_EQ(entries[0].instanceID, 7);
    EXPECT_EQ(entries[0].file, "");
    EXPECT_EQ(entries[0].line, 0);
}

TEST(LogMessageOnceDeathTest, ReportsOnlyTheFirstTimeForTheSameObjectModeAndText)
{
    RUN_WITH_RUNTIME_INITIALIZED({
        LogCapture capture;
        const core::string text("missing render target");
        LogMessageOnce(text, kLogModeAlwaysDecorateA, 3);
        LogMessageOnce(text, kLogModeAlwaysDecorateA, 3);
        EXPECT_EQ(CountMessage(capture.Entries(), "missing render target"), 1u);

        // Another mode, another object, or a text that is a prefix of it is a different key.
        LogMessageOnce(text, kLogModeWarning, 3);
        LogMessageOnce(text, kLogModeAlwaysDecorateA, 4);
        LogMessageOnce(core::string("missing render"), kLogModeAlwaysDecorateA, 3);
        LogMessageOnce(core::string("missing render target!"), kLogModeAlwaysDecorateA, 3);
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        EXPECT_EQ(entries.size(), 5u);
        EXPECT_EQ(CountMessage(entries, "missing render target"), 3u);

        ClearLogMessageOnceCache();
        LogMessageOnce(text, kLogModeAlwaysDecorateA, 3);
        LogMessageOnce(text, kLogModeAlwaysDecorateA, 3);
        EXPECT_EQ(capture.Entries().size(), 6u);
    });
}

TEST(LogMessageOnceDeathTest, RemembersItsOwnCopyOfOutsideText)
{
    RUN_WITH_RUNTIME_INITIALIZED({
        LogCapture capture;
        char buffer[] = "shader keyword overflow";
        core::string outside;
        outside.AssignExternal(buffer, sizeof(buffer) - 1);
        LogMessageOnce(outside, kLogModeWarning, 0);
        // The caller reuses its buffer; the remembered key must not change with it.
        buffer[0] = 'S';
        LogMessageOnce(core::string("shader keyword overflow"), kLogModeWarning, 0);
        LogMessageOnce(core::string("Shader keyword overflow"), kLogModeWarning, 0);
        EXPECT_EQ(capture.Entries().size(), 2u);
    });
}

TEST(LogMessageOnceDeathTest, ReportsEveryTimeAgainAfterRuntimeCleanup)
{
    EXPECT_EXIT(
        {
            ExecuteRuntimeInitializations();
            ExecuteRuntimeCleanups();
            LogCapture capture;
            LogMessageOnce(core::string("after cleanup"), kLogModeWarning, 0);
            LogMessageOnce(core::string("after cleanup"), kLogModeWarning, 0);
            ClearLogMessageOnceCache();
            _exit(capture.Entries().size() == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(LogMessageOnceDeathTest, TheRememberedSetIsBounded)
{
    RUN_WITH_RUNTIME_INITIALIZED({
        ReportCounter counter;
        for (size_t i = 0; i < kLogMessageOnceMaxKeys; ++i)
            LogMessageOnce(FormatString("message %zu", i), kLogModeWarning, 0);
        EXPECT_EQ(counter.Count(), static_cast<int>(kLogMessageOnceMaxKeys));
        LogMessageOnce(FormatString("message %d", 0), kLogModeWarning, 0);
        EXPECT_EQ(counter.Count(), static_cast<int>(kLogMessageOnceMaxKeys));

        // One key past the bound starts over, so an old message can appear once more.
        LogMessageOnce(core::string("one too many"), kLogModeWarning, 0);
        LogMessageOnce(FormatString("message %d", 0), kLogModeWarning, 0);
        LogMessageOnce(core::string("one too many"), kLogModeWarning, 0);
        EXPECT_EQ(counter.Count(), static_cast<int>(kLogMessageOnceMaxKeys) + 2);
    });
}

TEST(LogMessageOnceDeathTest, ConcurrentCallersReportEachMessageOnce)
{
    RUN_WITH_RUNTIME_INITIALIZED({
        ReportCounter counter;
        constexpr int kThreads = 4;
        constexpr int kMessages = 50;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                []
                {
                    for (int round = 0; round < 3; ++round)
                    {
                        for (int m = 0; m < kMessages; ++m)
                            LogMessageOnce(FormatString("gl error %d", m), kLogModeAlwaysDecorateA, 1);
                    }
                });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(counter.Count(), kMessages);
    });
}
} // namespace
