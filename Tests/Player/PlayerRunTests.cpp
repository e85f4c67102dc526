// Runs the player executable as a user would and checks what it reports.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Tests/Support/BuildConfiguration.h"

namespace
{
struct RunResult
{
    int exitCode;
    std::string output;
};

RunResult RunPlayer(const std::string& arguments)
{
    const std::string command = std::string(MOXEL_PLAYER_PATH) + " " + arguments + " 2>&1";
    RunResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer{};
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), got);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(PlayerRun, RunsTheRuntimeExerciseAndExitsCleanly)
{
    const RunResult run = RunPlayer("");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(
        Contains(run.output, "Allocated under labels Default, Texture, TempJobAlloc and DynamicArray"))
        << run.output;
    if (!RunsOnTheSystemHeap())
    {
        EXPECT_TRUE(Contains(run.output, "Worker thread ran with a 65536 B temp allocator")) << run.output;
    }
    EXPECT_FALSE(Contains(run.output, "ALLOC_DEBUG")) << run.output;
    // 0^2 + 1^2 + ... + 255^2
    EXPECT_TRUE(Contains(run.output, "jobs on ")) << run.output;
    EXPECT_TRUE(Contains(run.output, ": sum of squares 5559680\n")) << run.output;
    // Object, the 86 engine classes and the physics module's five collider classes, numbered at
    // engine start; no class reported an error.
    EXPECT_TRUE(Contains(run.output, "Object model ready: 92 object classes numbered\n")) << run.output;
    EXPECT_FALSE(Contains(run.output, "rror")) << run.output;
    // A root at (1, 2, 3) with a child at local (0, 1, 0), cloned, then both trees destroyed.
    EXPECT_TRUE(Contains(run.output, "Object model exercise: child at (1, 3, 3) in world space; instantiated "
                                     "'Exercise Root(Clone)' with 1 child\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "Object model exercise: both trees destroyed\n")) << run.output;
    // The cube's mesh comes from the built-in resources file the build writes into the data folder.
    EXPECT_TRUE(Contains(run.output,
                         "Primitive exercise: 'Cube' with Transform, MeshFilter, BoxCollider, MeshRenderer; "
                         "mesh 'Cube' of 24 vertices from the built-in resources, box collider (1, 1, 1), "
                         "a default material\n"))
        << run.output;
    // No data archive is shipped beside the test build: the disk serves the data folder.
    EXPECT_TRUE(Contains(run.output, "Player data archive not found at `")) << run.output;
}

std::string ReadFile(const std::string& path)
{
    std::string text;
    if (FILE* file = fopen(path.c_str(), "r"))
    {
        std::array<char, 4096> buffer{};
        size_t got;
        while ((got = fread(buffer.data(), 1, buffer.size(), file)) > 0)
            text.append(buffer.data(), got);
        fclose(file);
    }
    return text;
}

TEST(PlayerRun, LogFileAndCleanedLogOptions)
{
    char folder[] = "/tmp/moxel-player-log-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string log = std::string(folder) + "/Player.log";
    const std::string cleaned = std::string(folder) + "/cleaned.log";

    const RunResult run = RunPlayer("-logfile " + log + " -cleanedLogFile " + cleaned);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Console output and reports land in the log file, not on standard output.
    EXPECT_FALSE(Contains(run.output, "Allocated under labels")) << run.output;
    const std::string logText = ReadFile(log);
    EXPECT_TRUE(Contains(logText, "Runtime initialised: ")) << logText;
    EXPECT_TRUE(Contains(logText, "Allocated under labels Default, Texture, TempJobAlloc and DynamicArray\n"))
        << logText;
    // The cleaned log holds the short form of the report alone.
    EXPECT_EQ(ReadFile(cleaned),
              "Allocated under labels Default, Texture, TempJobAlloc and DynamicArray\n\n");

    unlink(log.c_str());
    unlink(cleaned.c_str());
    rmdir(folder);
}

TEST(PlayerRun, DebugAllocatorOptionServesEveryLabelFromTheDebugAllocator)
{
    if (RunsOnTheSystemHeap())
    {
        GTEST_SKIP() << "every label is served by the system heap in this run";
    }
    for (const char* arguments : {"-debugallocator", "-debugallocator 1", "-DebugAllocator 0"})
    {
        const RunResult run = RunPlayer(arguments);
        ASSERT_EQ(run.exitCode, 0) << arguments << "\n" << run.output;
        EXPECT_TRUE(Contains(run.output,
                             "Runtime initialised: 2 allocators registered, main thread temp allocator 0 B"))
            << arguments << "\n"
            << run.output;
        EXPECT_TRUE(Contains(run.output, "  ALLOC_DEBUG ")) << run.output;
        EXPECT_FALSE(Contains(run.output, "ALLOC_DEFAULT")) << run.output;
        // No thread gets a stack allocator: temporary memory comes from the debug allocator too.
        EXPECT_TRUE(Contains(run.output, "Worker thread ran with a 0 B temp allocator")) << run.output;
    }
}
} // namespace
