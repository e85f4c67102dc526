#pragma once
// Test helper for the tests that run the player executable as a user would: each test gets a
// folder of its own with a link to the player (MOXEL_PLAYER_PATH), a home folder, and the build's
// data folder (MOXEL_PLAYER_DATA_FOLDER) linked in file by file when it asks; runs are started
// with a clean environment and their output caught in a file, and waited for with a time limit.
// The including test defines both macros.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Tests/Support/DriverLeakSuppressions.h"

extern char** environ;

namespace playerrun
{
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A folder of its own holding a link to the player (so that it finds its data folder beside the
// link, or none) and a home folder for its per-user files.
class PlayerRunFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/moxel-player-run-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_Home = m_Folder + "/home";
        ASSERT_EQ(mkdir(m_Home.c_str(), 0700), 0);
        m_Player = m_Folder + "/Game.x86_64";
        ASSERT_EQ(link(MOXEL_PLAYER_PATH, m_Player.c_str()), 0)
            << "the test folder must be on the build's disk";
    }

    void TearDown() override
    {
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // The game's data folder beside the link: the build's data, linked file by file.
    std::string UseBuiltData()
    {
        const std::string data = m_Folder + "/Game_Data";
        const std::string command = "cp -rl '" + std::string(MOXEL_PLAYER_DATA_FOLDER) + "' '" + data + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return data;
    }

    // Replaces a file of a data folder made by UseBuiltData, whose files are links to the build's.
    static void ReplaceDataFile(const std::string& path, const std::string& contents)
    {
        unlink(path.c_str());
        std::ofstream(path, std::ios::binary) << contents;
    }

    std::string WriteDriverSuppressions() const
    {
        const std::string path = m_Folder + "/driver-leaks.supp";
        // The scripting runtime keeps blocks of its own past its clean-up, as the drivers do.
        std::ofstream(path) << MOXEL_DRIVER_LEAK_SUPPRESSIONS "leak:libxcb\nleak:libmonosgen-2.0.so\n";
        return path;
    }

    std::string PrefsFolder() const { return m_Home + "/.config/moxel3d/Moxel/MoxelPlayer"; }

    struct Run
    {
        pid_t pid = -1;
        std::string outputPath;
    };

    Run Start(const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& extraEnv = {})
    {
        Run run;
        run.outputPath = m_Folder + "/output-" + std::to_string(m_Runs++) + ".txt";
        std::vector<std::string> words = {m_Player};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::map<std::string, std::string> environment = {{"HOME", m_Home},
                                                          {"SDL_VIDEODRIVER", "dummy"},
                                                          {"SDL_AUDIODRIVER", "dummy"},
                                                          {"PATH", "/usr/bin:/bin"}};
        // Mesa, SDL and the X libraries keep blocks until the process ends.
        environment["LSAN_OPTIONS"] = "suppressions=" + WriteDriverSuppressions() + ":print_suppressions=0";
        for (const auto& [name, value] : extraEnv)
            environment[name] = value;
        // A run with a display loads the drivers, which would otherwise unload with the display and
        // leave their own blocks unnamed.
        if (environment.count("DISPLAY") != 0)
            environment["LD_PRELOAD"] = GraphicsDriverPreload();
        std::vector<std::string> variables;
        for (const auto& [name, value] : environment)
            variables.push_back(name + "=" + value);
        // The sanitizers' settings and the heap routing of the test itself, and nothing else of
        // its environment.
        for (char** entry = environ; *entry != nullptr; ++entry)
            for (const char* kept : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "MOXEL_SYSTEM_HEAP_ALLOCATOR="})
                if (std::string(*entry).rfind(kept, 0) == 0)
                    variables.push_back(*entry);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        EXPECT_EQ(posix_spawn(&run.pid, m_Player.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }

    // The exit status, or -1 when the player did not exit within the time (it is then killed).
    static int Wait(const Run& run, int seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(run.pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(run.pid, SIGKILL);
                waitpid(run.pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits until the file holds the text (the player reached that point of its start).
    static bool WaitForText(const std::string& path, const std::string& text, int seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Contains(ReadFile(path), text))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Runs to the end and gives the status and everything printed.
    std::pair<int, std::string> RunToEnd(const std::vector<std::string>& arguments,
                                         const std::map<std::string, std::string>& extraEnv = {})
    {
        const Run run = Start(arguments, extraEnv);
        const int status = Wait(run);
        return {status, ReadFile(run.outputPath)};
    }

    std::string m_Folder;
    std::string m_Home;
    std::string m_Player;
    int m_Runs = 0;
};
} // namespace playerrun
