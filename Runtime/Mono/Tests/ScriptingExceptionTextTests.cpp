// The text of managed exceptions: real exceptions thrown by the test assembly (with the runtime's
// source locations from the symbol file), the location parse over stack traces with and without
// drive letters, and the extractor's own failure.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingExceptionLogging.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr char kProbeSource[] = MOXEL_TEST_SOURCE_DIR "/Managed/Tests/ExceptionProbe.cs";

class ScriptingExceptionTextTest : public ScriptObjectTest
{
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        m_CurrentDirectory = FileSystem::GetCurrentDirectory();
    }
    void TearDown() override
    {
        FileSystem::SetCurrentDirectory(m_CurrentDirectory);
        ScriptObjectTest::TearDown();
    }
    static ScriptingObjectPtr CaughtException(const char* method)
    {
        ScriptingInvocation invocation(FindScriptingMethodInClass(TestClass("ExceptionProbe"), method, 0));
        ScriptingObjectPtr exception = nullptr;
        ScriptingObjectPtr caught = invocation.Invoke(&exception);
        EXPECT_EQ(exception, nullptr);
        return caught;
    }
    static std::string FirstFrameLocation(ScriptingObjectPtr exception)
    {
        return CallTestsMethod("ExceptionProbe", "FirstFrameLocation", {exception});
    }
    core::string m_CurrentDirectory;
};

TEST_F(ScriptingExceptionTextTest, ARealExceptionGivesItsMessageTraceAndFirstFrameLocation)
{
    ScriptingObjectPtr exception = CaughtException("Catch");
    ASSERT_NE(exception, nullptr);
    ScriptingExceptionText text;
    ExtractScriptingExceptionText(exception, text);
    EXPECT_STREQ(text.message.c_str(), "InvalidOperationException: probe failed");
    // Where the runtime itself, reading the symbol file, places the first frame.
    const std::string location = FirstFrameLocation(exception);
    ASSERT_EQ(location.rfind(std::string(kProbeSource) + ":", 0), 0u) << location;
    // The runtime's trace, and the engine's form of it: "Class:Method (parameters) (at path:line)".
    EXPECT_NE(std::string(text.stackTrace.c_str()).find("MoxelEngine.Tests.ExceptionProbe.Throw (System.Int32 code)"),
              std::string::npos)
        << text.stackTrace.c_str();
    const std::string stripped = text.strippedStackTrace.c_str();
    EXPECT_EQ(stripped.find("MoxelEngine.Tests.ExceptionProbe:Throw (System.Int32 code) (at " + location + ")\n"), 0u)
        << stripped;
    EXPECT_NE(stripped.find("MoxelEngine.Tests.ExceptionProbe:Outer () (at " + std::string(kProbeSource) + ":"),
              std::string::npos)
        << stripped;
    EXPECT_EQ(std::string(text.file.c_str()) + ":" + std::to_string(text.line), location);
    EXPECT_EQ(text.errorNum, 0);
}

TEST_F(ScriptingExceptionTextTest, AWrappedExceptionCarriesTheInnerOnesTrace)
{
    ScriptingObjectPtr exception = CaughtException("CatchWrapped");
    ASSERT_NE(exception, nullptr);
    ScriptingExceptionText text;
    ExtractScriptingExceptionText(exception, text);
    EXPECT_STREQ(text.message.c_str(), "ArgumentException: wrapped");
    const std::string trace = text.stackTrace.c_str();
    EXPECT_NE(trace.find("\nRethrow as InvalidOperationException: probe failed\n"), std::string::npos) << trace;
}

TEST_F(ScriptingExceptionTextTest, TheLogEntryIsOneScriptExceptionWithTheObjectAndPrefix)
{
    ScriptingObjectPtr exception = CaughtException("Catch");
    ASSERT_NE(exception, nullptr);
    for (const char* prefix : {"Update: ", "", static_cast<const char*>(nullptr)})
    {
        LogCapture capture;
        LogScriptingException(exception, 1234, prefix);
        const auto entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].mode, 0x20104);
        EXPECT_EQ(entries[0].instanceID, 1234);
        EXPECT_EQ(entries[0].message, std::string(prefix != nullptr ? prefix : "") +
                                          "InvalidOperationException: probe failed");
        EXPECT_EQ(entries[0].file + ":" + std::to_string(entries[0].line), FirstFrameLocation(exception));
    }
}

TEST_F(ScriptingExceptionTextTest, AFailingExtractorIsReportedAndLeavesTheTextAlone)
{
    // The extractor refuses what is no exception by throwing.
    ScriptingObjectPtr notAnException = reinterpret_cast<ScriptingObjectPtr>(mono_string_new_wrapper("plain"));
    ScriptingExceptionText text;
    text.message = "untouched";
    LogCapture capture;
    ExtractScriptingExceptionText(notAnException, text);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].mode, kLogModeError);
    EXPECT_EQ(capture.Entries()[0].message, "Couldn't extract exception string from exception (another exception of "
                                            "class 'ArgumentException' was thrown while processing the stack trace)");
    EXPECT_STREQ(text.message.c_str(), "untouched");
    EXPECT_EQ(text.line, -1);
}

TEST_F(ScriptingExceptionTextTest, TheLocationIsTheFirstProjectFrameOfTheTrace)
{
    const struct
    {
        const char* currentDirectory;
        const char* trace;
        const char* file; // null: left untouched
        int line;
    } cases[] = {
        {"", "Foo.Bar ()\nBaz.Qux ()\n", nullptr, -1},
        {"", "Foo.Bar () (at Assets/Scripts/Foo.cs:42)\n", "Assets/Scripts/Foo.cs", 42},
        {"", "A () (at C:\\Lib\\X.cs:10)\nB () (at Assets/Y.cs:7)\n", "Assets/Y.cs", 7},
        {"", "A () (at C:\\Lib\\X.cs:10)\n", "C:/Lib/X.cs", 10},
        {"", "A () (at C:\\Lib\\X.cs:10)\nB () (at D:\\Other\\Z.cs:3)\n", "C:/Lib/X.cs", 10},
        // A drive-letter path under the current directory stands.
        {"C:/Game", "A () (at C:\\Game\\Assets\\X.cs:11)\nB () (at Assets/Y.cs:7)\n", "C:/Game/Assets/X.cs", 11},
        {"/home/game", "A () (at /home/game/Assets/X.cs:5)\n", "/home/game/Assets/X.cs", 5},
        // The path ends at the last ':' before the frame's ')' that digits follow.
        {"", "A () (at Assets/Odd:Name.cs:12)\n", "Assets/Odd:Name.cs", 12},
        {"", "A () (at Assets/Player (1).cs:12)\nB () (at Assets/Y.cs:7)\n", "Assets/Player (1).cs", 12},
        {"", "A () (at C:\\Lib\\X (2).cs:10)\nB () (at Assets/Y (3).cs:7)\n", "Assets/Y (3).cs", 7},
        {"", "A () (at Assets/X.cs:9", "Assets/X.cs", 9},
        {"", "A () (at Assets/X.cs)\n", nullptr, -1},
        {"", "A () (at ", nullptr, -1},
        {"", "(a)", nullptr, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.trace);
        FileSystem::SetCurrentDirectory(c.currentDirectory);
        core::string file("before");
        int line = -1;
        ParseStackTraceLocation(c.trace, line, file);
        EXPECT_STREQ(file.c_str(), c.file != nullptr ? c.file : "before");
        EXPECT_EQ(line, c.line);
    }
}
} // namespace
