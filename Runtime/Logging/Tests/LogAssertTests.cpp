#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
struct PrintedEntry
{
    int logType;
    std::string format;
    std::string text;
    bool operator==(const PrintedEntry&) const = default;
};

std::vector<PrintedEntry> s_Printed;
std::vector<std::string> s_SecondPrinter;

std::string FormatArguments(const char* format, va_list args)
{
    char buffer[4096];
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

bool RecordingPrinter(int logType, const char* format, va_list args)
{
    s_Printed.push_back({logType, format, FormatArguments(format, args)});
    return true;
}

bool SecondPrinter(int, const char* format, va_list args)
{
    s_SecondPrinter.push_back(FormatArguments(format, args));
    return true;
}

void PrintTo(const PrintedEntry& entry, std::ostream* os)
{
    *os << "{" << entry.logType << ", " << testing::PrintToString(entry.format) << ", "
        << testing::PrintToString(entry.text) << "}";
}

// Every test starts from the initial stack-trace table and a recording printer, and captures the
// log output and the log callbacks.
class LogAssertTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Printed.clear();
        s_SecondPrinter.clear();
        for (int type = 0; type < kLogTypeCount; ++type)
            m_SavedTable[type] = GetStackTraceLogType(type);
        ASSERT_TRUE(AddLogPrinter(RecordingPrinter));
        ASSERT_TRUE(m_Capture.IsValid());
    }

    void TearDown() override
    {
        RemoveLogPrinter(RecordingPrinter);
        RemoveLogPrinter(SecondPrinter);
        for (int type = 0; type < kLogTypeCount; ++type)
            SetStackTraceLogType(type, m_SavedTable[type]);
    }

    LogCapture m_Capture;
    int m_SavedTable[kLogTypeCount] = {};
};

TEST(LogTypeFromMode, FollowsTheBitPrecedence)
{
    const struct
    {
        int mode;
        LogType expected;
    } cases[] = {
        {0x20000, kLogTypeException}, {0x20104, kLogTypeException}, {0x20001, kLogTypeException},
        {0x1, kLogTypeError},         {0x10, kLogTypeError},        {0x40, kLogTypeError},
        {0x100, kLogTypeError},       {0x800, kLogTypeError},       {0x2000, kLogTypeError},
        {0x100000, kLogTypeError},    {0x11, kLogTypeError},        {0x8011, kLogTypeError},
        {0x40001, kLogTypeError},     {0x201, kLogTypeError},       {0x2, kLogTypeAssert},
        {0x200000, kLogTypeAssert},   {0x202, kLogTypeAssert},      {0x80, kLogTypeWarning},
        {0x200, kLogTypeWarning},     {0x1000, kLogTypeWarning},    {0x4, kLogTypeLog},
        {0x0, kLogTypeLog},           {0x40000, kLogTypeLog},       {0x8, kLogTypeLog},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetLogTypeFromMode(c.mode), c.expected) << "mode 0x" << std::hex << c.mode;
}

struct ReportCase
{
    const char* name;
    int mode;
    int errorNum;
    int stackTraceType; // applied to the report's log type; -1 keeps the initial table
    const char* output;
    PrintedEntry printed;
};

TEST_F(LogAssertTest, ReportLogMessage_WritesExactBytes_ToTheOutputAndThePrinters)
{
    const ReportCase cases[] = {
        {"error", 1, 0, -1, "boom\n \n(Filename: a.cpp Line: 7)\n\n", {0, "%s\n\n", "boom\n\n"}},
        {"error number",
         1,
         42,
         -1,
         "boom\n \n(Error: 42 Filename: a.cpp Line: 7)\n\n",
         {0, "%s (Error: %d)\n\n", "boom (Error: 42)\n\n"}},
        {"assert",
         2,
         0,
         -1,
         "boom\n \n(Filename: a.cpp Line: 7)\n\n",
         {1, "%s\n\n", "Assertion failed: boom\n\n\n"}},
        {"assert with error number",
         2,
         5,
         -1,
         "boom\n \n(Error: 5 Filename: a.cpp Line: 7)\n\n",
         {1, "%s (Error: %d)\n\n", "boom (Error: 5)\n\n"}},
        {"plain log", 4, 0, -1, "boom\n", {3, "%s\n\n", "boom\n\n"}},
        {"log with script traces",
         4,
         0,
         kStackTraceScriptOnly,
         "boom\n \n(Filename: a.cpp Line: 7)\n\n",
         {3, "%s\n\n", "boom\n\n"}},
        {"warning", 512, 0, -1, "boom\n \n(Filename: a.cpp Line: 7)\n\n", {2, "%s\n\n", "boom\n\n"}},
        // 0x200 decorates a warning even when its stack-trace type is None; 0x100 does for errors.
        {"warning without traces",
         512,
         0,
         kStackTraceNone,
         "boom\n \n(Filename: a.cpp Line: 7)\n\n",
         {2, "%s\n\n", "boom\n\n"}},
        {"0x100 error without traces",
         0x100,
         0,
         kStackTraceNone,
         "boom\n \n(Filename: a.cpp Line: 7)\n\n",
         {0, "%s\n\n", "boom\n\n"}},
        {"error without traces", 1, 0, kStackTraceNone, "boom\n", {0, "%s\n\n", "boom\n\n"}},
        {"error number without traces",
         1,
         9,
         kStackTraceNone,
         "boom\n",
         {0, "%s (Error: %d)\n\n", "boom (Error: 9)\n\n"}},
        {"registration error",
         17,
         0,
         -1,
         "boom\n \n(Filename: a.cpp Line: 7)\n\n",
         {0, "%s\n\n", "boom\n\n"}},
        {"exception", 0x20104, 0, -1, "boom\n \n(Filename: a.cpp Line: 7)\n\n", {4, "%s\n\n", "boom\n\n"}},
        {"error without stack trace, Full",
         0x40001,
         0,
         kStackTraceFull,
         "boom\n \n(Filename: a.cpp Line: 7)\n\n",
         {0, "%s\n\n", "boom\n\n"}},
    };
    for (const ReportCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int logType = GetLogTypeFromMode(c.mode);
        if (c.stackTraceType >= 0)
            SetStackTraceLogType(logType, c.stackTraceType);
        LogCapture capture;
        s_Printed.clear();

        ReportLogMessage("boom", c.errorNum, "a.cpp", 7, c.mode, 0, 0, 0);

        EXPECT_EQ(capture.Output(), c.output);
        EXPECT_EQ(s_Printed, (std::vector<PrintedEntry>{c.printed}));
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].logType, logType);
        EXPECT_EQ(entries[0].stackTrace, "");
        EXPECT_EQ(entries[0].strippedStackTrace, "");
        SetStackTraceLogType(logType, m_SavedTable[logType]);
    }
}

TEST_F(LogAssertTest, Dispatcher_WithRecordTraces_DecoratesByTheNewlineRule)
{
    struct DispatchCase
    {
        const char* name;
        const char* message;
        const char* stackTrace;
        const char* strippedStackTrace;
        int errorNum;
        int mode;
        const char* output;
        PrintedEntry printed;
    };
    const DispatchCase cases[] = {
        // Without any trace pointer and without a newline the entry stays on one line.
        {"no traces",
         "boom",
         nullptr,
         nullptr,
         0,
         1,
         "boom (Filename: f.cpp Line: 3)\n",
         {0, "%s\n\n", "boom\n\n"}},
        {"no traces, error number",
         "boom",
         nullptr,
         nullptr,
         5,
         1,
         "boom (Error: 5 Filename: f.cpp Line: 3)\n",
         {0, "%s (Error: %d)\n\n", "boom (Error: 5)\n\n"}},
        {"newline in message",
         "two\nlines",
         nullptr,
         nullptr,
         0,
         1,
         "two\nlines \n(Filename: f.cpp Line: 3)\n\n",
         {0, "%s\n\n", "two\nlines\n\n"}},
        {"managed exception",
         "Oops",
         "at Full()",
         "at Stripped()",
         0,
         0x20104,
         "Oops\nat Full() \n(Filename: f.cpp Line: 3)\n\n",
         {4, "%s\n\n", "Oops\n\n"}},
        // The cleaned log of an assert takes the stripped trace.
        {"assert with traces",
         "bad",
         "at Full()",
         "at Stripped()",
         0,
         2,
         "bad\nat Full() \n(Filename: f.cpp Line: 3)\n\n",
         {1, "%s\n\n", "Assertion failed: bad\nat Stripped()\n\n"}},
        {"assert without stripped trace",
         "bad",
         "at Full()",
         nullptr,
         0,
         2,
         "bad\nat Full() \n(Filename: f.cpp Line: 3)\n\n",
         {1, "%s\n\n", "Assertion failed: bad\n\n"}},
    };
    for (const DispatchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        s_Printed.clear();
        LogMessageRecord record = {
            c.message, c.strippedStackTrace, c.stackTrace, c.errorNum, "f.cpp", 3, c.mode, 0, 0, 0};
        DispatchLogMessage(record);
        EXPECT_EQ(capture.Output(), c.output);
        EXPECT_EQ(s_Printed, (std::vector<PrintedEntry>{c.printed}));
    }
}

TEST_F(LogAssertTest, Report_ToleratesNullTexts)
{
    ReportLogMessage(nullptr, 0, nullptr, 12, kLogModeError, 0, 0, 0);
    EXPECT_EQ(m_Capture.Output(), "\n \n(Filename:  Line: 12)\n\n");
    const std::vector<LogCapture::Entry> entries = m_Capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "");
    EXPECT_EQ(entries[0].file, "");
}

TEST_F(LogAssertTest, Callbacks_SeeTheWholeRecord_BeforeAnyTextIsWritten)
{
    ReportLogMessage("first", 3, "x.cpp", 11, kLogModeWarning, 1234, 56, 0x1122334455667788ull);
    const std::vector<LogCapture::Entry> entries = m_Capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    const LogCapture::Entry& entry = entries[0];
    EXPECT_EQ(entry.message, "first");
    EXPECT_EQ(entry.errorNum, 3);
    EXPECT_EQ(entry.file, "x.cpp");
    EXPECT_EQ(entry.line, 11);
    EXPECT_EQ(entry.mode, kLogModeWarning);
    EXPECT_EQ(entry.instanceID, 1234);
    EXPECT_EQ(entry.identifier, 56);
    EXPECT_EQ(entry.extra, 0x1122334455667788ull);
    EXPECT_EQ(entry.logType, kLogTypeWarning);
    EXPECT_TRUE(entry.isMainThread);
    EXPECT_TRUE(entry.hasStackTrace);
    EXPECT_TRUE(entry.hasStrippedStackTrace);
    EXPECT_EQ(entry.outputBeforeCallback, "");
    EXPECT_EQ(s_Printed.size(), 1u);
    EXPECT_NE(m_Capture.Output(), "");
}

TEST_F(LogAssertTest, Callbacks_OnAnotherThread_AreToldTheyAreNotOnTheMainThread)
{
    std::thread worker([] { ReportLogMessage("from worker", 0, "w.cpp", 1, kLogModeLog, 0, 0, 0); });
    worker.join();
    const std::vector<LogCapture::Entry> entries = m_Capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].isMainThread);
    EXPECT_EQ(m_Capture.Output(), "from worker\n");
}

// A callback that reports again from inside its own call, and once from another thread.
int s_ReentrantCalls = 0;
void ReportFromCallback(void*, const LogMessageRecord& record, int, bool)
{
    ++s_ReentrantCalls;
    if (std::string(record.message) != "outer")
        return;
    ReportLogMessage("inner", 0, "r.cpp", 2, kLogModeError, 0, 0, 0);
    // The flag is per thread: a report on another thread meanwhile goes through.
    std::thread other([] { ReportLogMessage("other thread", 0, "o.cpp", 4, kLogModeLog, 0, 0, 0); });
    other.join();
}

TEST_F(LogAssertTest, ReportFromInsideTheDispatcher_IsDropped_OnlyOnThatThread)
{
    s_ReentrantCalls = 0;
    ASSERT_TRUE(GetGlobalCallbackLists().logMessage.Register(ReportFromCallback, nullptr));
    ReportLogMessage("outer", 0, "r.cpp", 1, kLogModeLog, 0, 0, 0);
    GetGlobalCallbackLists().logMessage.Unregister(ReportFromCallback, nullptr);

    // The callbacks ran for "outer" and for the other thread's report, never for "inner"; the
    // other thread's entry was written while "outer" was still in its callbacks.
    EXPECT_EQ(s_ReentrantCalls, 2);
    const std::vector<LogCapture::Entry> entries = m_Capture.Entries();
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : entries)
        messages.push_back(entry.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"outer", "other thread"}));
    EXPECT_EQ(m_Capture.Output(), "other thread\nouter\n");

    // The flag is cleared after the report: the next one goes through again.
    ReportLogMessage("after", 0, "r.cpp", 5, kLogModeLog, 0, 0, 0);
    EXPECT_EQ(m_Capture.Entries().size(), 3u);
}

TEST_F(LogAssertTest, FullStackTraces_PutTheSameNativeTraceIntoBothFields)
{
    SetStackTraceLogType(kLogTypeError, kStackTraceFull);
    ReportLogMessage("traced", 0, "t.cpp", 9, kLogModeError, 0, 0, 0);
    // Other log types keep their own setting.
    ReportLogMessage("not traced", 0, "t.cpp", 10, kLogModeWarning, 0, 0, 0);

    const std::vector<LogCapture::Entry> entries = m_Capture.Entries();
    ASSERT_EQ(entries.size(), 2u);
    const std::string& trace = entries[0].stackTrace;
    // The trace is the reporting thread's own: it passes through the reporter.
    EXPECT_NE(trace.find("FullStackTraces"), std::string::npos) << trace;
    EXPECT_EQ(entries[0].strippedStackTrace, trace);
    EXPECT_EQ(entries[1].stackTrace, "");
    EXPECT_EQ(m_Capture.Output(), "traced\n" + trace + " \n(Filename: t.cpp Line: 9)\n\n" +
                                      "not traced\n \n(Filename: t.cpp Line: 10)\n\n");
}

TEST_F(LogAssertTest, Printers_EachGetAFreshArgumentList_AndStopAfterRemovalOrCleanup)
{
    ASSERT_TRUE(AddLogPrinter(SecondPrinter));
    ReportLogMessage("twice", 77, "p.cpp", 1, kLogModeError, 0, 0, 0);
    EXPECT_EQ(s_Printed, (std::vector<PrintedEntry>{{0, "%s (Error: %d)\n\n", "twice (Error: 77)\n\n"}}));
    EXPECT_EQ(s_SecondPrinter, (std::vector<std::string>{"twice (Error: 77)\n\n"}));

    RemoveLogPrinter(SecondPrinter);
    RemoveLogPrinter(SecondPrinter); // unknown now: nothing happens
    ReportLogMessage("once", 0, "p.cpp", 2, kLogModeLog, 0, 0, 0);
    EXPECT_EQ(s_SecondPrinter.size(), 1u);
    EXPECT_EQ(s_Printed.size(), 2u);

    // After the shutdown free, reports still reach the log output; the list is rebuilt on use.
    CleanupLogPrinters();
    ReportLogMessage("late", 0, "p.cpp", 3, kLogModeLog, 0, 0, 0);
    EXPECT_EQ(s_Printed.size(), 2u);
    EXPECT_EQ(m_Capture.Output(), "twice\n \n(Error: 77 Filename: p.cpp Line: 1)\n\nonce\nlate\n");
    EXPECT_TRUE(AddLogPrinter(RecordingPrinter));
    ReportLogMessage("again", 0, "p.cpp", 4, kLogModeLog, 0, 0, 0);
    EXPECT_EQ(s_Printed.size(), 3u);
}

TEST_F(LogAssertTest, LogPrintf_WritesTheFormattedTextOnly)
{
    LogPrintf("%d%% of %s\n", 50, "x");
    EXPECT_EQ(m_Capture.Output(), "50% of x\n");
    EXPECT_TRUE(m_Capture.Entries().empty());
    EXPECT_TRUE(s_Printed.empty());
}

TEST_F(LogAssertTest, LogPrintLongText_PrintsOneLinePerPiece)
{
    const std::string longLine(3000, 'x');
    const struct
    {
        const char* name;
        std::string text;
        int maxLineLength;
        std::string expected;
    } cases[] = {
        {"blank lines skipped", "a\r\n\r\nb", -1, "a\nb\n"},
        {"leading and trailing breaks", "\n\r\nabc\n\n", -1, "abc\n"},
        {"default maximum", longLine, -1,
         std::string(1023, 'x') + "\n" + std::string(1023, 'x') + "\n" + std::string(954, 'x') + "\n"},
        {"cut continues the line", "abcdefg\nhi", 3, "abc\ndef\ng\nhi\n"},
        {"line of exactly the maximum", "abc\ndef", 3, "abc\ndef\n"},
        {"empty", "", -1, ""},
        {"only breaks", "\r\n\n", -1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        LogPrintLongText(c.text.c_str(), c.maxLineLength);
        EXPECT_EQ(capture.Output(), c.expected);
    }
}

TEST_F(LogAssertTest, LogPrintLongText_RefusesAMaximumThatCannotAdvance)
{
    for (int maximum : {0, -2})
    {
        LogCapture capture;
        LogPrintLongText("abc", maximum);
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].logType, kLogTypeError);
        EXPECT_EQ(capture.Output().find("abc\n"), std::string::npos);
    }
}

TEST_F(LogAssertTest, StackTraceTable_SetsAllOrOne_AndRefusesBadInput)
{
    SetAllStackTraceLogTypes(kStackTraceFull);
    for (int type = 0; type < kLogTypeCount; ++type)
        EXPECT_EQ(GetStackTraceLogType(type), kStackTraceFull) << type;
    SetStackTraceLogType(kLogTypeWarning, kStackTraceNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeWarning), kStackTraceNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeError), kStackTraceFull);

    // The reports below would carry native traces under Full; keep the output short.
    SetAllStackTraceLogTypes(kStackTraceNone);
    SetStackTraceLogType(kLogTypeCount, kStackTraceFull);
    SetStackTraceLogType(-1, kStackTraceFull);
    SetStackTraceLogType(kLogTypeLog, 3);
    SetAllStackTraceLogTypes(-1);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeCount), kStackTraceNone);
    for (int type = 0; type < kLogTypeCount; ++type)
        EXPECT_EQ(GetStackTraceLogType(type), kStackTraceNone) << type;

    const std::vector<LogCapture::Entry> entries = m_Capture.Entries();
    ASSERT_EQ(entries.size(), 5u);
    for (const LogCapture::Entry& entry : entries)
        EXPECT_EQ(entry.logType, kLogTypeError);
}

// Exits with 0 when the table holds its initial values, else with 10 + the first differing type.
[[noreturn]] void ExitWithInitialTableCheck()
{
    const int expected[kLogTypeCount] = {1, 1, 1, 0, 1, 1};
    for (int type = 0; type < kLogTypeCount; ++type)
    {
        if (GetStackTraceLogType(type) != expected[type])
            std::_Exit(10 + type);
    }
    std::_Exit(0);
}

TEST(LogAssertInitialState, StackTraceTable_StartsScriptOnlyButForLog)
{
    // Checked in a freshly started process: the table as the runtime starts with it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithInitialTableCheck(), testing::ExitedWithCode(0), "");
}
} // namespace
