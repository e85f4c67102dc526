// The script properties and calls of the platform services, called from C# the way scripts call
// them: system information against the platform's answers and the system's own tools, URLs and
// the log file through a stand-in desktop opener, and the clipboard through SDL2.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Linux/Services/ProcessorCount.h"
#include "Platform/Linux/Services/SystemInfo.h"
#include "Platform/Linux/Services/SystemLanguage.h"
#include "Platform/Linux/Services/Tests/FakeDesktopOpener.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

namespace
{
class PlatformServicesBindings : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }
};

std::string Call(const char* method, std::initializer_list<void*> arguments)
{
    return CallTestsMethod("PlatformServicesProbe", method, arguments);
}

std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields;
    std::stringstream stream(text);
    std::string field;
    while (std::getline(stream, field, '|'))
        fields.push_back(field);
    return fields;
}

// The first line a shell command prints.
std::string CommandOutput(const char* command)
{
    std::string line;
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr)
        return line;
    char buffer[512];
    if (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        line = buffer;
    pclose(pipe);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

TEST_F(PlatformServicesBindings, ScriptsReadTheSystemInformationThePlatformReports)
{
    const std::vector<std::string> fields = Fields(Call("SystemInformation", {}));
    ASSERT_EQ(fields.size(), 9u);
    EXPECT_EQ(fields[0], GetDeviceUniqueIdentifier());
    EXPECT_EQ(fields[1], GetDeviceName());
    EXPECT_EQ(fields[1], CommandOutput("uname -n"));
    EXPECT_EQ(fields[2], "PC");
    EXPECT_EQ(fields[3], GetOperatingSystem().c_str());
    EXPECT_EQ(fields[4], GetProcessorType().c_str());
    EXPECT_EQ(fields[5], std::to_string(GetProcessorFrequencyMHz()));
    // The processors the process may run on, as nproc counts them (its affinity mask).
    EXPECT_EQ(fields[6], CommandOutput("nproc"));
    EXPECT_EQ(fields[6], std::to_string(GetProcessorCount()));
    EXPECT_EQ(fields[7], std::to_string(GetPhysicalMemoryMB()));
    EXPECT_EQ(fields[8], std::to_string(GetSystemLanguage()));
}

TEST_F(PlatformServicesBindings, ScriptURLsReachTheOpenerUnlessTheyLookLikeOptions)
{
    FakeDesktopOpener opener;
    ASSERT_TRUE(opener.IsValid());
    {
        LogCapture capture;
        EXPECT_EQ(Call("OpenURL", {mono_string_new_wrapper("-oProxyCommand=touch pwned")}), "returned");
        const auto entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message,
                  "Refusing to open the URL \"-oProxyCommand=touch pwned\": it begins with '-'");
    }
    const char* url = "https://example.invalid/päth?q=a b&x=-1";
    EXPECT_EQ(Call("OpenURL", {mono_string_new_wrapper(url)}), "returned");
    EXPECT_EQ(opener.WaitForFirstRun(), std::string("1|") + url + "|");

    // The log goes to the console here: there is no log file to open.
    EXPECT_EQ(Call("OpenConsoleFile", {}), "returned");
    usleep(200000);
    EXPECT_EQ(opener.Runs().size(), 1u);
}

TEST_F(PlatformServicesBindings, TheClipboardCarriesScriptTextBothWays)
{
    // Without the video part there is no clipboard: a script reads the empty text.
    EXPECT_EQ(Call("ClipboardRoundTrip", {mono_string_new_wrapper("lost")}), "");

    ScopedEnvironmentVariable driver("SDL_VIDEODRIVER", "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (const char* text : {"copied text", "Grüße, 世界\nsecond line", ""})
        EXPECT_EQ(Call("ClipboardRoundTrip", {mono_string_new_wrapper(text)}), text);
    EXPECT_EQ(Call("ClipboardRoundTrip", {nullptr}), "");
    SDL_Quit();
}
} // namespace
