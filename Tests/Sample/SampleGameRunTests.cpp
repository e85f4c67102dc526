// The sample game (Samples/) run by the player executable as a user runs it, headless, on the data
// folder the build wrote; the test reads the game's lines ("[sample] ...") from Player.log and the
// exit status, and compares them with what the data was written with (SampleGameData.h). Broken
// copies of the game (a level cut short, the script assembly missing, unloadable, or with a script
// class renamed, a field of another type) must end with a clear error and a failure status, or run
// on with the field converted or skipped, never crash or hang.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Support/PlayerRunFolder.h"
#include "Tools/DataWriter/SampleGameData.h"

namespace
{
using namespace playerrun;

constexpr const char kSampleLine[] = "[sample] ";
// A run under the sanitizers takes seconds; far longer means a hang.
constexpr int kRunSeconds = 240;

// The game's own lines, in log order, without their prefix.
std::vector<std::string> SampleLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = log.find(kSampleLine, at)) != std::string::npos)
    {
        // The engine prints a log line on a line of its own.
        if (at == 0 || log[at - 1] == '\n')
        {
            const std::size_t end = log.find('\n', at);
            lines.push_back(log.substr(at + sizeof(kSampleLine) - 1, end - at - (sizeof(kSampleLine) - 1)));
        }
        at += 1;
    }
    return lines;
}

// The index of the first line beginning with the text; -1 when none does.
int Find(const std::vector<std::string>& lines, const std::string& start, int from = 0)
{
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[i].rfind(start, 0) == 0)
            return i;
    return -1;
}

// The index of the first line from that one beginning with start and ending with end; -1 if none.
int FindWith(const std::vector<std::string>& lines, const std::string& start, const std::string& end, int from)
{
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
    {
        const std::string& line = lines[i];
        if (line.size() >= start.size() + end.size() && line.rfind(start, 0) == 0 &&
            line.compare(line.size() - end.size(), end.size(), end) == 0)
            return i;
    }
    return -1;
}

int Count(const std::vector<std::string>& lines, const std::string& start)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.rfind(start, 0) == 0 ? 1 : 0;
    return count;
}

// The integer after "key=" in the line; -1 without one.
long long Value(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find(key + "=");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size() + 1);
}

double RealValue(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find(key + "=");
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + key.size() + 1);
}

// A float as the game prints it (shortest round trip); the data's values are short binary fractions.
std::string Real(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

const char* KindName(int kind)
{
    static const char* const kNames[] = {"Orbit", "Bob", "Still"};
    return kNames[kind];
}

// The mover's fields as Mover.Describe prints them; kind as the kind field holds it.
std::string Described(int index, const std::string& kind)
{
    const samplegame::MoverValues v = samplegame::MoverValuesOf(index);
    return "label=" + v.label + " speed=" + Real(v.speed) + " offset=(" + Real(v.offset[0]) + "," + Real(v.offset[1]) +
           "," + Real(v.offset[2]) + ") kind=" + kind + " steps=" + std::to_string(v.steps[0]) + "," +
           std::to_string(v.steps[1]) + "," + std::to_string(v.steps[2]) +
           " partner=" + samplegame::MoverLabel(v.partner) + " path=" + Real(v.radius) + "/" + std::to_string(v.laps);
}

std::string Described(int index)
{
    return Described(index, KindName(samplegame::MoverValuesOf(index).kind));
}

class SampleGameRun : public PlayerRunFolder
{
protected:
    struct Result
    {
        int status;
        std::string output;
        std::string log;
        std::vector<std::string> lines;
    };

    // Runs the game in the data folder as it stands to its end (or the time limit).
    Result RunGame()
    {
        const Run run = Start({"-batchmode", "-nographics"});
        Result result;
        result.status = Wait(run, kRunSeconds);
        result.output = ReadFile(run.outputPath);
        result.log = ReadFile(PrefsFolder() + "/Player.log");
        result.lines = SampleLines(result.log);
        return result;
    }

    static void ExpectNoSanitizerReport(const Result& result)
    {
        for (const std::string* text : {&result.output, &result.log})
        {
            EXPECT_FALSE(Contains(*text, "runtime error:")) << *text;
            EXPECT_FALSE(Contains(*text, "ERROR: AddressSanitizer")) << *text;
            EXPECT_FALSE(Contains(*text, "ERROR: LeakSanitizer")) << *text;
        }
    }
};

TEST_F(SampleGameRun, TheGameRunsItsTwoLevelsAndQuitsWithStatusZero)
{
    UseBuiltData();
    const Result run = RunGame();
    ASSERT_EQ(run.status, 0) << run.output << run.log;
    ExpectNoSanitizerReport(run);
    const std::vector<std::string>& lines = run.lines;

    // Every object of the level woke and was enabled before any Start; each watched mover heard
    // Awake, OnEnable, Start, then its first Update and LateUpdate in one frame.
    const int controllerStart = Find(lines, "Controller Start ");
    ASSERT_GE(controllerStart, 0) << run.log;
    EXPECT_EQ(lines[controllerStart], "Controller Start awakes=" + std::to_string(samplegame::kMoverCount) +
                                          " enables=" + std::to_string(samplegame::kMoverCount));
    int firstStart = Find(lines, "Start ");
    firstStart = firstStart < 0 ? controllerStart : std::min(firstStart, controllerStart);
    EXPECT_LT(Find(lines, "Controller Awake"), Find(lines, "Controller OnEnable"));
    EXPECT_LT(Find(lines, "Controller OnEnable"), firstStart);
    EXPECT_LT(Find(lines, "Survivor Awake"), firstStart);
    for (int i = 0; i < samplegame::kWatchedMovers; ++i)
    {
        const std::string label = samplegame::MoverLabel(i);
        SCOPED_TRACE(label);
        const int awake = Find(lines, "Awake " + label);
        const int enable = Find(lines, "OnEnable " + label);
        const int start = Find(lines, "Start label=" + label);
        ASSERT_GE(awake, 0) << run.log;
        EXPECT_LT(awake, enable);
        EXPECT_LT(enable, firstStart + 1);
        ASSERT_GT(start, enable);
        // Each field as it was written: float, vector, enum, string, array, reference, nested class.
        EXPECT_EQ(lines[start], "Start " + Described(i) + " " + label);
        const int firstUpdate = FindWith(lines, "Update frame ", " " + label, start);
        ASSERT_GT(firstUpdate, start);
        const long long frame = std::atoll(lines[firstUpdate].c_str() + std::string("Update frame ").size());
        EXPECT_EQ(lines[firstUpdate], "Update frame " + std::to_string(frame) + " " + label);
        const int lateUpdate = Find(lines, "LateUpdate frame " + std::to_string(frame) + " " + label);
        EXPECT_GT(lateUpdate, firstUpdate) << "the first LateUpdate follows the first Update in its frame";
    }

    // The level's data summed over all movers, and the clone of the template with its fields.
    double speedSum = 0.0;
    long long stepSum = 0;
    for (int i = 0; i < samplegame::kMoverCount; ++i)
    {
        const samplegame::MoverValues v = samplegame::MoverValuesOf(i);
        speedSum += v.speed;
        stepSum += v.steps[0] + v.steps[1] + v.steps[2];
    }
    char sums[160];
    std::snprintf(sums, sizeof(sums), "Controller data movers=%d speedSum=%.3f stepSum=%lld partnered=%d paths=%d",
                  samplegame::kMoverCount, speedSum, stepSum, samplegame::kMoverCount, samplegame::kMoverCount);
    EXPECT_EQ(Count(lines, sums), 1) << run.log;
    EXPECT_EQ(Count(lines, "Controller cloned Mover-000 (clone) " + Described(0)), 1) << run.log;

    // The coroutine waited and was resumed in a later frame, before the level was left.
    const int waits = Find(lines, "Coroutine waits at frame ");
    const int resumed = Find(lines, "Coroutine resumed at frame ");
    const int leaves = Find(lines, "Controller leaves level 0 after ");
    ASSERT_GE(waits, 0) << run.log;
    ASSERT_GT(resumed, waits) << run.log;
    ASSERT_GT(leaves, resumed) << run.log;
    EXPECT_GT(std::atoll(lines[resumed].c_str() + 27), std::atoll(lines[waits].c_str() + 25));

    // The awaited task's continuation ran on the main thread through the synchronization context
    // the engine drains once a frame, in a frame after the one that awaited.
    const int awaited = Find(lines, "Controller awaited a task from frame ");
    ASSERT_GT(awaited, controllerStart) << run.log;
    const std::string& awaitLine = lines[awaited];
    EXPECT_TRUE(Contains(awaitLine, " mainThread=True")) << awaitLine;
    const long long awaitFrom = std::atoll(awaitLine.c_str() + std::string("Controller awaited a task from frame ").size());
    const std::size_t toAt = awaitLine.find(" to frame ");
    ASSERT_NE(toAt, std::string::npos) << awaitLine;
    EXPECT_GT(std::atoll(awaitLine.c_str() + toAt + std::string(" to frame ").size()), awaitFrom) << awaitLine;

    // Counts consistent with the frames and the fixed-step clock: every mover updates and late-updates
    // once per frame from its first (the level is left during an Update, before that frame's late
    // updates), the clone from its own first; the controller took every fixed step, the first at
    // fixed time 0, and so did each mover.
    const std::string& leaving = lines[leaves];
    const long long frames = std::atoll(leaving.c_str() + std::string("Controller leaves level 0 after ").size());
    EXPECT_GE(frames, samplegame::kFramesInFirstLevel);
    const long long movers = samplegame::kMoverCount;
    EXPECT_GE(Value(leaving, "updates"), movers * frames) << leaving;
    EXPECT_LE(Value(leaving, "updates"), (movers + 1) * frames) << leaving;
    EXPECT_GE(Value(leaving, "lateUpdates"), movers * (frames - 1)) << leaving;
    EXPECT_LE(Value(leaving, "lateUpdates"), (movers + 1) * frames) << leaving;
    const double fixedTime = RealValue(leaving, "fixedTime");
    const double fixedStep = RealValue(leaving, "fixedDeltaTime");
    ASSERT_GT(fixedStep, 0.0) << leaving;
    const long long steps = Value(leaving, "ownFixedSteps");
    EXPECT_EQ(steps, std::llround(fixedTime / fixedStep) + 1) << leaving;
    EXPECT_GE(Value(leaving, "fixedUpdates"), movers * steps) << leaving;
    EXPECT_LE(Value(leaving, "fixedUpdates"), (movers + 1) * steps) << leaving;

    // The exception thrown in Update was logged with its managed stack trace, and the game went on.
    EXPECT_TRUE(Contains(run.log, "SampleFailure: thrown on purpose at frame ")) << run.log;
    EXPECT_TRUE(Contains(run.log, "MoxelSample.SampleController.FailOnPurpose ()")) << run.log;
    EXPECT_TRUE(Contains(run.log, "MoxelSample.SampleController.Update ()")) << run.log;
    EXPECT_EQ(Count(lines, "Controller first Update "), 1);

    // The scene change: level 0's behaviours were disabled and destroyed (the clone among them),
    // the survivor kept; then level 1 quit through Application.Quit.
    const int disabled = Find(lines, "Controller OnDisable", leaves);
    const int destroyed = Find(lines, "Controller OnDestroy", leaves);
    const int quitterStart = Find(lines, "Quitter Start ", leaves);
    ASSERT_GT(quitterStart, leaves) << run.log;
    EXPECT_GT(disabled, leaves);
    EXPECT_GT(destroyed, disabled);
    EXPECT_LT(destroyed, quitterStart);
    for (int i = 0; i < samplegame::kWatchedMovers; ++i)
    {
        const std::string label = samplegame::MoverLabel(i);
        const int moverDisabled = Find(lines, "OnDisable " + label, leaves);
        const int moverDestroyed = Find(lines, "OnDestroy " + label, leaves);
        EXPECT_GT(moverDisabled, leaves) << label;
        EXPECT_GT(moverDestroyed, moverDisabled) << label;
        EXPECT_LT(moverDestroyed, quitterStart) << label;
    }
    const std::string everyMover = std::to_string(samplegame::kMoverCount + 1);
    EXPECT_EQ(lines[quitterStart], "Quitter Start movers=0 survivors=1 disables=" + everyMover + " destroys=" + everyMover);
    const int seen = Find(lines, "Survivor saw scene 1 loaded (Single)");
    EXPECT_GT(seen, leaves) << run.log;
    const int quits = Find(lines, "Quitter quits at frame ", quitterStart);
    ASSERT_GT(quits, quitterStart) << run.log;
    EXPECT_GT(Find(lines, "Quitter OnApplicationQuit", quits), quits);
    const int survivorGone = Find(lines, "Survivor OnDestroy");
    EXPECT_TRUE(survivorGone == -1 || survivorGone > quits) << "the survivor lives until the quit";
}

// Copies of the game broken as shipped data gets broken: each start ends by itself with status 1
// and an error that says what is wrong.
TEST_F(SampleGameRun, BrokenGamesEndWithAClearErrorAndStatusOne)
{
    const std::string level = ReadFile(MOXEL_PLAYER_DATA_FOLDER "/level0");
    ASSERT_GT(level.size(), 1000u);
    struct Case
    {
        const char* name;
        const char* file;
        std::string contents;
        const char* error;
    };
    const Case cases[] = {
        {"a level cut short", "level0", level.substr(0, level.size() * 2 / 5),
         "The first scene's level file could not be read, quitting player!"},
        {"a level cut inside its header", "level0", level.substr(0, 12),
         "The first scene's level file could not be read, quitting player!"},
        {"the script assembly missing", "Managed/Assembly-CSharp.dll", std::string(),
         "The game's assembly \"Managed/Assembly-CSharp.dll\" is missing or could not be loaded."},
        {"the script assembly not loadable", "Managed/Assembly-CSharp.dll", "MZ not an assembly",
         "The game's assembly \"Managed/Assembly-CSharp.dll\" is missing or could not be loaded."},
        {"a script class renamed", "Managed/Assembly-CSharp.dll", ReadFile(MOXEL_SAMPLE_RENAMED_CLASS_ASSEMBLY),
         "The script class MoxelSample.SampleController of the game's data is not in its assembly Assembly-CSharp."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string data = UseBuiltData();
        const std::string path = data + "/" + c.file;
        if (c.contents.empty())
            ASSERT_EQ(unlink(path.c_str()), 0);
        else
            ReplaceDataFile(path, c.contents);
        const Result run = RunGame();
        EXPECT_EQ(run.status, 1) << run.output << run.log;
        EXPECT_TRUE(Contains(run.log, c.error)) << run.log;
        EXPECT_TRUE(run.lines.empty()) << "no game code ran";
        ExpectNoSanitizerReport(run);
        const std::string command = "rm -rf '" + data + "' '" + PrefsFolder() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
}

// Fields stored under another type than the game's assembly declares: the safe reader converts an
// int to the float the class now has and leaves an enum the class now holds as a string unset;
// everything else reads as written and the game runs to its quit.
TEST_F(SampleGameRun, FieldsOfAnotherTypeAreConvertedOrSkippedAndTheGameRunsOn)
{
    const std::string data = UseBuiltData();
    ReplaceDataFile(data + "/Managed/Assembly-CSharp.dll", ReadFile(MOXEL_SAMPLE_RETYPED_FIELDS_ASSEMBLY));
    const Result run = RunGame();
    ASSERT_EQ(run.status, 0) << run.output << run.log;
    ExpectNoSanitizerReport(run);
    for (int i = 0; i < samplegame::kWatchedMovers; ++i)
    {
        const std::string label = samplegame::MoverLabel(i);
        // The clone of the first mover reports the same fields; the original comes first.
        const int start = Find(run.lines, "Start label=" + label);
        ASSERT_GE(start, 0) << run.log;
        EXPECT_EQ(run.lines[start], "Start " + Described(i, "") + " " + label);
    }
    EXPECT_GE(Find(run.lines, "Quitter quits at frame "), 0) << run.log;
}
} // namespace
