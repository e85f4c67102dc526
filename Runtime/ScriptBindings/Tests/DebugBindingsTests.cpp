#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ScriptBindings/ScriptBindingServices.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class DebugBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptBindingsTestRuntime().started); }

    // The entries the capture saw whose text is message.
    static std::vector<LogCapture::Entry> WithText(const LogCapture& capture, const std::string& message)
    {
        std::vector<LogCapture::Entry> found;
        for (const LogCapture::Entry& entry : capture.Entries())
            if (entry.message == message)
                found.push_back(entry);
        return found;
    }
};

TEST_F(DebugBindings, EachLogTypeReachesTheLogWithItsModeWordAndType)
{
    const struct
    {
        int logType;
        int mode;
        int expectedType;
    } cases[] = {
        {0, 0x4100, 0}, {1, 0x204000, 1}, {2, 0x4200, 2}, {3, 0x4400, 3},
        {4, 0x24000, 4}, {7, 0x204000, 1}, {-1, 0x204000, 1},
    };
    for (const auto& c : cases)
    {
        LogCapture capture;
        const std::string text = "entry of type " + std::to_string(c.logType);
        EXPECT_EQ(CallTestsMethod("DebugProbe", "LogWithType",
                                  {const_cast<int*>(&c.logType), mono_string_new_wrapper(text.c_str()), nullptr}),
                  "returned");
        const std::vector<LogCapture::Entry> entries = WithText(capture, text);
        ASSERT_EQ(entries.size(), 1u) << c.logType;
        EXPECT_EQ(entries[0].mode, c.mode) << c.logType;
        EXPECT_EQ(entries[0].logType, c.expectedType) << c.logType;
        EXPECT_EQ(entries[0].instanceID, 0);
        EXPECT_EQ(entries[0].errorNum, 0);
        EXPECT_EQ(entries[0].line, 51);
        EXPECT_NE(entries[0].file.find("DebugBindings"), std::string::npos) << entries[0].file;
    }
}

TEST_F(DebugBindings, TheScriptCallsLogTheirTextsWithTheirTypesAndContexts)
{
    GameObject* go = CreateGameObject("log context", "Transform", nullptr);
    ASSERT_NE(go, nullptr);
    MonoObject* context = ScriptingWrapperForObject(go);
    ASSERT_NE(context, nullptr);
    LogCapture capture;
    ASSERT_EQ(CallTestsMethod("DebugProbe", "LogEveryKind", {context}), "returned");
    const struct
    {
        const char* text;
        int logType;
        bool withContext;
    } expected[] = {
        {"plain", 3, true}, {"careful", 2, false}, {"broken", 0, true}, {"asserted", 1, false},
        {"arithmetic", 1, false}, {"1 and two", 3, false}, {"Null", 3, false},
    };
    for (const auto& e : expected)
    {
        const std::vector<LogCapture::Entry> entries = WithText(capture, e.text);
        ASSERT_EQ(entries.size(), 1u) << e.text;
        EXPECT_EQ(entries[0].logType, e.logType) << e.text;
        EXPECT_EQ(entries[0].instanceID, e.withContext ? go->GetInstanceID() : 0) << e.text;
        EXPECT_TRUE(entries[0].isMainThread);
    }
    EXPECT_TRUE(WithText(capture, "never logged").empty());
    EXPECT_NE(capture.Output().find("broken"), std::string::npos) << "entries reach the log output";

    // A context whose object is gone names none.
    DestroyObjectChecked(go, false);
    LogCapture afterDestroy;
    ASSERT_EQ(CallTestsMethod("DebugProbe", "LogEveryKind", {context}), "returned");
    const std::vector<LogCapture::Entry> plain = WithText(afterDestroy, "plain");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].instanceID, 0);
}

TEST_F(DebugBindings, WorkerThreadEntriesNeverNameTheirContext)
{
    GameObject* go = CreateGameObject("worker context", "Transform", nullptr);
    ASSERT_NE(go, nullptr);
    MonoObject* context = ScriptingWrapperForObject(go);
    LogCapture capture;
    ASSERT_EQ(CallTestsMethod("DebugProbe", "LogFromWorkerThread", {context}), "returned");
    const std::vector<LogCapture::Entry> entries = WithText(capture, "from a worker");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].instanceID, 0);
    EXPECT_FALSE(entries[0].isMainThread);
    DestroyObjectChecked(go, false);
}

TEST_F(DebugBindings, LoggedExceptionsCarryTheirMessageTypeAndContext)
{
    GameObject* go = CreateGameObject("exception context", "Transform", nullptr);
    ASSERT_NE(go, nullptr);
    LogCapture capture;
    ASSERT_EQ(CallTestsMethod("DebugProbe", "LogException", {ScriptingWrapperForObject(go)}), "returned");
    int found = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.message.find("thrown on purpose") == std::string::npos)
            continue;
        ++found;
        EXPECT_EQ(entry.logType, 4);
        EXPECT_NE(entry.message.find("InvalidOperationException"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.instanceID, go->GetInstanceID());
        EXPECT_NE(entry.stackTrace.find("DebugProbe"), std::string::npos) << entry.stackTrace;
    }
    EXPECT_EQ(found, 1);
    DestroyObjectChecked(go, false);
}

bool s_DebugBuild = false;

TEST_F(DebugBindings, TheConsoleStaysHiddenAndTheDebugFlagComesFromTheBuild)
{
    EXPECT_EQ(CallTestsMethod("DebugProbe", "ConsoleAndBuild", {}), "False False True")
        << "without build settings the player counts as a debug build";
    ScriptBindingPlayerServices services = {};
    services.isDebugBuild = [] { return s_DebugBuild; };
    const ScriptBindingPlayerServices* previous = SetScriptBindingPlayerServices(&services);
    EXPECT_EQ(CallTestsMethod("DebugProbe", "ConsoleAndBuild", {}), "False False False");
    s_DebugBuild = true;
    EXPECT_EQ(CallTestsMethod("DebugProbe", "ConsoleAndBuild", {}), "False False True") << "read on every call";
    SetScriptBindingPlayerServices(previous);
}
} // namespace
