#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/Services/FileLock.h"
#include "Platform/Linux/Services/LaunchApplication.h"
#include "Platform/Linux/Services/Tests/FakeDesktopOpener.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
class LaunchApplicationTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Folder.IsValid()); }

    std::string WriteScript(const std::string& name, const std::string& body, mode_t mode = 0755)
    {
        const std::string path = m_Folder / name;
        WriteShellScript(path, body, mode);
        return path;
    }

    static std::string WaitForFile(const std::string& path) { return WaitForFirstLine(path); }

    // True when this process has no child left, running or unreaped.
    static bool HasNoChildren() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

    static dynamic_array<core::string> Arguments(std::initializer_list<const char*> texts)
    {
        dynamic_array<core::string> arguments(kMemDynamicArray);
        for (const char* text : texts)
            arguments.push_back(core::string(text));
        return arguments;
    }

    ScratchFolder m_Folder;
};

TEST_F(LaunchApplicationTest, WaitedProgramGetsItsArgumentsAsTheyAre)
{
    const std::string tool = WriteScript("tool", "printf '%s|' \"$#\" \"$@\" > \"$0.args\"\n");
    struct Case
    {
        bool quote;
        const char* expected;
    };
    for (const Case& c : {Case{false, "3|a b|$(id)|;x|"}, Case{true, "3|\"a b\"|\"$(id)\"|\";x\"|"}})
    {
        unlink((tool + ".args").c_str());
        ASSERT_TRUE(
            LaunchApplication(core::string(tool.c_str()), Arguments({"a b", "$(id)", ";x"}), c.quote, true));
        // Waited for: the file is complete when the call returns.
        std::ifstream file(tool + ".args");
        std::string text;
        std::getline(file, text);
        EXPECT_EQ(text, c.expected);
    }
    EXPECT_TRUE(HasNoChildren());
}

TEST_F(LaunchApplicationTest, DetachedProgramRunsOnAndLeavesNoZombie)
{
    const std::string tool = WriteScript("slow", "sleep 0.3; echo \"$1\" > \"$0.ran\"\n");
    ASSERT_TRUE(LaunchApplication(core::string("one"), core::string(tool.c_str())));
    // Still running, yet not a child of this process: nothing to reap, now or later.
    EXPECT_TRUE(HasNoChildren());
    EXPECT_EQ(WaitForFile(tool + ".ran"), "one");
    EXPECT_TRUE(HasNoChildren());
}

TEST_F(LaunchApplicationTest, ProgramsThatCannotRunAreReported)
{
    const std::string notExecutable = WriteScript("plain", "exit 0\n", 0644);
    struct Case
    {
        std::string program;
        bool wait;
        std::string message;
    };
    const Case cases[] = {
        {"moxel-no-such-program", true, "Error: execv(moxel-no-such-program): No such file or directory"},
        {"moxel-no-such-program", false, "Error: execv(moxel-no-such-program): No such file or directory"},
        {m_Folder / "missing", false,
         "Error: execv(" + (m_Folder / "missing") + "): No such file or directory"},
        {notExecutable, true, "Error: execv(" + notExecutable + "): Permission denied"},
        {notExecutable, false, "Error: execv(" + notExecutable + "): Permission denied"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_FALSE(LaunchApplication(core::string(c.program.c_str()), Arguments({}), false, c.wait))
            << c.program;
        const auto entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.program;
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].mode & kLogModeError, kLogModeError);
    }
    EXPECT_TRUE(HasNoChildren());
}

class DesktopOpenerTest : public LaunchApplicationTest
{
protected:
    void SetUp() override
    {
        LaunchApplicationTest::SetUp();
        ASSERT_TRUE(m_Opener.IsValid());
    }

    FakeDesktopOpener m_Opener;
};

TEST_F(DesktopOpenerTest, DocumentsAndURLsReachTheOpenerAsOneArgument)
{
    EXPECT_STREQ(GetDesktopOpenerCommand().c_str(), "xdg-open");
    const std::string document = m_Folder / "Player log; touch pwned $(id).log";
    ASSERT_TRUE(OpenWithDefaultApplication(core::string(document.c_str())));
    EXPECT_EQ(m_Opener.WaitForFirstRun(), "1|" + document + "|");
    EXPECT_TRUE(HasNoChildren());
    struct stat info;
    EXPECT_NE(stat((m_Folder / "pwned").c_str(), &info), 0);
}

TEST_F(DesktopOpenerTest, URLsThatLookLikeOptionsAreRefused)
{
    {
        LogCapture capture;
        PlatformOpenURL(core::string("--help"));
        const auto entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "Refusing to open the URL \"--help\": it begins with '-'");
    }
    PlatformOpenURL(core::string("https://example.invalid/?a=-b"));
    EXPECT_EQ(m_Opener.WaitForFirstRun(), "1|https://example.invalid/?a=-b|");
    // The refused URL never reached the opener: its record holds only the second call.
    EXPECT_EQ(m_Opener.Runs().size(), 1u);
    EXPECT_TRUE(HasNoChildren());
}

TEST_F(LaunchApplicationTest, LaunchedProgramsDoNotInheritTheLock)
{
    ASSERT_TRUE(m_Folder.MakeDirectory("prefs"));
    FileLock* lock =
        new FileLock(core::string((m_Folder / "prefs").c_str()), core::string("/games/one_Data"));
    ASSERT_FALSE(lock->IsLockedByAnotherInstance());
    const std::string path = lock->GetPath().c_str();
    // The launched program is still running when the player's lock goes away.
    const std::string tool = WriteScript("holder", "echo started > \"$0.started\"; sleep 1\n");
    ASSERT_TRUE(LaunchApplication(core::string(tool.c_str()), Arguments({}), false, false));
    ASSERT_EQ(WaitForFile(tool + ".started"), "started");
    delete lock;
    // A second process takes the lock at once: the program kept no copy of it.
    const std::string command = "flock -n '" + path + "' true";
    EXPECT_EQ(system(command.c_str()), 0);
}
} // namespace
