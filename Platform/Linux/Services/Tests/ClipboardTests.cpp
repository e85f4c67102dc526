#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <SDL.h>
#include <unistd.h>

#include "Platform/Linux/Services/Clipboard.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/XvfbServer.h"

// SDL's video start-up opens the session bus, whose library keeps a block for the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace
{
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
