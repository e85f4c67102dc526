#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
std::vector<std::string> ToStdStrings(const CommandLineStrings& strings)
{
    std::vector<std::string> result;
    for (const core::string& s : strings)
        result.emplace_back(s.c_str(), s.size());
    return result;
}

// The command line is process-wide: every test parses its own arguments and puts back the store,
// the batch-mode flag and the stack-trace settings it found.
class CommandLineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCount = GetCommandLineArgCount();
        m_SavedArgs = GetCommandLineArgs();
        m_SavedBatchmode = IsBatchmode();
        for (int type = 0; type < kLogTypeCount; ++type)
            m_SavedStackTraceTypes[type] = GetStackTraceLogType(type);
    }

    void TearDown() override
    {
        ParseCommandLine(m_SavedCount, m_SavedArgs);
        SetIsBatchmode(m_SavedBatchmode);
        for (int type = 0; type < kLogTypeCount; ++type)
            SetStackTraceLogType(type, m_SavedStackTraceTypes[type]);
    }

    // Stores the given arguments (the program path included) as the command line. The texts stay
    // alive until the test ends, as the store requires.
    void Parse(const std::vector<std::string>& arguments)
    {
        m_Texts = arguments;
        m_Pointers.clear();
        for (std::string& text : m_Texts)
            m_Pointers.push_back(text.data());
        m_Pointers.push_back(nullptr);
        ParseCommandLine(static_cast<int>(m_Texts.size()), m_Pointers.data());
    }

    std::vector<std::string> m_Texts;
    std::vector<char*> m_Pointers;

private:
    int m_SavedCount = 0;
    char** m_SavedArgs = nullptr;
    bool m_SavedBatchmode = false;
    int m_SavedStackTraceTypes[kLogTypeCount] = {};
};

struct PresenceCase
{
    std::vector<std::string> arguments;
    const char* name;
    bool present;
};

TEST_F(CommandLineTest, OptionPresenceMatchesWholeArgumentsIgnoringAsciiCase)
{
    const PresenceCase cases[] = {
        {{"player", "-batchmode"}, "batchmode", true},
        {{"player", "-BatchMode"}, "batchmode", true},
        {{"player", "-batchmode"}, "BATCHMODE", true},
        {{"player", "--batchmode"}, "batchmode", false},
        {{"player", "-batchmode=1"}, "batchmode", false},
        {{"player", "-batch"}, "batchmode", false},
        {{"player", "batchmode"}, "batchmode", false},
        {{"player", "-width", "1024"}, "1024", false},
        {{"player", "-a["}, "A{", false}, // only letters fold
        {{"player", "-x", "", "-logfile"}, "logfile", true},
        {{"-logfile"}, "logfile", true}, // the program path takes part too
        {{"player"}, "player", false},
    };
    for (const PresenceCase& c : cases)
    {
        Parse(c.arguments);
        EXPECT_EQ(HasCommandLineArgument(core::string(c.name)), c.present)
            << testing::PrintToString(c.arguments) << " name " << c.name;
    }
}

struct ValueCase
{
    std::vector<std::string> arguments;
    const char* name;
    std::vector<std::string> values;
};

TEST_F(CommandLineTest, OptionValuesFollowTheFirstOccurrence)
{
    const ValueCase cases[] = {
        {{"player", "-width", "1024", "-x"}, "width", {"1024"}},
        {{"player", "-offset", "-5", "7", "-y"}, "offset", {"-5", "7"}},
        {{"player", "-opt", "-", "z"}, "opt", {"-", "z"}},
        {{"player", "-opt", "a", "", "b"}, "opt", {"a"}},
        {{"player", "-opt", "", "b"}, "opt", {}},
        {{"player", "-a", "1", "-a", "2"}, "a", {"1"}},
        {{"player", "-a", "-a", "2"}, "a", {}},
        {{"player", "-logfile"}, "logfile", {}},
        {{"player", "-Path", "/tmp/a b", "c"}, "path", {"/tmp/a b", "c"}},
        {{"player", "-n", "--5"}, "n", {}},
        {{"player", "-n", "-.5"}, "n", {}},
        {{"player", "-n", "-0x1f", "-9"}, "n", {"-0x1f", "-9"}},
        {{"player", "width", "1024"}, "width", {}},
        {{"player", "-other", "1"}, "width", {}},
    };
    for (const ValueCase& c : cases)
    {
        Parse(c.arguments);
        SCOPED_TRACE(testing::PrintToString(c.arguments) + " name " + c.name);
        const CommandLineStrings values = GetCommandLineOptionValues(core::string(c.name));
        EXPECT_EQ(ToStdStrings(values), c.values);
        for (const core::string& value : values)
            EXPECT_EQ(value.get_memory_label(), kMemString);

        const core::string first = GetCommandLineOptionValue(core::string(c.name));
        EXPECT_STREQ(first.c_str(), c.values.empty() ? "" : c.values[0].c_str());
        EXPECT_EQ(first.get_memory_label(), kMemString);
    }
}

TEST_F(CommandLineTest, OptionWithoutValueIsPresentButHasAnEmptyValue)
{
    Parse({"player", "-screen-width", "-logfile"});
    EXPECT_TRUE(HasCommandLineArgument(core::string("logfile")));
    EXPECT_TRUE(GetCommandLineOptionValue(core::string("logfile")).empty());
    EXPECT_FALSE(HasCommandLineArgument(core::string("nolog")));
    EXPECT_TRUE(GetCommandLineOptionValue(core::string("nolog")).empty());
}

TEST_F(CommandLineTest, ValueAtIndexFollowsTheValueRule)
{
    const std::vector<std::string> arguments = {"player", "1024", "-5", "-", "", "-x", "--1", "-x5", "a-b"};
    const bool isValue[] = {true, true, true, true, false, false, false, false, true};
    Parse(arguments);
    char** argv = m_Pointers.data();
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const char* value = GetCommandLineValueAt(static_cast<int>(i), argv);
        if (isValue[i])
            EXPECT_EQ(value, argv[i]) << "argument " << i << " '" << arguments[i] << "'";
        else
            EXPECT_EQ(value, nullptr) << "argument " << i << " '" << arguments[i] << "'";
    }
    // The terminating null of argv is no value.
    EXPECT_EQ(GetCommandLineValueAt(static_cast<int>(arguments.size()), argv), nullptr);
}

struct FlagCase
{
    std::vector<std::string> arguments;
    bool batchmode;
    bool testRun;
    bool interactive;
};

TEST_F(CommandLineTest, FlagsAreDerivedAtParseTime)
{
    const FlagCase cases[] = {
        {{"player"}, false, false, true},
        {{"player", "-batchmode"}, true, false, false},
        {{"player", "-BatchMode"}, true, false, false},
        {{"player", "--batchmode"}, false, false, true},
        {{"player", "-batchmode=1"}, false, false, true},
        {{"player", "-runTests"}, false, true, false},
        {{"player", "-RUNTESTS"}, false, true, false},
        {{"player", "-runEditorTests"}, false, true, false},
        {{"player", "-automated"}, false, false, false},
        {{"player", "-automated", "-runTests", "-batchmode"}, true, true, false},
    };
    for (const FlagCase& c : cases)
    {
        Parse(c.arguments);
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(IsBatchmode(), c.batchmode);
        EXPECT_EQ(IsTestRun(), c.testRun);
        EXPECT_EQ(IsInteractiveSession(), c.interactive);
    }
}

TEST_F(CommandLineTest, SetIsBatchmodeOverridesTheParsedFlag)
{
    Parse({"player"});
    SetIsBatchmode(true);
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsInteractiveSession());

    Parse({"player", "-batchmode"});
    SetIsBatchmode(false);
    EXPECT_FALSE(IsBatchmode());
    EXPECT_TRUE(IsInteractiveSession());
}

TEST_F(CommandLineTest, EmptyStoreAnswersNothing)
{
    const int counts[] = {0, -1};
    for (int count : counts)
    {
        ParseCommandLine(count, nullptr);
        SCOPED_TRACE(count);
        EXPECT_EQ(GetCommandLineArgCount(), count);
        EXPECT_FALSE(HasCommandLineArgument(core::string("batchmode")));
        EXPECT_TRUE(GetCommandLineOptionValues(core::string("batchmode")).empty());
        EXPECT_TRUE(GetCommandLineOptionValue(core::string("batchmode")).empty());
        EXPECT_TRUE(GetCommandLineArguments().empty());
        EXPECT_FALSE(IsBatchmode());
        EXPECT_FALSE(IsTestRun());
        EXPECT_TRUE(IsInteractiveSession());
    }
}

TEST_F(CommandLineTest, ArgumentsLeaveOutTheProgramPath)
{
    Parse({"player", "-a", "", "b c"});
    EXPECT_EQ(GetCommandLineArgCount(), 4);
    EXPECT_EQ(GetCommandLineArgs(), m_Pointers.data());
    const CommandLineStrings arguments = GetCommandLineArguments();
    EXPECT_EQ(ToStdStrings(arguments), (std::vector<std::string>{"-a", "", "b c"}));
    for (const core::string& argument : arguments)
        EXPECT_EQ(argument.get_memory_label(), kMemString);

    Parse({"player"});
    EXPECT_TRUE(GetCommandLineArguments().empty());
}

struct StackTraceCase
{
    std::vector<std::string> arguments;
    int expected; // -1: the settings stay as they were
};

TEST_F(CommandLineTest, StackTraceLogTypeOptionSetsEveryLogType)
{
    const StackTraceCase cases[] = {
        {{"player", "-stackTraceLogType", "None"}, kStackTraceNone},
        {{"player", "-stackTraceLogType", "ScriptOnly"}, kStackTraceScriptOnly},
        {{"player", "-stackTraceLogType", "Full"}, kStackTraceFull},
        {{"player", "-stacktracelogtype", "Full"}, kStackTraceFull},
        {{"player", "-stackTraceLogType", "Full", "-stackTraceLogType", "None"}, kStackTraceFull},
        {{"player", "-stackTraceLogType", "full"}, -1},
        {{"player", "-stackTraceLogType", "Fullx"}, -1},
        {{"player", "-stackTraceLogType", "-None"}, -1},
        {{"player", "-stackTraceLogType"}, -1},
        {{"player", "--stackTraceLogType", "Full"}, -1},
    };
    // A mixed pattern that no case sets, so an unchanged setting is visible.
    auto setPattern = []
    {
        for (int type = 0; type < kLogTypeCount; ++type)
            SetStackTraceLogType(type, type % 3);
    };
    for (const StackTraceCase& c : cases)
    {
        setPattern();
        Parse(c.arguments);
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        for (int type = 0; type < kLogTypeCount; ++type)
            EXPECT_EQ(GetStackTraceLogType(type), c.expected == -1 ? type % 3 : c.expected)
                << "log type " << type;
    }
}

TEST_F(CommandLineTest, CustomArgumentsAreCopiedInAndOut)
{
    const CommandLineStrings saved = GetCustomCommandLineArguments();
    Parse({"player", "-a"});

    CommandLineStrings custom;
    custom.emplace_back("first", kMemDefault);
    custom.emplace_back("a longer second argument", kMemString);
    SetCustomCommandLineArguments(custom);
    custom[0].assign("changed");

    const CommandLineStrings copy = GetCustomCommandLineArguments();
    EXPECT_EQ(ToStdStrings(copy), (std::vector<std::string>{"first", "a longer second argument"}));
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0].get_memory_label(), kMemDefault);
    EXPECT_EQ(copy[1].get_memory_label(), kMemString);
    // The custom list is separate from the stored command line.
    EXPECT_EQ(ToStdStrings(GetCommandLineArguments()), (std::vector<std::string>{"-a"}));
    EXPECT_FALSE(HasCommandLineArgument(core::string("first")));

    SetCustomCommandLineArguments(CommandLineStrings());
    EXPECT_TRUE(GetCustomCommandLineArguments().empty());
    SetCustomCommandLineArguments(saved);
}

TEST_F(CommandLineTest, PrintCommandLineWritesOneArgumentPerLine)
{
    Parse({"player", "-a", "1 2", ""});
    testing::internal::CaptureStdout();
    PrintCommandLine();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "player\n-a\n1 2\n\n");
}

// Keeps the log reports made while it exists.
class LogRecorder
{
public:
    struct Report
    {
        std::string message;
        std::string file;
        int line;
        int mode;
        int errorNum;
        int instanceID;
    };

    LogRecorder() { GetGlobalCallbackLists().logMessage.Register(&Record, this); }
    ~LogRecorder() { GetGlobalCallbackLists().logMessage.Unregister(&Record, this); }

    std::vector<Report> reports;

private:
    static void Record(void* userData, const LogMessageRecord& record, int, bool)
    {
        static_cast<LogRecorder*>(userData)->reports.push_back(
            {record.message, record.file, record.line, record.mode, record.errorNum, record.instanceID});
    }
};

TEST_F(CommandLineTest, AbortOutsideBatchmodeReportsAndReturns)
{
    Parse({"player"});
    LogRecorder recorder;
    testing::internal::CaptureStdout();
    AbortBatchmodeOnFailure(core::string("Could not load %s the scene"));
    const std::string output = testing::internal::GetCapturedStdout();

    ASSERT_EQ(recorder.reports.size(), 1u);
    const LogRecorder::Report& report = recorder.reports[0];
    EXPECT_EQ(report.message, "Could not load %s the scene");
    EXPECT_EQ(report.file, "");
    EXPECT_EQ(report.line, 189);
    EXPECT_EQ(report.mode, kLogModeError);
    EXPECT_EQ(report.errorNum, 0);
    EXPECT_EQ(report.instanceID, 0);
    EXPECT_NE(output.find("Could not load %s the scene"), std::string::npos);
    EXPECT_EQ(output.find("Aborting batchmode"), std::string::npos);
}

TEST_F(CommandLineTest, AbortWithEmptyMessageDoesNothingEvenInBatchmode)
{
    Parse({"player", "-batchmode"});
    LogRecorder recorder;
    testing::internal::CaptureStdout();
    AbortBatchmodeOnFailure(core::string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(recorder.reports.empty());
}

using CommandLineDeathTest = CommandLineTest;

TEST_F(CommandLineDeathTest, AbortInBatchmodeExitsWithStatusOne)
{
    const struct
    {
        std::vector<std::string> arguments;
        bool setBatchmode;
    } cases[] = {
        {{"player", "-batchmode"}, false},
        {{"player"}, true}, // batch mode set later by the player loop counts the same
    };
    for (const auto& c : cases)
    {
        Parse(c.arguments);
        if (c.setBatchmode)
            SetIsBatchmode(true);
        // The log writes to standard output; the death test only sees standard error.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                AbortBatchmodeOnFailure(core::string("Missing data file"));
            },
            testing::ExitedWithCode(1),
            "Missing data file.*\nAborting batchmode due to failure:\nMissing data file\n\n");
    }
}

} // namespace
