#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/Services/LaunchApplication.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

namespace
{
class LaunchApplicationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/moxel-launch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        // Reap the detached children so no zombie outlives the test.
        while (waitpid(-1, nullptr, WNOHANG) > 0)
        {
        }
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    std::string WriteScript(const std::string& name, const std::string& body)
    {
        const std::string path = m_Folder + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
        return path;
    }

    // Waits up to five seconds for a file that a child writes.
    std::string WaitForFile(const std::string& path)
    {
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            std::ifstream file(path);
            std::string text;
            if (file && std::getline(file, text))
                return text;
            usleep(10000);
        }
        return "<no file>";
    }

    std::string m_Folder;
};

TEST_F(LaunchApplicationTest, RunsTheExecutableWithItsPathAsTheOnlyArgument)
{
    const std::string script = WriteScript("tool", "echo \"$# $0\" > \"$0.ran\"\n");
    ASSERT_TRUE(LaunchApplication(script.c_str()));
    EXPECT_EQ(WaitForFile(script + ".ran"), "0 " + script);
}

TEST_F(LaunchApplicationTest, RefusesAnEmptyPath)
{
    EXPECT_FALSE(LaunchApplication(""));
    EXPECT_FALSE(LaunchApplication(nullptr));
    EXPECT_FALSE(OpenFileWithDefaultViewer(""));
}

TEST_F(LaunchApplicationTest, DocumentsGoToTheViewerAsOneArgumentWithoutAShell)
{
    // A stand-in viewer first on PATH records the arguments it was given.
    WriteScript("xdg-open", "printf '%s|' \"$#\" \"$@\" > \"" + m_Folder + "/viewer.args\"\n");
    const char* currentPath = getenv("PATH");
    const std::string path = currentPath != nullptr ? currentPath : "/usr/bin:/bin";
    ScopedEnvironmentVariable searchPath("PATH", (m_Folder + ":" + path).c_str());

    const std::string document = m_Folder + "/Player log; touch " + m_Folder + "/pwned $(id).log";
    ASSERT_TRUE(OpenFileWithDefaultViewer(document.c_str()));
    EXPECT_EQ(WaitForFile(m_Folder + "/viewer.args"), "1|" + document + "|");
    EXPECT_NE(access((m_Folder + "/pwned").c_str(), F_OK), 0) << "the path was parsed by a shell";
}
} // namespace
