#pragma once
// Test helper: an X server of the test's own. Xvfb picks a free display and writes its number to a
// pipe (-displayfd), so tests running at the same time never share a display; it is stopped by its
// process ID when the helper goes. Display() is empty when Xvfb could not be started. The screen
// is 320 x 240 unless another size ("1920x1080x24") is asked for; a second screen, when given, is
// the second display SDL lists.

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Tests/Support/ScopedEnvironmentVariable.h"

extern char** environ;

class XvfbServer
{
public:
    explicit XvfbServer(const char* screen = "320x240x24", const char* secondScreen = nullptr)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        const std::string descriptor = std::to_string(ends[1]);
        // Without -noreset the server resets when its last client leaves and refuses connections
        // meanwhile, so a test that ends SDL and starts it again would race the reset.
        char* const argv[] = {const_cast<char*>("Xvfb"),
                              const_cast<char*>("-displayfd"),
                              const_cast<char*>(descriptor.c_str()),
                              const_cast<char*>("-nolisten"),
                              const_cast<char*>("tcp"),
                              const_cast<char*>("-noreset"),
                              const_cast<char*>("-screen"),
                              const_cast<char*>("0"),
                              const_cast<char*>(screen),
                              const_cast<char*>(secondScreen != nullptr ? "-screen" : nullptr),
                              const_cast<char*>("1"),
                              const_cast<char*>(secondScreen),
                              nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_Pid, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (spawned != 0)
            m_Pid = -1;
        // The number ends with a newline, which may come in a write of its own: the pipe stays open
        // until it has, as Xvfb gives up when it cannot write it.
        std::string number;
        char c = 0;
        while (m_Pid > 0 && read(ends[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        if (c == '\n' && !number.empty())
            m_Display = std::string(":").append(std::to_string(std::atoi(number.c_str())));
        close(ends[0]);
    }
    ~XvfbServer()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        waitpid(m_Pid, nullptr, 0);
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

// A server for a whole test suite: Start (from SetUpTestSuite) starts one and points DISPLAY at it,
// Stop (from TearDownTestSuite, or in a death test's child before it leaves) stops it and gives
// DISPLAY back. One suite at a time.
class SuiteXvfbServer
{
public:
    static bool Start(const char* screen, const char* secondScreen = nullptr)
    {
        Stop();
        s_Server = new XvfbServer(screen, secondScreen);
        if (!s_Server->Display().empty())
            s_Display = new ScopedEnvironmentVariable("DISPLAY", s_Server->Display().c_str());
        return IsRunning();
    }
    static void Stop()
    {
        delete s_Display;
        s_Display = nullptr;
        delete s_Server;
        s_Server = nullptr;
    }
    static bool IsRunning() { return s_Display != nullptr; }

private:
    static inline XvfbServer* s_Server = nullptr;
    static inline ScopedEnvironmentVariable* s_Display = nullptr;
};
