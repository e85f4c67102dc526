#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/Services/FileLock.h"
#include "Platform/Linux/Services/ProxyFromEnvironment.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
std::string Str(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

class ProcessServicesTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Folder.IsValid()); }

    core::string Path(const std::string& relative) const { return core::string((m_Folder / relative).c_str()); }

    ScratchFolder m_Folder;
};

// Whether a second process, the system's flock tool, finds the lock file held.
bool HeldForAnotherProcess(const core::string& path)
{
    const std::string command = "flock -n '" + Str(path) + "' true";
    return WEXITSTATUS(system(command.c_str())) != 0;
}

TEST_F(ProcessServicesTest, SecondProcessSeesTheLockHeld)
{
    ASSERT_TRUE(m_Folder.MakeDirectory("prefs"));
    FileLock lock(Path("prefs"), Path("Game_Data"));
    EXPECT_EQ(Str(lock.GetPath()), Str(Path("prefs/")) + Str(GetLockFileName(Path("Game_Data"))));
    EXPECT_FALSE(HeldForAnotherProcess(lock.GetPath())) << "not taken yet";
    LogCapture capture;
    EXPECT_FALSE(lock.IsLockedByAnotherInstance());
    EXPECT_FALSE(lock.IsLockedByAnotherInstance()) << "held by this process already";
    EXPECT_TRUE(HeldForAnotherProcess(lock.GetPath()));

    // A second player of the same game, in a process of its own, is refused without a message.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        FileLock second(Path("prefs"), Path("Game_Data"));
        _exit(second.IsLockedByAnotherInstance() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(capture.Output(), "");

    struct stat info;
    ASSERT_EQ(stat(lock.GetPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ProcessServicesTest, EachGameHasALockOfItsOwn)
{
    ASSERT_TRUE(m_Folder.MakeDirectory("prefs"));
    ASSERT_TRUE(m_Folder.MakeDirectory("Game_Data"));
    ASSERT_TRUE(m_Folder.MakeDirectory("Other_Data"));
    ASSERT_EQ(symlink((m_Folder / "Game_Data").c_str(), (m_Folder / "Linked_Data").c_str()), 0);
    FileLock game(Path("prefs"), Path("Game_Data"));
    FileLock other(Path("prefs"), Path("Other_Data"));
    EXPECT_FALSE(game.IsLockedByAnotherInstance());
    EXPECT_FALSE(other.IsLockedByAnotherInstance());
    EXPECT_NE(Str(game.GetPath()), Str(other.GetPath()));
    // The same game reached through a link shares its lock.
    EXPECT_EQ(Str(GetLockFileName(Path("Linked_Data"))), Str(GetLockFileName(Path("Game_Data"))));
    const std::string name = Str(GetLockFileName(Path("Game_Data")));
    ASSERT_EQ(name.size(), 21u);
    EXPECT_EQ(name.substr(0, 5), "Lock-");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 5), std::string::npos) << name;
}

TEST_F(ProcessServicesTest, LockFileThatCannotBeOpenedLeavesThePlayerUnlocked)
{
    ASSERT_TRUE(m_Folder.MakeDirectory("prefs"));
    ASSERT_TRUE(m_Folder.MakeFile("elsewhere", "keep"));
    // A link planted where the lock file goes is not followed.
    const core::string lockPath = Path("prefs/" + Str(GetLockFileName(Path("Game_Data"))));
    ASSERT_EQ(symlink((m_Folder / "elsewhere").c_str(), lockPath.c_str()), 0);
    for (const core::string& folder : {Path("prefs"), Path("missing")})
    {
        LogCapture capture;
        FileLock lock(folder, Path("Game_Data"));
        EXPECT_FALSE(lock.IsLockedByAnotherInstance());
        const std::string output = capture.Output();
        EXPECT_EQ(output.rfind("Error opening " + Str(lock.GetPath()) + ": ", 0), 0u) << output;
    }
    std::ifstream kept(m_Folder / "elsewhere");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
}

struct ProxyCase
{
    const char* url;
    const char* httpUpper;
    const char* httpLower;
    const char* httpsUpper;
    bool found;
    const char* proxy;
    const char* userInfo;
};

TEST(ProxyFromEnvironment, ProxyComesFromTheVariableOfTheScheme)
{
    const ProxyCase cases[] = {
        {"http://host/x", "http://up:1", "http://low:2", nullptr, true, "http://up:1", "(untouched)"},
        {"http://host/x", nullptr, "http://low:2", nullptr, true, "http://low:2", "(untouched)"},
        {"http://host/x", "", "http://low:2", nullptr, false, "(untouched)", "(untouched)"},
        {"https://host/x", "http://up:1", nullptr, "http://user:pw@secure:3", true, "http://secure:3", "user:pw"},
        {"HTTP://host/x", "http://up:1", nullptr, nullptr, false, "(untouched)", "(untouched)"},
        {"ftp://host/x", "http://up:1", nullptr, "http://s:1", false, "(untouched)", "(untouched)"},
        {"http:/", "http://up:1", nullptr, nullptr, false, "(untouched)", "(untouched)"},
        {"https:/x", nullptr, nullptr, "http://s:1", false, "(untouched)", "(untouched)"},
        {"http://host/x", "proxyhost:8080", nullptr, nullptr, false, "(untouched)", "(untouched)"},
        {"http://host/x", "http://@p:1", nullptr, nullptr, true, "http://p:1", ""},
        {"http://host/x", "http://p:1/a@b", nullptr, nullptr, true, "http://b", "p:1/a"},
    };
    for (const ProxyCase& c : cases)
    {
        ScopedEnvironmentVariable httpUpper("HTTP_PROXY", c.httpUpper);
        ScopedEnvironmentVariable httpLower("http_proxy", c.httpLower);
        ScopedEnvironmentVariable httpsUpper("HTTPS_PROXY", c.httpsUpper);
        ScopedEnvironmentVariable httpsLower("https_proxy", nullptr);
        core::string proxy("(untouched)");
        core::string userInfo("(untouched)");
        EXPECT_EQ(GetProxyForURL(core::string(c.url), proxy, userInfo), c.found) << c.url;
        EXPECT_EQ(Str(proxy), c.proxy) << c.url;
        EXPECT_EQ(Str(userInfo), c.userInfo) << c.url;
    }
}
} // namespace
