// The common class table over the engine assembly the build compiles (which holds every entry the
// engine requires) and, in a child process of its own, over an engine assembly that lacks most of
// them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"

namespace
{
int CountMessages(const LogCapture& capture, const std::string& text)
{
    int count = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        count += entry.message == text ? 1 : 0;
    return count;
}

class CommonScriptingClassesTest : public ScriptObjectTest
{
};

TEST_F(CommonScriptingClassesTest, EveryRequiredEntryOfTheEngineAssemblyIsFoundWithoutAMessage)
{
    MonoImage* engine = GetScriptingTestRuntime().engineImage;
    LogCapture capture;
    BuildCommonScriptingClasses();
    for (const LogCapture::Entry& entry : capture.Entries())
        ADD_FAILURE() << "logged: " << entry.message;

    const CommonScriptingClasses* table = GetCommonScriptingClassesIfExists();
    ASSERT_NE(table, nullptr);
    const struct
    {
        ScriptingClassPtr klass;
        const char* nameSpace;
        const char* name;
    } classes[] = {
        {table->object, "MoxelEngine", "Object"},
        {table->monoBehaviour, "MoxelEngine", "MonoBehaviour"},
        {table->scriptableObject, "MoxelEngine", "ScriptableObject"},
        {table->coroutine, "MoxelEngine", "Coroutine"},
        {table->waitForSeconds, "MoxelEngine", "WaitForSeconds"},
        {table->asyncOperation, "MoxelEngine", "AsyncOperation"},
        {table->yieldInstruction, "MoxelEngine", "YieldInstruction"},
        {table->readOnlyAttribute, "MoxelEngine.Collections", "ReadOnlyAttribute"},
        {table->sceneManager, "MoxelEngine.SceneManagement", "SceneManager"},
        {table->formerlySerializedAsAttribute, "MoxelEngine.Serialization", "FormerlySerializedAsAttribute"},
        {table->playableAsset, "MoxelEngine.Playables", "PlayableAsset"},
    };
    for (const auto& c : classes)
        EXPECT_EQ(c.klass, mono_class_from_name(engine, c.nameSpace, c.name)) << c.name;
    // Optional entries the engine assembly does not have stay null, silently.
    EXPECT_EQ(table->androidJNIHelper, nullptr);
    EXPECT_EQ(table->customSampler, nullptr);

    const struct
    {
        ScriptingMethodHandle method;
        const char* className;
        const char* name;
        bool isInstance;
    } methods[] = {
        {table->setupCoroutineInvokeMoveNext, "SetupCoroutine", "InvokeMoveNext", false},
        {table->stackTraceUtilityExtractStringFromExceptionInternal, "StackTraceUtility",
         "ExtractStringFromExceptionInternal", false},
        {table->attributeHelperGetDefaultExecutionOrderFor, "AttributeHelperEngine", "GetDefaultExecutionOrderFor",
         false},
        {table->sceneManagerSceneLoaded, "SceneManager", "Internal_SceneLoaded", false},
        {table->dictationRecognizerInvokeErrorEvent, "DictationRecognizer", "DictationRecognizer_InvokeErrorEvent",
         true},
    };
    for (const auto& m : methods)
    {
        ASSERT_FALSE(m.method.IsNull()) << m.name;
        EXPECT_STREQ(mono_method_get_name(m.method.method), m.name);
        EXPECT_STREQ(mono_class_get_name(mono_method_get_class(m.method.method)), m.className);
        EXPECT_EQ(m.method.isInstance != 0, m.isInstance) << m.name;
    }
}

TEST_F(CommonScriptingClassesTest, TheTableFollowsTheDomainAndTheGetterRebuildsAfterAnUnload)
{
    CommonScriptingClasses* before = GetCommonScriptingClasses();
    ASSERT_NE(before, nullptr);
    // Unloading the domain's tables frees it; the next getter builds it again from the engine
    // assembly loaded then.
    OnScriptingDomainUnloading(Manager().GetCorlibScriptingClasses());
    EXPECT_EQ(GetCommonScriptingClassesIfExists(), nullptr);
    CommonScriptingClasses* rebuilt = GetCommonScriptingClasses();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->monoBehaviour,
              mono_class_from_name(GetScriptingTestRuntime().engineImage, "MoxelEngine", "MonoBehaviour"));
    // A domain load builds a fresh table in place of the one the getter made.
    OnScriptingDomainLoaded(Manager().GetCorlibScriptingClasses());
    EXPECT_NE(GetCommonScriptingClassesIfExists(), nullptr);
    EXPECT_EQ(Manager().GetCorlibScriptingClasses().engineImage, GetScriptingTestRuntime().engineImage);
}

TEST_F(CommonScriptingClassesTest, TheSynchronizationContextIsInstalledOnTheMainThreadAndRunsPostedWork)
{
    // The reload installed it; a second start keeps the installed one.
    StartManagedSynchronizationContext();
    EXPECT_EQ(CallTestsMethod("SynchronizationProbe", "CurrentContextName", {}), "MoxelSynchronizationContext");
    EXPECT_EQ(CallTestsMethod("SynchronizationProbe", "PostTwice", {}), "posted");
    EXPECT_EQ(CallTestsMethod("SynchronizationProbe", "Ran", {}), "");
    ScriptingInvocation execute(GetCommonScriptingClasses()->synchronizationContextExecuteTasks);
    ScriptingObjectPtr exception = nullptr;
    execute.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(CallTestsMethod("SynchronizationProbe", "Ran", {}), "first second");
}

// In a child started afresh (death-test style "threadsafe"), over the engine assembly that lacks
// most entries; the child reports what it found on stderr and exits 0 only when all holds.
void CheckTableOverTheStubEngine()
{
    if (!StartChildScriptingHost(MOXEL_TEST_MANAGED_DIR "/StubEngine", {"MoxelEngine.dll"}))
    {
        std::fprintf(stderr, "the host did not start\n");
        std::_Exit(2);
    }
    bool holds = true;
    auto check = [&holds](bool condition, const char* what) {
        if (!condition)
        {
            std::fprintf(stderr, "failed: %s\n", what);
            holds = false;
        }
    };
    const std::string missingBehaviour = "Unable to find type [MoxelEngine.dll]MoxelEngine.MonoBehaviour";
    const std::string missingMethod =
        "Unable to find method SetProjectFolder in [MoxelEngine.dll]MoxelEngine.StackTraceUtility";
    {
        LogCapture capture;
        BuildCommonScriptingClasses();
        const CommonScriptingClasses* table = GetCommonScriptingClassesIfExists();
        check(table != nullptr, "the table is built");
        check(table != nullptr && table->object != nullptr && table->component != nullptr,
              "the classes the assembly has are found");
        check(table != nullptr && table->monoBehaviour == nullptr, "the missing class is null");
        check(CountMessages(capture, missingBehaviour) == 1, "the missing class is reported once");
        check(CountMessages(capture, missingMethod) == 1, "the missing method of a present class is reported once");
        check(CountMessages(capture, "Unable to find type [MoxelEngine.dll]MoxelEngine.AndroidJNIHelper") == 0,
              "a missing optional class is not reported");
        check(CountMessages(capture, "Unable to find type [MoxelEngine.dll]MoxelEngine.YieldInstruction") == 0,
              "a missing optional class is not reported");
    }
    {
        // Getter builds between unloads register the domain callbacks no more than once: the next
        // domain load builds the table one time.
        FreeCommonScriptingClasses();
        GetCommonScriptingClasses();
        FreeCommonScriptingClasses();
        GetCommonScriptingClasses();
        LogCapture capture;
        CorlibScriptingClasses table;
        OnScriptingDomainLoaded(table);
        check(CountMessages(capture, missingBehaviour) == 1, "one build per domain load");
        OnScriptingDomainUnloading(table);
        check(GetCommonScriptingClassesIfExists() == nullptr, "the unload frees the table");
    }
    std::fprintf(stderr, holds ? "the stub table holds\n" : "the stub table fails\n");
    std::_Exit(holds ? 0 : 1);
}

TEST(CommonScriptingClassesStub, AnEngineAssemblyWithoutRequiredEntriesIsReportedAndTheTableStillBuilt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckTableOverTheStubEngine(), testing::ExitedWithCode(0), "the stub table holds");
}
} // namespace
