#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingBoxing.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/Threads/Thread.h"

namespace
{
class ScriptingInvocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptingTestRuntime().started);
        m_Probe = FindTestsClass("ScriptingCallProbe");
        ASSERT_NE(m_Probe, nullptr);
    }

    ScriptingMethodHandle ProbeMethod(const char* name) const
    {
        return FindScriptingMethodInClass(m_Probe, name, -1);
    }

    int Calls() const
    {
        std::int32_t calls = 0;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), m_Probe),
                                    mono_class_get_field_from_name(m_Probe, "s_Calls"), &calls);
        return calls;
    }

    MonoClass* m_Probe = nullptr;
};

std::string Text(MonoObject* result)
{
    if (result == nullptr)
        return "(null)";
    core::string text;
    ScriptingStringToEngineString(text, reinterpret_cast<MonoString*>(result));
    return text.c_str();
}

TEST_F(ScriptingInvocationTest, TypedArgumentsReachTheMethod)
{
    ScriptingInvocation invocation(ProbeMethod("Typed"));
    ScriptingArguments& arguments = invocation.Arguments();
    EXPECT_TRUE(arguments.AddBoolean(true));
    EXPECT_TRUE(arguments.AddInt(-7));
    EXPECT_TRUE(arguments.AddFloat(1.5f));
    EXPECT_TRUE(arguments.AddDouble(2.25));
    EXPECT_TRUE(arguments.AddString("h\xC3\xA9llo"));
    EXPECT_TRUE(arguments.AddObject(NewScriptingObject(FindTestsClass("Thing"))));
    EXPECT_TRUE(arguments.AddEnum(2));
    EXPECT_TRUE(arguments.AddInt64(std::int64_t{1} << 40));
    EXPECT_TRUE(arguments.AddPointerByRef(reinterpret_cast<void*>(0x1234)));
    EXPECT_EQ(arguments.GetCount(), 9);
    EXPECT_EQ(arguments.GetKindAt(4), kScriptingArgumentString);
    EXPECT_TRUE(invocation.Check());
    MonoObject* exception = nullptr;
    EXPECT_EQ(Text(invocation.InvokeChecked(&exception)),
              "True|-7|150|225|h\xC3\xA9llo|Thing|Tuesday|1099511627776|4660");
    EXPECT_EQ(exception, nullptr);

    // The same with the null forms and a string made by the caller.
    ScriptingInvocation nulls(ProbeMethod("Typed"));
    ScriptingArguments& second = nulls.Arguments();
    second.AddBoolean(false);
    second.AddInt(0);
    second.AddFloat(0);
    second.AddDouble(0);
    second.AddScriptingString(mono_string_new_wrapper("given"));
    second.AddNullObject();
    second.AddEnum(1);
    second.AddInt64(-1);
    second.AddPointerByRef(nullptr);
    EXPECT_EQ(Text(nulls.InvokeChecked(nullptr)), "False|0|0|0|given|null|Monday|-1|0");
}

TEST_F(ScriptingInvocationTest, StructAndOutArgumentsUseTheCallersStorage)
{
    ScriptingInvocation sum(ProbeMethod("SumOfStruct"));
    float data[2] = {1.25f, 2.5f};
    sum.Arguments().AddStruct(data);
    EXPECT_EQ(Text(sum.InvokeChecked(nullptr)), "375");

    ScriptingInvocation writes(ProbeMethod("WritesOut"));
    MonoString* written = nullptr;
    writes.Arguments().AddInt(9);
    writes.Arguments().AddOutArgument(&written);
    MonoObject* exception = nullptr;
    writes.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(RuntimeUtf8(written), "out 9");
}

TEST_F(ScriptingInvocationTest, CopiedArgumentsPointAtTheirOwnSlots)
{
    float data[2] = {0.5f, 0.25f};
    MonoString* written = nullptr;
    ScriptingArguments copy;
    {
        ScriptingArguments source;
        source.AddInt(5);
        source.AddBoolean(true);
        source.AddStruct(data);
        source.AddOutArgument(&written);
        copy = source;
        EXPECT_NE(copy.GetArgumentAt(0), source.GetArgumentAt(0));
        EXPECT_NE(copy.GetArgumentAt(1), source.GetArgumentAt(1));
        EXPECT_EQ(copy.GetArgumentAt(2), static_cast<void*>(data)) << "value-type data stays the caller's";
        EXPECT_EQ(copy.GetArgumentAt(3), static_cast<void*>(&written));
        source.CopyFrom(ScriptingArguments());
        source.AddInt(-1);
    }
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(copy.GetIntAt(0), 5);
    EXPECT_TRUE(copy.GetBooleanAt(1));
    EXPECT_EQ(copy.GetArgumentAt(0), copy.GetArgumentPointers()[0]);

    ScriptingArguments self;
    self.AddInt(3);
    self = self;
    EXPECT_EQ(self.GetCount(), 1);
    EXPECT_EQ(self.GetIntAt(0), 3);

    ScriptingArguments picked;
    picked.AppendCopyOf(copy, 0);
    picked.AppendCopyOf(copy, 0);
    ScriptingInvocation two(ProbeMethod("TwoParameters"));
    two.Arguments() = picked;
    EXPECT_EQ(Text(two.InvokeChecked(nullptr)), "10");
}

struct CheckCase
{
    const char* label;
    const char* error; // empty: the check fails silently or passes
    bool passes;
};

TEST_F(ScriptingInvocationTest, CheckRefusesWrongSetUpsWithThePartsMessages)
{
    MonoObject* derived = NewScriptingObject(FindTestsClass("CallDerived"));
    const ScriptingMethodHandle foo = FindScriptingMethodInClass(FindTestsClass("CallDerived"), "Foo", 0);
    const ScriptingMethodHandle twice = ProbeMethod("Twice");

    ScriptingInvocation noMethod;
    noMethod.SetInstanceID(42);
    ScriptingInvocation staticWithObject;
    staticWithObject.InitWithObject(derived, twice);
    staticWithObject.Arguments().AddInt(4);
    staticWithObject.SetInstanceID(42);
    ScriptingInvocation instanceWithoutObject(foo);
    instanceWithoutObject.SetInstanceID(43);
    ScriptingInvocation alternativeTargetOnly;
    alternativeTargetOnly.InitWithClassObject(derived, foo);
    ScriptingInvocation tooMany(ProbeMethod("TwoParameters"));
    tooMany.Arguments().AddInt(1);
    tooMany.Arguments().AddInt(2);
    tooMany.Arguments().AddInt(3);
    ScriptingInvocation byName;
    byName.InitWithObjectAndName(derived, "Foo");

    const struct
    {
        ScriptingInvocation* invocation;
        bool passes;
        const char* error;
        int instanceID;
    } cases[] = {
        {&noMethod, false, "Failed to call function because it was null", 0},
        {&staticWithObject, false, "Failed to call static function Twice because an object was provided", 42},
        {&instanceWithoutObject, false,
         "Failed to call instance function Foo because the no object was provided", 43},
        {&alternativeTargetOnly, false,
         "Failed to call instance function Foo because the no object was provided", 0},
        {&tooMany, false, "", 0},
        {&byName, true, "", 0},
    };
    for (const auto& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ(c.invocation->Check(), c.passes) << c.error;
        const auto entries = capture.Entries();
        if (c.error[0] == '\0')
        {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u) << c.error;
        EXPECT_EQ(entries[0].message, c.error);
        EXPECT_EQ(entries[0].mode, 1);
        EXPECT_EQ(entries[0].instanceID, c.instanceID);
    }

    // InvokeChecked refuses them without calling; Invoke calls what it can.
    const int before = Calls();
    MonoObject* untouched = reinterpret_cast<MonoObject*>(0x10);
    {
        LogCapture quiet;
        EXPECT_EQ(noMethod.InvokeChecked(&untouched), nullptr);
        EXPECT_EQ(staticWithObject.InvokeChecked(&untouched), nullptr);
    }
    EXPECT_EQ(untouched, reinterpret_cast<MonoObject*>(0x10));
    EXPECT_EQ(Calls(), before);
    MonoObject* exception = nullptr;
    EXPECT_EQ(UnboxScriptingInt(staticWithObject.Invoke(&exception)), 8);
    EXPECT_EQ(Calls(), before + 1);
    EXPECT_EQ(Text(alternativeTargetOnly.Invoke(&exception)), "Foo()");
    tooMany.AdjustArgCount();
    EXPECT_EQ(tooMany.Arguments().GetCount(), 2);
    EXPECT_EQ(Text(tooMany.InvokeChecked(nullptr)), "3");
    EXPECT_EQ(Text(byName.InvokeChecked(nullptr)), "Foo()");
}

TEST_F(ScriptingInvocationTest, ObjectArgumentsMustBeInstancesOfTheParameterClass)
{
    const struct
    {
        const char* method;
        const char* argumentClass; // null: a null object
        bool matches;
    } cases[] = {
        {"TakesThing", "Thing", true},
        {"TakesThing", "SpecialThing", true},
        {"TakesThing", "ImplementsOnly", false},
        {"TakesThing", nullptr, true},
        // Interfaces are not counted: a class that only implements the parameter type fails.
        {"TakesInterface", "Thing", false},
        {"TakesInterface", nullptr, true},
    };
    for (const auto& c : cases)
    {
        ScriptingInvocation invocation(ProbeMethod(c.method));
        invocation.Arguments().AddObject(
            c.argumentClass != nullptr ? NewScriptingObject(FindTestsClass(c.argumentClass)) : nullptr);
        EXPECT_EQ(invocation.Arguments().MatchesMethod(invocation.GetMethod()), c.matches)
            << c.method << " " << (c.argumentClass != nullptr ? c.argumentClass : "null");
    }
}

TEST_F(ScriptingInvocationTest, ExceptionsAreReturnedAndLoggedOnceUnlessLoggingIsOff)
{
    for (bool logExceptions : {true, false})
    {
        ScriptingInvocation invocation(ProbeMethod("Throws"));
        invocation.Arguments().AddString("boom");
        invocation.SetInstanceID(1234);
        invocation.SetLogExceptions(logExceptions);
        LogCapture capture;
        MonoObject* exception = nullptr;
        EXPECT_EQ(invocation.Invoke(&exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "ArgumentException");
        const auto entries = capture.Entries();
        if (!logExceptions)
        {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].mode, 0x20104);
        EXPECT_EQ(entries[0].instanceID, 1234);
        EXPECT_EQ(entries[0].message, "ArgumentException: boom");
        EXPECT_NE(entries[0].stackTrace.find("Throws"), std::string::npos) << entries[0].stackTrace;
    }

    ScriptingInvocation typed(ProbeMethod("Throws"));
    typed.Arguments().AddString("again");
    typed.SetLogExceptions(false);
    MonoObject* exception = nullptr;
    EXPECT_EQ(typed.InvokeReturningString(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
}

TEST_F(ScriptingInvocationTest, TypedResults)
{
    MonoObject* exception = nullptr;
    ScriptingInvocation positive(ProbeMethod("IsPositive"));
    positive.Arguments().AddInt(3);
    EXPECT_TRUE(positive.InvokeReturningBool(&exception));
    ScriptingInvocation negative(ProbeMethod("IsPositive"));
    negative.Arguments().AddInt(-3);
    EXPECT_FALSE(negative.InvokeReturningBool(&exception));
    ScriptingInvocation twice(ProbeMethod("Twice"));
    twice.Arguments().AddInt(21);
    EXPECT_EQ(twice.InvokeReturningInt(&exception), 42);
    ScriptingInvocation text(ProbeMethod("TwoParameters"));
    text.Arguments().AddInt(1);
    text.Arguments().AddInt(1);
    EXPECT_EQ(RuntimeUtf8(text.InvokeReturningString(&exception)), "2");
    EXPECT_EQ(exception, nullptr);
}

TEST_F(ScriptingInvocationTest, AThirteenthArgumentIsRefusedAndNoCallIsMade)
{
    ScriptingInvocation twelve(ProbeMethod("Twelve"));
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(twelve.Arguments().AddInt(i));
    EXPECT_EQ(Text(twelve.InvokeChecked(nullptr)), "78");

    LogCapture capture;
    EXPECT_FALSE(twelve.Arguments().AddInt(13));
    EXPECT_FALSE(twelve.Arguments().AddString("fourteen"));
    EXPECT_EQ(twelve.Arguments().GetCount(), 12);
    EXPECT_TRUE(twelve.Arguments().HasRefusedArgument());
    const auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mode, 1);
    EXPECT_NE(entries[0].message.find("at most 12 arguments"), std::string::npos) << entries[0].message;

    const int before = Calls();
    MonoObject* exception = nullptr;
    EXPECT_EQ(twelve.Invoke(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    ScriptingArguments copied(twelve.Arguments());
    EXPECT_TRUE(copied.HasRefusedArgument()) << "a copy keeps the refusal";
    EXPECT_EQ(Calls(), before) << "a call with an argument missing is never made";
}

TEST_F(ScriptingInvocationTest, StaticCallsByName)
{
    std::int32_t value = 21;
    void* arguments[] = {&value};
    EXPECT_EQ(UnboxScriptingInt(CallStaticMethodOfClass(m_Probe, "Twice", arguments)), 42);

    MonoString* empty = mono_string_new_wrapper("");
    void* stringArgument[] = {empty};
    MonoObject* isEmpty = CallStaticMethodByName("String", "System", "IsNullOrEmpty", stringArgument);
    ASSERT_NE(isEmpty, nullptr);
    EXPECT_NE(*static_cast<std::uint8_t*>(mono_object_unbox(isEmpty)), 0);

    void* typeArgument[] = {ScriptingClassToSystemType(FindTestsClass("ExecutionOrderEarly"))};
    EXPECT_EQ(UnboxScriptingInt(CallEngineStaticMethod("AttributeHelperEngine", "GetDefaultExecutionOrderFor",
                                                       typeArgument)),
              -50);

    LogCapture capture;
    EXPECT_EQ(CallStaticMethodOfClass(m_Probe, "Nope", arguments), nullptr);
    EXPECT_EQ(CallEngineStaticMethod("Nowhere", "Nope", arguments), nullptr);
    EXPECT_EQ(CallStaticMethodByName("Nowhere", "System", "Nope", arguments), nullptr);
    MonoObject* exception = reinterpret_cast<MonoObject*>(0x10);
    EXPECT_EQ(CallStaticMethodByNameWithException("Nowhere", "System", "Nope", arguments, &exception),
              nullptr);
    EXPECT_EQ(exception, nullptr);
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : capture.Entries())
        messages.push_back(entry.message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "Couldn't call method Nope in class ScriptingCallProbe because it wasn't found.",
                  "Couldn't call method Nope because the class Nowhere or method couldn't be found.",
                  "Couldn't call method Nope because the class Nowhere or method couldn't be found.",
                  "Couldn't call method Nope because the class Nowhere couldn't be found.",
              }));
}

TEST_F(ScriptingInvocationTest, StaticCallExceptionsAreLoggedAndHandedBack)
{
    MonoString* message = mono_string_new_wrapper("static boom");
    void* arguments[] = {message};
    LogCapture capture;
    MonoObject* exception = nullptr;
    EXPECT_EQ(CallStaticMethodOfClassWithException(m_Probe, "Throws", arguments, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    // A null type makes the engine's helper throw.
    void* nullType[] = {nullptr};
    MonoObject* engineException = nullptr;
    EXPECT_EQ(CallEngineStaticMethodWithException("AttributeHelperEngine", "GetDefaultExecutionOrderFor",
                                                  nullType, &engineException),
              nullptr);
    ASSERT_NE(engineException, nullptr);
    EXPECT_EQ(CallStaticMethodOfClass(m_Probe, "Throws", arguments), nullptr);
    const auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 3u);
    for (const LogCapture::Entry& entry : entries)
        EXPECT_EQ(entry.mode, 0x20104);
    EXPECT_EQ(entries[0].message, "ArgumentException: static boom");
    EXPECT_EQ(entries[1].message.rfind("NullReferenceException", 0), 0u) << entries[1].message;
}

void* CallOnUnattachedThread(void* userData)
{
    auto* seen = static_cast<std::string*>(userData);
    LogCapture capture;
    std::int32_t value = 1;
    void* arguments[] = {&value};
    MonoObject* result = CallStaticMethodOfClass(FindTestsClass("ScriptingCallProbe"), "Twice", arguments);
    MonoObject* exception = reinterpret_cast<MonoObject*>(0x10);
    MonoObject* byName =
        CallStaticMethodByNameWithException("String", "System", "IsNullOrEmpty", arguments, &exception);
    for (const LogCapture::Entry& entry : capture.Entries())
        *seen += entry.message + "|" + std::to_string(entry.mode) + ";";
    if (result != nullptr || byName != nullptr || exception != nullptr)
        *seen += "called";
    return nullptr;
}

TEST_F(ScriptingInvocationTest, StaticCallsAreRefusedOnAThreadNotAttached)
{
    const int before = Calls();
    std::string seen;
    Thread worker;
    ASSERT_TRUE(worker.Run(&CallOnUnattachedThread, &seen));
    worker.WaitForExit(false);
    EXPECT_EQ(seen, "Thread is not attached to scripting runtime|262145;"
                    "Thread is not attached to scripting runtime|262145;");
    EXPECT_EQ(Calls(), before);
}
} // namespace
