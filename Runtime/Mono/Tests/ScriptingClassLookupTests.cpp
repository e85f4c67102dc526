#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingDomainCallbacks.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
class ScriptingClassLookup : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }
};

constexpr const char* kTests = "ScriptingTests.dll";
constexpr const char* kTestsNamespace = "MoxelEngine.Tests";

// The error messages a capture saw.
std::vector<std::string> Errors(const LogCapture& capture)
{
    std::vector<std::string> errors;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.mode == 1)
            errors.push_back(entry.message);
    }
    return errors;
}

TEST_F(ScriptingClassLookup, NestedNamesWalkTheNestedTypes)
{
    MonoClass* nest = FindTestsClass("Nest");
    ASSERT_NE(nest, nullptr);
    const struct
    {
        const char* name;
        const char* found; // the class's name, or null
    } cases[] = {
        {"Nest", "Nest"},           {"Nest/Inner", "Inner"}, {"Nest/Inner/Innermost", "Innermost"},
        {"Nest/Missing", nullptr},  {"Nest/", "Nest"},       {"Nest//Inner", nullptr},
        {"Missing/Inner", nullptr}, {"Inner", nullptr},
    };
    LogCapture capture;
    for (const auto& c : cases)
    {
        MonoClass* klass = FindScriptingClass(kTests, kTestsNamespace, c.name);
        if (c.found == nullptr)
            EXPECT_EQ(klass, nullptr) << c.name;
        else
        {
            ASSERT_NE(klass, nullptr) << c.name;
            EXPECT_STREQ(mono_class_get_name(klass), c.found) << c.name;
        }
    }
    EXPECT_TRUE(capture.Entries().empty()) << "the find form logs nothing";
    EXPECT_EQ(
        FindScriptingClass(kTests, kTestsNamespace, "Nest/Inner/Innermost"),
        mono_class_from_name(GetScriptingTestRuntime().testsImage, kTestsNamespace, "Nest/Inner/Innermost"))
        << "the runtime's own nested lookup agrees";
}

TEST_F(ScriptingClassLookup, RequireFormsLogWhatIsMissing)
{
    LogCapture capture;
    EXPECT_NE(RequireScriptingClass(kTests, kTestsNamespace, "Nest/Inner"), nullptr);
    EXPECT_EQ(RequireScriptingClass(kTests, kTestsNamespace, "Nowhere"), nullptr);
    EXPECT_FALSE(RequireScriptingMethod(kTests, kTestsNamespace, "Nest/Inner/Innermost", "Where").IsNull());
    EXPECT_TRUE(RequireScriptingMethod(kTests, kTestsNamespace, "CallBase", "Fly").IsNull());
    EXPECT_TRUE(RequireScriptingMethod(kTests, kTestsNamespace, "Nowhere", "Fly").IsNull());
    EXPECT_EQ(Errors(capture),
              (std::vector<std::string>{
                  "Unable to find type [ScriptingTests.dll]MoxelEngine.Tests.Nowhere",
                  "Unable to find method Fly in [ScriptingTests.dll]MoxelEngine.Tests.CallBase",
                  "Unable to find method Fly in [ScriptingTests.dll]MoxelEngine.Tests.Nowhere",
              }));

    EXPECT_FALSE(
        FindScriptingMethodInAssemblyClass(kTests, kTestsNamespace, "CallDerived", "OnlyInBase").IsNull());
    EXPECT_TRUE(FindScriptingMethodByName(nullptr, "Update").IsNull());
    EXPECT_TRUE(FindScriptingMethodWithFlags(nullptr, "Update", 0).IsNull());
}

TEST_F(ScriptingClassLookup, MethodsByFlagsAndBelowAClass)
{
    MonoClass* base = FindTestsClass("CallBase");
    MonoClass* derived = FindTestsClass("CallDerived");
    EXPECT_EQ(FindScriptingMethodWithFlags(derived, "OnlyInBase", kScriptingMethodInstanceOnly).method,
              mono_class_get_method_from_name(base, "OnlyInBase", 0));
    EXPECT_TRUE(FindScriptingMethodWithFlags(derived, "OnlyInBase", kScriptingMethodThisClassOnly).IsNull());

    // The stop class (here the parent) is not searched unless the walk starts there.
    EXPECT_TRUE(FindScriptingMethodBelowClass("OnlyInBase", derived, base).IsNull());
    EXPECT_EQ(FindScriptingMethodBelowClass("Update", derived, base).method,
              mono_class_get_method_from_name(derived, "Update", 0));
    EXPECT_FALSE(FindScriptingMethodBelowClass("OnlyInBase", base, base).IsNull());
    EXPECT_FALSE(FindScriptingMethodBelowClass("OnlyInBase", derived, mono_get_string_class()).IsNull());
    EXPECT_TRUE(FindScriptingMethodBelowClass("OnlyInBase", nullptr, base).IsNull());
}

TEST_F(ScriptingClassLookup, FirstNonGenericClassUpTheChain)
{
    MonoClass* closed = FindTestsClass("ClosedGeneric");
    MonoClass* inflatedBase = mono_class_get_parent(closed);
    ASSERT_TRUE(ScriptingClassIsInflated(inflatedBase));
    EXPECT_FALSE(ScriptingClassIsGeneric(closed));
    EXPECT_EQ(GetFirstNonGenericClass(inflatedBase, mono_get_object_class()), mono_get_object_class());
    EXPECT_EQ(GetFirstNonGenericClass(closed, mono_get_object_class()), closed);
    // The stop class is returned when reached, even a generic one.
    EXPECT_EQ(GetFirstNonGenericClass(inflatedBase, inflatedBase), inflatedBase);
}

TEST_F(ScriptingClassLookup, StaticMethodsByNamesInTheLoadedAssemblies)
{
    EXPECT_EQ(FindMethodByNames("System", "String", "Concat"),
              mono_class_get_method_from_name(mono_get_string_class(), "Concat", -1));
    EXPECT_NE(FindMethodByNames("MoxelEngine", "AttributeHelperEngine", "GetRequiredComponents"), nullptr);
    EXPECT_EQ(FindMethodByNames("System", "NoSuchClass", "Concat"), nullptr);
    EXPECT_NE(FindEngineMethod("AttributeHelperEngine", "GetDefaultExecutionOrderFor"), nullptr);
    EXPECT_EQ(FindEngineMethod("String", "Concat"), nullptr) << "only the engine's namespaces";
}

TEST_F(ScriptingClassLookup, AttributeHelperAnswersForScriptClasses)
{
    MonoClass* none = FindTestsClass("ExecutionOrderNone");
    MonoClass* early = FindTestsClass("ExecutionOrderEarly");
    EXPECT_EQ(GetDefaultScriptExecutionOrder(none), 0);
    EXPECT_EQ(GetDefaultScriptExecutionOrder(early), -50);
    EXPECT_EQ(GetDefaultScriptExecutionOrder(FindTestsClass("ExecutionOrderInherited")), -50);

    MonoArray* required = GetRequiredComponentTypes(FindTestsClass("NeedsPlain"));
    ASSERT_NE(required, nullptr);
    ASSERT_EQ(GetArrayLength(required), 1u);
    EXPECT_EQ(ScriptingClassFromSystemType(GetScriptingArrayObjectElement(required, 0)),
              FindTestsClass("PlainBehaviour"));
    EXPECT_EQ(GetRequiredComponentTypes(none), nullptr);
    EXPECT_EQ(GetDisallowingParentScriptClass(FindTestsClass("SingleDerived")), FindTestsClass("SingleBase"));
    EXPECT_EQ(GetDisallowingParentScriptClass(none), nullptr);
}

int s_Loads = 0;
int s_Unloads = 0;
void CountLoad()
{
    ++s_Loads;
}
void CountUnload()
{
    ++s_Unloads;
}

// The lists only grow and other tables register into them too, so the lists are filled in a child
// started afresh (death-test style "threadsafe"); it reports on stderr and exits 0 only when all
// holds.
void FillTheDomainCallbackLists()
{
    bool holds = GetScriptingTestRuntime().started;
    auto check = [&holds](bool condition, const char* what) {
        if (!condition)
        {
            std::fprintf(stderr, "failed: %s\n", what);
            holds = false;
        }
    };
    RegisterScriptingDomainCallbacks(&CountLoad, &CountUnload);
    CorlibScriptingClasses table;
    OnScriptingDomainLoaded(table);
    check(s_Loads == 1 && s_Unloads == 0, "a load runs the load callbacks");
    check(table.engineImage == GetScriptingTestRuntime().engineImage, "the table takes the engine image");
    OnScriptingDomainUnloading(table);
    check(s_Unloads == 1 && table.engineImage == nullptr, "an unload runs the unload callbacks and clears");

    // Fill both lists to their 65 entries (the engine's tables registered some already); one more
    // is refused by each list.
    int registered = 1;
    int refusals = 0;
    while (refusals == 0 && registered <= 65)
    {
        LogCapture capture;
        RegisterScriptingDomainCallbacks(&CountLoad, &CountUnload);
        for (const LogCapture::Entry& entry : capture.Entries())
            refusals += entry.message == "Callback registration failed. Increase kMaxCallback." ? 1 : 0;
        if (refusals == 0)
            ++registered;
    }
    check(refusals == 2, "the registration past the last entry is refused once per list");
    s_Loads = 0;
    s_Unloads = 0;
    OnScriptingDomainLoaded(table);
    OnScriptingDomainUnloading(table);
    check(s_Loads == registered && s_Unloads == registered, "the refused pair joined neither list");
    std::fprintf(stderr, holds ? "the lists hold\n" : "the lists fail\n");
    std::_Exit(holds ? 0 : 1);
}

TEST(ScriptingDomainCallbackLists, RunAtEachLoadAndUnloadUntilTheListsAreFull)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FillTheDomainCallbackLists(), testing::ExitedWithCode(0), "the lists hold");
}

TEST_F(ScriptingClassLookup, CorlibMethodsIncludeTheBases)
{
    LogCapture capture;
    EXPECT_FALSE(FindCorlibMethod("System", "ArgumentNullException", "get_Message").IsNull());
    EXPECT_FALSE(FindCorlibMethod("System", "ArgumentNullException", "GetHashCode").IsNull())
        << "from System.Object";
    EXPECT_TRUE(FindCorlibMethod("System", "String", "Fly").IsNull());
    EXPECT_TRUE(FindCorlibMethod("System", "Nothing", "Fly").IsNull());
    EXPECT_EQ(Errors(capture), (std::vector<std::string>{
                                   "Unable to find method Fly in corlib System.String",
                                   "Unable to find method Fly in corlib System.Nothing",
                               }));
}
} // namespace
