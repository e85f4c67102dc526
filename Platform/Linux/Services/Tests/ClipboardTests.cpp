#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/Services/Clipboard.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

extern char** environ;

// SDL's video start-up opens the session bus, whose library keeps a block for the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace
{
// An X server of the test's own: Xvfb picks a free display and writes its number to a pipe; it is
// stopped by its process ID.
class XvfbServer
{
public:
    XvfbServer()
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        const std::string descriptor = std::to_string(ends[1]);
        char* const argv[] = {const_cast<char*>("Xvfb"),
                              const_cast<char*>("-displayfd"),
                              const_cast<char*>(descriptor.c_str()),
                              const_cast<char*>("-nolisten"),
                              const_cast<char*>("tcp"),
                              const_cast<char*>("-screen"),
                              const_cast<char*>("0"),
                              const_cast<char*>("320x240x24"),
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

    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

TEST(Clipboard, TextRoundTripsThroughTheXClipboard)
{
    // Without SDL's video part there is no clipboard, and no text.
    EXPECT_STREQ(GetSystemClipboardText().c_str(), "");

    XvfbServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ScopedEnvironmentVariable display("DISPLAY", server.Display().c_str());
    ScopedEnvironmentVariable driver("SDL_VIDEODRIVER", "x11");
    int initialised = SDL_Init(SDL_INIT_VIDEO);
    for (int attempt = 0; initialised != 0 && attempt < 50; ++attempt)
    {
        usleep(20000);
        initialised = SDL_Init(SDL_INIT_VIDEO);
    }
    ASSERT_EQ(initialised, 0) << SDL_GetError() << " on " << server.Display();
    EXPECT_STREQ(GetSystemClipboardText().c_str(), "");
    for (const char* text : {"copied text", "Grüße, 世界\nsecond line"})
    {
        SetSystemClipboardText(core::string(text));
        EXPECT_STREQ(GetSystemClipboardText().c_str(), text);
    }
    SDL_Quit();
}
} // namespace
