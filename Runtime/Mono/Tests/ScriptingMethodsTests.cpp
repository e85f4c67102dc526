#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingArguments.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/Threads/Thread.h"

namespace
{
class ScriptingMethods : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }
};

// What the found method answers when called on a CallDerived (with 3 and 4 for parameters), or
// "none" when nothing was found.
std::string CallFound(ScriptingMethodHandle method)
{
    if (method.IsNull())
        return "none";
    MonoObject* target = method.isInstance ? NewScriptingObject(FindTestsClass("CallDerived")) : nullptr;
    ScriptingArguments arguments;
    for (int i = 0; i < ScriptingMethodGetParamCount(method); ++i)
        arguments.AddInt(3 + i);
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeScriptingMethod(method, target, &arguments, &exception);
    if (exception != nullptr)
        return "threw";
    core::string text;
    ScriptingStringToEngineString(text, reinterpret_cast<MonoString*>(result));
    return text.c_str();
}

struct SearchCase
{
    const char* name;
    int parameterCount;
    int flags;
    const char* answer;
    int isInstance;
};

TEST_F(ScriptingMethods, SearchFindsTheFirstMatchFromTheClassUp)
{
    MonoClass* derived = FindTestsClass("CallDerived");
    ASSERT_NE(derived, nullptr);
    const SearchCase cases[] = {
        // The derived class's method hides the one of the same name in its base.
        {"Update", -1, 0, "derived Update", 1},
        // Only the base declares it: the search goes up.
        {"OnlyInBase", -1, 0, "base only", 1},
        {"StaticInBase", 0, 0, "static base", 0},
        // The parameter count picks the overload; -1 takes the first in the runtime's order.
        {"Foo", 2, 0, "Foo(3,4)", 1},
        {"Foo", 0, 0, "Foo()", 1},
        {"Foo", -1, 0, "Foo()", 1},
        {"Foo", 1, 0, "none", 0},
        // An uninstantiated generic definition is never found.
        {"Bar", -1, 0, "none", 0},
        {"Missing", -1, 0, "none", 0},
        // Flag 8 keeps the search in the class itself.
        {"OnlyInBase", -1, kScriptingMethodThisClassOnly, "none", 0},
        {"Update", -1, kScriptingMethodThisClassOnly, "derived Update", 1},
        // Flag 2 takes static methods only, flag 1 instance ones, flag 4 those without parameters.
        {"StaticInBase", -1, kScriptingMethodStaticOnly, "static base", 0},
        {"Update", -1, kScriptingMethodStaticOnly, "none", 0},
        {"StaticInBase", -1, kScriptingMethodInstanceOnly, "none", 0},
        {"Foo", -1, kScriptingMethodWithoutParameters, "Foo()", 1},
    };
    for (const SearchCase& c : cases)
    {
        const ScriptingMethodHandle method =
            FindScriptingMethodInClassFiltered(derived, c.name, c.parameterCount, c.flags);
        const std::string label =
            std::string(c.name) + "/" + std::to_string(c.parameterCount) + "/" + std::to_string(c.flags);
        EXPECT_EQ(CallFound(method), c.answer) << label;
        EXPECT_EQ(method.isInstance, c.isInstance) << label;
    }
    EXPECT_TRUE(FindScriptingMethodInClass(derived, nullptr, -1).IsNull());
    EXPECT_EQ(FindScriptingMethodInClass(derived, "Foo", 2).method,
              mono_class_get_method_from_name(derived, "Foo", 2));
}

TEST_F(ScriptingMethods, SearchFlagsTable)
{
    const struct
    {
        int flags;
        bool isInstance;
        int parameters;
        bool matches;
    } cases[] = {
        {0, true, 3, true},   {1, true, 0, true},  {1, false, 0, false},
        {2, false, 1, true},  {2, true, 1, false}, {4, true, 0, true},
        {4, false, 1, false}, {5, true, 1, false}, {8, false, 2, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MethodMatchesSearchFlags(c.flags, c.isInstance, c.parameters), c.matches)
            << c.flags << " " << c.isInstance << " " << c.parameters;
    EXPECT_FALSE(HasMethodSearchFilter(0));
    EXPECT_FALSE(HasMethodSearchFilter(8));
    EXPECT_TRUE(HasMethodSearchFilter(4 | 8));
}

TEST_F(ScriptingMethods, MethodQuestionsAndVirtualDispatch)
{
    MonoClass* derived = FindTestsClass("CallDerived");
    const ScriptingMethodHandle foo = FindScriptingMethodInClass(derived, "Foo", 2);
    ASSERT_FALSE(foo.IsNull());
    EXPECT_STREQ(ScriptingMethodGetName(foo), "Foo");
    EXPECT_TRUE(ScriptingMethodIsInstance(foo));
    EXPECT_EQ(ScriptingMethodGetParamCount(foo), 2);
    EXPECT_EQ(mono_class_from_mono_type(ScriptingMethodGetParamType(foo, 1)), mono_get_int32_class());
    EXPECT_EQ(ScriptingMethodGetParamType(foo, 2), nullptr);
    EXPECT_EQ(ScriptingMethodGetParamType(foo, -1), nullptr);
    EXPECT_EQ(mono_class_from_mono_type(ScriptingMethodGetReturnType(foo)), mono_get_string_class());
    EXPECT_EQ(ScriptingMethodGetClass(foo), derived);
    EXPECT_FALSE(ScriptingMethodHasAttribute(foo, mono_get_object_class()));

    const ScriptingMethodHandle onlyOne =
        FindScriptingMethodInClass(FindTestsClass("ScriptingCallProbe"), "Twice", 1);
    EXPECT_EQ(ScriptingMethodGetParamType(onlyOne, 1), nullptr);

    // The base's virtual method, asked of a derived object, is the override.
    const ScriptingMethodHandle baseSpeak =
        FindScriptingMethodInClass(FindTestsClass("CallBase"), "Speak", 0);
    const ScriptingMethodHandle actual = GetVirtualScriptingMethod(NewScriptingObject(derived), baseSpeak);
    EXPECT_EQ(ScriptingMethodGetClass(actual), derived);
    EXPECT_EQ(CallFound(actual), "derived speaks");

    dynamic_array<ScriptingMethodHandle> methods;
    GetScriptingMethodsOfClass(FindTestsClass("CallBase"), methods);
    std::string names;
    for (const ScriptingMethodHandle& method : methods)
        names += std::string(ScriptingMethodGetName(method)) + ",";
    std::string runtimeOrder;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(FindTestsClass("CallBase"), &iterator))
        runtimeOrder += std::string(mono_method_get_name(method)) + ",";
    EXPECT_EQ(names, runtimeOrder);
    EXPECT_EQ(methods.size(), 5u) << "four methods and the constructor, none of the base's";
    EXPECT_TRUE(MakeScriptingMethodHandle(nullptr).IsNull());
}

TEST_F(ScriptingMethods, ObjectsAreCreatedPlainOrConstructed)
{
    MonoClass* counting = FindTestsClass("CountsConstruction");
    MonoClassField* valueField = mono_class_get_field_from_name(counting, "value");
    MonoClassField* constructedField = mono_class_get_field_from_name(counting, "s_Constructed");
    ASSERT_NE(valueField, nullptr);
    auto constructedCount = [&]
    {
        std::int32_t count = 0;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), counting), constructedField, &count);
        return count;
    };
    auto valueOf = [&](MonoObject* object)
    {
        std::int32_t value = -1;
        mono_field_get_value(object, valueField, &value);
        return value;
    };

    const int before = constructedCount();
    MonoObject* plain = NewScriptingObject(counting);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(valueOf(plain), 0) << "no constructor ran";
    EXPECT_EQ(constructedCount(), before);

    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    MonoObject* constructed = NewScriptingObjectConstructed(counting, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(valueOf(constructed), 17);
    EXPECT_EQ(constructedCount(), before + 1);

    // Without a parameterless constructor the object stays as it was made.
    exception = reinterpret_cast<MonoObject*>(1);
    MonoObject* needsArgument = NewScriptingObjectConstructed(FindTestsClass("NeedsArgument"), &exception);
    ASSERT_NE(needsArgument, nullptr);
    EXPECT_EQ(exception, nullptr);

    MonoObject* throwing = NewScriptingObjectConstructed(FindTestsClass("ThrowsInConstructor"), &exception);
    ASSERT_NE(throwing, nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "InvalidOperationException");

    // The logged form logs the constructor's exception once, as a script exception.
    LogCapture capture;
    CallDefaultConstructorLogged(throwing);
    CallDefaultConstructorLogged(nullptr);
    const auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, 0x20104);
    EXPECT_EQ(entries[0].message, "InvalidOperationException: constructor said no");
    EXPECT_NE(entries[0].stackTrace.find("ThrowsInConstructor"), std::string::npos) << entries[0].stackTrace;

    EXPECT_EQ(NewScriptingObject(nullptr), nullptr);
    EXPECT_EQ(GetScriptingObjectSize(plain), static_cast<unsigned>(mono_class_instance_size(counting)));
}

TEST_F(ScriptingMethods, WrapperNativePointerIsTheFirstField)
{
    MonoClass* engineObject = GetCommonScriptingClasses()->object;
    MonoObject* wrapper = NewScriptingObject(engineObject);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(GetScriptingWrapperNativePointer(wrapper), nullptr);
    int engineSide = 0;
    void* address = &engineSide;
    mono_field_set_value(wrapper, mono_class_get_field_from_name(engineObject, "m_CachedPtr"), &address);
    EXPECT_EQ(GetScriptingWrapperNativePointer(wrapper), &engineSide);
    EXPECT_EQ(GetScriptingWrapperNativePointer(nullptr), nullptr);
}

void* ConstructOnUnattachedThread(void* userData)
{
    auto* result = static_cast<std::pair<MonoObject*, int>*>(userData);
    LogCapture capture;
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    CallDefaultConstructor(result->first, &exception);
    const auto entries = capture.Entries();
    result->second = entries.size() == 1 &&
                             entries[0].message == "Thread is not attached to scripting runtime" &&
                             entries[0].mode == 0x40001 && exception == nullptr
                         ? 1
                         : 0;
    return nullptr;
}

TEST_F(ScriptingMethods, ConstructorIsRefusedOnAThreadNotAttached)
{
    MonoClass* counting = FindTestsClass("CountsConstruction");
    MonoObject* object = NewScriptingObject(counting);
    const std::uint32_t keep = mono_gchandle_new(object, 1);
    std::pair<MonoObject*, int> result{object, 0};
    Thread worker;
    ASSERT_TRUE(worker.Run(&ConstructOnUnattachedThread, &result));
    worker.WaitForExit(false);
    EXPECT_EQ(result.second, 1) << "one error without a stack trace, and no exception";
    std::int32_t value = -1;
    mono_field_get_value(object, mono_class_get_field_from_name(counting, "value"), &value);
    EXPECT_EQ(value, 0) << "the constructor did not run";
    mono_gchandle_free(keep);
}
} // namespace
