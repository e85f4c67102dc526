#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/Word.h"

namespace
{
core::string Text(const char* text)
{
    return core::string(text, kMemTempAlloc);
}

TEST(ShaderKeywordsTest, BuiltinKeywordsHaveFixedIndicesAndNamesAreCaseSensitive)
{
    const struct
    {
        const char* name;
        int index;
    } cases[] = {{"SPOT", 0},          {"DIRECTIONAL", 1},       {"SHADOWS_SHADOWMASK", 15}, {"FOG_LINEAR", 16},
                 {"MOXEL_HDR_ON", 22}, {"INSTANCING_ON", 25},    {"STEREO_MULTIVIEW_ON", 30},
                 {"EDITOR_VISUALIZATION", 31}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(RegisterShaderKeyword(Text(c.name)), c.index) << c.name;
        EXPECT_EQ(GetShaderKeywordName(c.index), Text(c.name));
    }
    const int lower = RegisterShaderKeyword(Text("spot"));
    EXPECT_GE(lower, kBuiltinShaderKeywordCount);
    EXPECT_EQ(GetShaderKeywordName(lower), Text("spot"));
    EXPECT_EQ(GetShaderKeywordName(kMaxShaderKeywords), Text(""));
    EXPECT_EQ(GetShaderKeywordName(-1), Text(""));
}

TEST(ShaderKeywordsTest, OnlySpacesSeparateNamesInTheStringForm)
{
    const struct
    {
        const char* text;
        std::vector<const char*> names; // in index order
    } cases[] = {
        {"", {}},
        {"    ", {}},
        {"  SPOT  DIRECTIONAL ", {"SPOT", "DIRECTIONAL"}},
        {"POINT\tSPOT", {"POINT\tSPOT"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ShaderKeywordSet set;
        set.Enable(3);
        set.FromString(Text(c.text));
        ShaderKeywordSet expected;
        for (const char* name : c.names)
            expected.Enable(RegisterShaderKeyword(Text(name)));
        EXPECT_TRUE(set == expected);
        dynamic_array<core::string> names;
        set.GetNames(names);
        ASSERT_EQ(names.size(), c.names.size());
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], Text(c.names[i]));
    }
}

TEST(ShaderKeywordsTest, ConcurrentRegistrationGivesOneIndexPerName)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 40;
    std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kNames, -2));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]()
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int n = 0; n < kNames; ++n)
                {
                    const int name = (n + t * 7) % kNames;
                    seen[t][name] = RegisterShaderKeyword(FormatString("KW_RACE_%d", name));
                }
            });
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    std::vector<bool> used(kMaxShaderKeywords, false);
    for (int n = 0; n < kNames; ++n)
    {
        const int index = seen[0][n];
        ASSERT_GE(index, kBuiltinShaderKeywordCount);
        ASSERT_LT(index, kMaxShaderKeywords);
        EXPECT_FALSE(used[index]) << "two names share index " << index;
        used[index] = true;
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][n], index);
        EXPECT_EQ(GetShaderKeywordName(index), FormatString("KW_RACE_%d", n));
    }
}

// Registers a known keyword from inside the log callback, as a script log handler may.
struct RegisteringLogHandler
{
    std::atomic<int> calls{0};
    std::atomic<int> index{-2};
    static void OnLog(void* self, const LogMessageRecord&, int, bool)
    {
        auto* handler = static_cast<RegisteringLogHandler*>(self);
        handler->index.store(RegisterShaderKeyword(core::string("SPOT", kMemTempAlloc)));
        handler->calls.fetch_add(1);
    }
};

TEST(ShaderKeywordsTest, OverflowGivesNoKeywordAndLogsEachTextOnce)
{
    // The logged-once set exists between the run-time initialisation and clean-up.
    ExecuteRuntimeInitializations();
    const int firstFill = RegisterShaderKeyword(Text("KW_FILL_000"));
    int last = firstFill;
    for (int i = 1; last < kMaxShaderKeywords - 1; ++i)
    {
        last = RegisterShaderKeyword(FormatString("KW_FILL_%03d", i));
        ASSERT_NE(last, kInvalidShaderKeyword);
    }
    ASSERT_EQ(last, kMaxShaderKeywords - 1);

    LogCapture capture;
    ASSERT_TRUE(capture.IsValid());
    RegisteringLogHandler handler;
    GetGlobalCallbackLists().logMessage.Register(&RegisteringLogHandler::OnLog, &handler);
    EXPECT_EQ(RegisterShaderKeyword(Text("KW_ONE_TOO_MANY")), kInvalidShaderKeyword);
    EXPECT_EQ(RegisterShaderKeyword(Text("KW_ONE_TOO_MANY")), kInvalidShaderKeyword);
    EXPECT_EQ(RegisterShaderKeyword(Text("KW_TWO_TOO_MANY")), kInvalidShaderKeyword);
    GetGlobalCallbackLists().logMessage.Unregister(&RegisteringLogHandler::OnLog, &handler);
    EXPECT_EQ(handler.calls.load(), 2);
    EXPECT_EQ(handler.index.load(), 0) << "the callback registered a keyword while the error was reported";

    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].logType, kLogTypeError);
    EXPECT_NE(entries[0].message.find("Maximum number (256) of shader keywords exceeded, keyword KW_ONE_TOO_MANY "
                                      "will be ignored."),
              std::string::npos);
    EXPECT_NE(entries[0].message.find(" EDITOR_VISUALIZATION"), std::string::npos);
    EXPECT_NE(entries[0].message.find(" KW_FILL_000"), std::string::npos);
    EXPECT_NE(entries[1].message.find("keyword KW_TWO_TOO_MANY"), std::string::npos);

    // The refused name sets no bit, not even the last index; registered names still work.
    ShaderKeywordSet set;
    set.FromString(Text("KW_ONE_TOO_MANY"));
    EXPECT_TRUE(set == ShaderKeywordSet());
    set.Enable(kInvalidShaderKeyword);
    EXPECT_FALSE(set.IsEnabled(kInvalidShaderKeyword));
    EXPECT_TRUE(set == ShaderKeywordSet());
    EXPECT_EQ(RegisterShaderKeyword(Text("KW_FILL_000")), firstFill);
    ExecuteRuntimeCleanups();
}
} // namespace
