// The log output's redirection changes descriptors 1 and 2 and a once-only choice of the whole
// process, so every case runs in a forked child. The child points descriptors 1 and 2 at files
// standing in for the console first; the parent then reads what landed where.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogFile.h"
#include "Runtime/Logging/LogOutput.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
constexpr int kChildFailed = 90;

PlayerLogFileSetting s_ChildSetting = kPlayerSettingsNotLoaded;

PlayerLogFileSetting QueryChildSetting()
{
    return s_ChildSetting;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class LogFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/moxel-logfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
    }

    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    std::string Path(const char* name) const { return m_Dir + "/" + name; }
    std::string DefaultLogPath() const { return m_Dir + "/.config/moxel3d/Player.log"; }
    std::string Console() const { return ReadFile(Path("console.txt")); }
    std::string ConsoleErrors() const { return ReadFile(Path("console-errors.txt")); }

    // Runs body in a child whose HOME is the test folder, MOXEL_LOG_FILE unset and the player
    // settings not loaded; returns its exit status, or -1 when it did not exit normally.
    int RunInChild(const std::function<int()>& body)
    {
        fflush(stdout);
        fflush(stderr);
        const pid_t pid = fork();
        if (pid == 0)
        {
            const int console = open(Path("console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errors = open(Path("console-errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (console < 0 || errors < 0 || dup2(console, 1) < 0 || dup2(errors, 2) < 0)
                _exit(kChildFailed);
            setenv("HOME", m_Dir.c_str(), 1);
            unsetenv("MOXEL_LOG_FILE");
            SetPlayerLogFileSettingQuery(&QueryChildSetting);
            const int code = body();
            fflush(stdout);
            _exit(code);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_Dir;
};

TEST_F(LogFileTest, DefaultFileUnderHomeTakesLogAndStandardStreamsInOrder)
{
    const std::string expectedPath = DefaultLogPath();
    ASSERT_EQ(RunInChild(
                  [&]
                  {
                      s_ChildSetting = kPlayerLogFileWanted;
                      LogPrintf("engine line %d\n", 1);
                      printf("library stdout\n");
                      fflush(stdout);
                      fprintf(stderr, "library stderr\n");
                      LogPrintf("engine line %d\n", 2);
                      return expectedPath == GetLogFilePath() ? 0 : 1;
                  }),
              0);
    EXPECT_EQ(ReadFile(expectedPath), "engine line 1\nlibrary stdout\nlibrary stderr\nengine line 2\n");
    EXPECT_EQ(Console(), "");
}

TEST_F(LogFileTest, EnvironmentVariableNamesTheFileAndTheConfigFolderIsStillCreated)
{
    const std::string custom = Path("custom.log");
    ASSERT_EQ(RunInChild(
                  [&]
                  {
                      setenv("MOXEL_LOG_FILE", custom.c_str(), 1);
                      s_ChildSetting = kPlayerLogFileWanted;
                      LogPrintf("to the named file\n");
                      return custom == GetLogFilePath() ? 0 : 1;
                  }),
              0);
    EXPECT_EQ(ReadFile(custom), "to the named file\n");
    struct stat info;
    ASSERT_EQ(stat(Path(".config/moxel3d").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_FALSE(PathExists(DefaultLogPath()));
}

TEST_F(LogFileTest, BeforeSettingsLoadMessagesGoToStandardOutputAndTheChoiceWaits)
{
    ASSERT_EQ(RunInChild(
                  [&]
                  {
                      LogPrintf("before settings\n");
                      if (PathExists(Path(".config")))
                          return 1;
                      s_ChildSetting = kPlayerLogFileWanted;
                      LogPrintf("after settings\n");
                      return 0;
                  }),
              0);
    EXPECT_EQ(Console(), "before settings\n");
    EXPECT_EQ(ReadFile(DefaultLogPath()), "after settings\n");
}

// Each of these leaves the log on standard output for good: a later change of the environment or
// the settings is not looked at again.
TEST_F(LogFileTest, NoFileWantedOrNoHomeKeepsStandardOutputForGood)
{
    struct Case
    {
        const char* name;
        PlayerLogFileSetting setting;
        bool unsetHome;
        const char* home; // used when not unset
    };
    const Case cases[] = {
        {"settings want no file", kPlayerLogFileNotWanted, false, nullptr},
        {"HOME unset", kPlayerLogFileWanted, true, nullptr},
        {"HOME empty", kPlayerLogFileWanted, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string custom = Path("custom.log");
        ASSERT_EQ(RunInChild(
                      [&]
                      {
                          setenv("MOXEL_LOG_FILE", custom.c_str(), 1);
                          if (c.unsetHome)
                              unsetenv("HOME");
                          else if (c.home != nullptr)
                              setenv("HOME", c.home, 1);
                          s_ChildSetting = c.setting;
                          LogPrintf("first\n");
                          setenv("HOME", m_Dir.c_str(), 1);
                          s_ChildSetting = kPlayerLogFileWanted;
                          LogPrintf("second\n");
                          return *GetLogFilePath() == '\0' ? 0 : 1;
                      }),
                  0);
        EXPECT_EQ(Console(), "first\nsecond\n");
        EXPECT_FALSE(PathExists(custom));
        EXPECT_FALSE(PathExists(Path(".config")));
    }
}

TEST_F(LogFileTest, DefaultFileThatCannotBeOpenedLeavesMessagesOnStandardOutput)
{
    const std::string unreachable = Path("missing/folder/log.txt");
    ASSERT_EQ(RunInChild(
                  [&]
                  {
                      setenv("MOXEL_LOG_FILE", unreachable.c_str(), 1);
                      s_ChildSetting = kPlayerLogFileWanted;
                      LogPrintf("kept one\n");
                      LogPrintf("kept two\n");
                      return *GetLogFilePath() == '\0' ? 0 : 1;
                  }),
              0);
    EXPECT_EQ(Console(), "kept one\nkept two\n");
    EXPECT_NE(ConsoleErrors().find("Failed to open the log file " + unreachable), std::string::npos);
    EXPECT_FALSE(PathExists(unreachable));
}

TEST_F(LogFileTest, NamedLogFileTakesStandardStreamsUntilStdoutIsRestored)
{
    const std::string named = Path("named.log");
    ASSERT_EQ(RunInChild(
                  [&]
                  {
                      printf("console before\n");
                      RedirectLogOutput(named.c_str());
                      LogPrintf("engine to file\n");
                      printf("library to file\n");
                      fflush(stdout);
                      fprintf(stderr, "errors to file\n");
                      RestoreStdout();
                      printf("console after\n");
                      fflush(stdout);
                      LogPrintf("engine still to file\n");
                      return 0;
                  }),
              0);
    EXPECT_EQ(ReadFile(named), "engine to file\nlibrary to file\nerrors to file\nengine still to file\n");
    EXPECT_EQ(Console(), "console before\nconsole after\n");
    EXPECT_EQ(ConsoleErrors(), "");
}

TEST_F(LogFileTest, StandardOutputPathsKeepTheConsoleButSaveItForRestore)
{
    for (const char* path : {static_cast<const char*>(nullptr), "", "-"})
    {
        SCOPED_TRACE(path == nullptr ? "null" : path);
        const std::string elsewhere = Path("elsewhere.txt");
        ASSERT_EQ(RunInChild(
                      [&]
                      {
                          RedirectLogOutput(path);
                          // Chosen now: loaded settings must not move the log to the default file.
                          s_ChildSetting = kPlayerLogFileWanted;
                          LogPrintf("on the console\n");
                          // Something else takes descriptor 1; restoring brings the console back.
                          const int other = open(elsewhere.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                          dup2(other, 1);
                          printf("moved away\n");
                          fflush(stdout);
                          RestoreStdout();
                          printf("back\n");
                          fflush(stdout);
                          return 0;
                      }),
                  0);
        EXPECT_EQ(Console(), "on the console\nback\n");
        EXPECT_EQ(ReadFile(elsewhere), "moved away\n");
        EXPECT_FALSE(PathExists(DefaultLogPath()));
    }
}

TEST_F(LogFileTest, SecondRedirectionStillRestoresTheOriginalConsole)
{
    const std::string first = Path("first.log");
    const std::string second = Path("second.log");
    ASSERT_EQ(RunInChild(
                  [&]
                  {
                      RedirectLogOutput(first.c_str());
                      LogPrintf("one\n");
                      RedirectLogOutput(second.c_str());
                      LogPrintf("two\n");
                      RestoreStdout();
                      printf("console\n");
                      fflush(stdout);
                      return 0;
                  }),
              0);
    EXPECT_EQ(ReadFile(first), "one\n");
    EXPECT_EQ(ReadFile(second), "two\n");
    EXPECT_EQ(Console(), "console\n");
}

TEST_F(LogFileTest, NamedFileThatCannotBeOpenedIsReportedAndTheDefaultFollows)
{
    const std::string unreachable = Path("missing/named.log");
    ASSERT_EQ(RunInChild(
                  [&]
                  {
                      RedirectLogOutput(unreachable.c_str());
                      s_ChildSetting = kPlayerLogFileWanted;
                      LogPrintf("to the default\n");
                      return 0;
                  }),
              0);
    EXPECT_NE(Console().find("Failed to open the log file " + unreachable + " for writing"),
              std::string::npos);
    EXPECT_EQ(ReadFile(DefaultLogPath()), "to the default\n");
}

TEST_F(LogFileTest, ThreadsRacingForTheFirstMessageShareOneFile)
{
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 50;
    ASSERT_EQ(RunInChild(
                  [&]
                  {
                      s_ChildSetting = kPlayerLogFileWanted;
                      std::vector<std::thread> threads;
                      for (int t = 0; t < kThreads; ++t)
                          threads.emplace_back(
                              [t]
                              {
                                  for (int i = 0; i < kLinesPerThread; ++i)
                                      LogPrintf("thread %d line %d\n", t, i);
                              });
                      for (std::thread& thread : threads)
                          thread.join();
                      return 0;
                  }),
              0);
    const std::string log = ReadFile(DefaultLogPath());
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLinesPerThread; ++i)
        {
            const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + "\n";
            EXPECT_NE(log.find(line), std::string::npos) << line;
        }
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), kThreads * kLinesPerThread);
    EXPECT_EQ(Console(), "");
}

TEST_F(LogFileTest, CleanedLogGetsTheShortFormOfEveryReport)
{
    const std::string cleaned = Path("cleaned.log");
    const std::string replacement = Path("replacement.log");
    const std::string named = Path("named.log");
    ASSERT_EQ(RunInChild(
                  [&]
                  {
                      RedirectLogOutput(named.c_str());
                      AddCleanedLogFile(nullptr);
                      AddCleanedLogFile(fopen(cleaned.c_str(), "w"));
                      ReportLogMessage("bad thing", 42, "Source.cpp", 7, kLogModeError, 0, 0, 0);
                      AssertString("it broke");
                      LogString("plain line");
                      WarningString("careful");
                      LogPrintf("console print\n");
                      AddCleanedLogFile(fopen(replacement.c_str(), "w"));
                      LogString("after replacement");
                      CleanupLogFile();
                      LogString("after clean-up");
                      return 0;
                  }),
              0);
    EXPECT_EQ(ReadFile(cleaned),
              "bad thing (Error: 42)\n\nAssertion failed: it broke\n\n\nplain line\n\ncareful\n\n");
    EXPECT_EQ(ReadFile(replacement), "after replacement\n\n");
    // The decorated forms still reach the log output, clean-up or not.
    const std::string log = ReadFile(named);
    EXPECT_NE(log.find("(Error: 42 Filename: Source.cpp Line: 7)"), std::string::npos);
    EXPECT_NE(log.find("console print\n"), std::string::npos);
    EXPECT_NE(log.find("after clean-up\n"), std::string::npos);
}

TEST_F(LogFileTest, BatchModeAbortGivesTheConsoleBackBeforeExiting)
{
    const std::string named = Path("named.log");
    EXPECT_EQ(RunInChild(
                  [&]
                  {
                      RedirectLogOutput(named.c_str());
                      SetIsBatchmode(true);
                      // Runs at exit, after the abort: shows where descriptor 1 points by then.
                      atexit([] { [[maybe_unused]] const ssize_t written = write(1, "at exit\n", 8); });
                      AbortBatchmodeOnFailure(core::string("it failed"));
                      return 0;
                  }),
              1);
    EXPECT_EQ(Console(), "at exit\n");
    const std::string log = ReadFile(named);
    EXPECT_NE(log.find("it failed"), std::string::npos);
    EXPECT_NE(log.find("\nAborting batchmode due to failure:\nit failed\n\n"), std::string::npos);
}
} // namespace
