#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// What the script caught: "Full.Type.Name|Message|ParamName" (ParamName only for argument errors).
std::string CallRaise(int kind, const char* text, int number)
{
    MonoString* managedText = mono_string_new_wrapper(text);
    return CallProbe("CallRaise", {&kind, managedText, &number});
}

class ScriptingExceptions : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }
};

struct FormattedRaiseCase
{
    int kind;
    const char* caught;
};

TEST_F(ScriptingExceptions, FormattedRaisersReachTheScriptWithTheirClassAndText)
{
    const FormattedRaiseCase cases[] = {
        {kRaiseArgument, "System.ArgumentException|count is 42|"},
        {kRaiseInvalidOperation, "System.InvalidOperationException|count is 42"},
        {kRaiseNullReferenceFormatted, "System.NullReferenceException|count is 42"},
        {kRaiseIndexOutOfRange, "System.IndexOutOfRangeException|count is 42"},
        {kRaiseNotImplemented, "System.NotImplementedException|count is 42"},
        {kRaiseInvalidCast, "System.InvalidCastException|count is 42"},
        {kRaiseSecurity, "System.Security.SecurityException|count is 42"},
        {kRaiseMoxel, "MoxelEngine.MoxelException|count is 42"},
        {kRaiseInNamespace, "System.IO.FileNotFoundException|count is 42"},
        {kRaiseCreated, "System.InvalidOperationException|count is 42"},
        {kRaiseCorlibWithList, "System.FormatException|count is 42"},
    };
    for (const FormattedRaiseCase& c : cases)
        EXPECT_EQ(CallRaise(c.kind, "count is", 42), c.caught) << "kind " << c.kind;
}

TEST_F(ScriptingExceptions, LongMessageIsCutToTheBuffer)
{
    const std::string longText(6000, 'x');
    const std::string caught = CallRaise(kRaiseInvalidOperation, longText.c_str(), 1);
    const std::string prefix = "System.InvalidOperationException|";
    ASSERT_EQ(caught.rfind(prefix, 0), 0u) << caught.substr(0, 80);
    EXPECT_EQ(caught.size() - prefix.size(), static_cast<size_t>(kScriptingExceptionMessageBufferSize - 1));
    EXPECT_EQ(caught.find_first_not_of('x', prefix.size()), std::string::npos);
}

TEST_F(ScriptingExceptions, NullReferenceMessages)
{
    EXPECT_EQ(CallRaise(kRaiseNullReferenceForSelf, "", 0), "System.NullReferenceException|");

    int local = 0;
    long long address = reinterpret_cast<long long>(&local);
    EXPECT_EQ(CallProbe("CallPassPointer", {&address}), "returned 7");
    long long null = 0;
    EXPECT_EQ(CallProbe("CallPassPointer", {&null}), "System.NullReferenceException|(null)");
}

TEST_F(ScriptingExceptions, ArgumentNullNamesTheParameter)
{
    const std::string caught = CallRaise(kRaiseArgumentNull, "indices", 0);
    EXPECT_EQ(caught.rfind("System.ArgumentNullException|", 0), 0u) << caught;
    EXPECT_EQ(caught.substr(caught.rfind('|')), "|indices");
}

TEST_F(ScriptingExceptions, ObjectDisposedCarriesBothStrings)
{
    const std::string caught = CallRaise(kRaiseObjectDisposed, "theBuffer", 0);
    EXPECT_EQ(caught.rfind("System.ObjectDisposedException|closed", 0), 0u) << caught;
    EXPECT_NE(caught.find("theBuffer"), std::string::npos) << caught;
}

TEST_F(ScriptingExceptions, CreatedExceptionsAreReturnedNotRaised)
{
    struct CreatedCase
    {
        ScriptingExceptionPtr exception;
        const char* className;
    };
    const CreatedCase cases[] = {
        {CreateArgumentException("value %d", 5), "ArgumentException"},
        {CreateInvalidOperationException("value %d", 5), "InvalidOperationException"},
        {CreateNullReferenceException("value %d", 5), "NullReferenceException"},
        {CreateIndexOutOfRangeException("value %d", 5), "IndexOutOfRangeException"},
        {CreateCorlibException("System.IO", "IOException", "value %d", 5), "IOException"},
    };
    MonoMethod* describe =
        mono_class_get_method_from_name(GetScriptingTestRuntime().probeClass, "Describe", 1);
    ASSERT_NE(describe, nullptr);
    for (const CreatedCase& c : cases)
    {
        ASSERT_NE(c.exception, nullptr) << c.className;
        MonoClass* klass = mono_object_get_class(reinterpret_cast<MonoObject*>(c.exception));
        EXPECT_STREQ(mono_class_get_name(klass), c.className);
        void* arguments[] = {c.exception};
        MonoObject* thrown = nullptr;
        MonoObject* text = mono_runtime_invoke(describe, nullptr, arguments, &thrown);
        ASSERT_EQ(thrown, nullptr);
        core::string description;
        ScriptingStringToEngineString(description, reinterpret_cast<MonoString*>(text));
        EXPECT_NE(std::string(description.c_str()).find("|value 5"), std::string::npos)
            << description.c_str();
    }

    ScriptingExceptionPtr argumentNull = CreateArgumentNullException("name");
    ASSERT_NE(argumentNull, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(reinterpret_cast<MonoObject*>(argumentNull))),
                 "ArgumentNullException");
}

// The runtime aborts on an exception class its image lacks; the raise falls back to
// System.Exception and says why.
TEST_F(ScriptingExceptions, MissingEngineExceptionClassFallsBackToSystemException)
{
    MonoImage* engineImage = GetScriptingEngineImage();
    SetScriptingEngineImage(mono_get_corlib());
    LogCapture capture;
    const std::string caught = CallRaise(kRaiseMoxel, "no engine", 3);
    SetScriptingEngineImage(engineImage);

    EXPECT_EQ(caught, "System.Exception|no engine 3");
    bool reported = false;
    for (const LogCapture::Entry& entry : capture.Entries())
        reported = reported || (entry.mode == kLogModeError &&
                                entry.message.find("MoxelEngine.MoxelException") != std::string::npos);
    EXPECT_TRUE(reported);
}
// A raise deep inside a registered native unwinds the native's frames before the script gets the
// exception: every destructor on the way runs, the engine string is freed and the lock released.
TEST_F(ScriptingExceptions, RaisingRunsTheDestructorsOfTheNativeFrames)
{
    const int before = GetProbeScopeDestructions();
    MonoString* text = mono_string_new_wrapper("inside scopes");
    EXPECT_EQ(CallProbe("CallRaiseInsideScopes", {text}), "System.ArgumentException|deep: inside scopes|");
    EXPECT_EQ(GetProbeScopeDestructions() - before, 4) << "three nested scopes and the outer one";

    bool lockedElsewhere = true;
    std::thread other([&] {
        lockedElsewhere = !GetProbeMutex().TryLock();
        if (!lockedElsewhere)
            GetProbeMutex().Unlock();
    });
    other.join();
    EXPECT_FALSE(lockedElsewhere) << "the native's lock was released";

    // The next raise works the same: nothing was left behind by the first.
    EXPECT_EQ(CallProbe("CallRaiseInsideScopes", {text}), "System.ArgumentException|deep: inside scopes|");
    EXPECT_EQ(GetProbeScopeDestructions() - before, 8);
}
} // namespace
