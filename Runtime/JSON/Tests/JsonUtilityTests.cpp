#include <string>

#include "Runtime/JSON/JSONScriptFieldTables.h"
#include "Runtime/JSON/JsonUtility.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/Tests/ScriptFieldTestFixture.h"

namespace
{
// Script code calling the API through its internal calls, registered before the runtime starts.
class JsonUtilityTest : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        // The runtime starts once per process, possibly in another suite of this executable, and
        // reads the module registrations only then; internal calls may still be added until a
        // script first calls them.
        static const bool registered = (RegisterJsonUtilityBindings(), true);
        (void)registered;
        CreateJSONTransferTables();
    }

    // The probe's static method called with text arguments (null for a null pointer) and optional
    // object arguments after them.
    static std::string Probe(const char* method, std::initializer_list<const char*> texts,
                             std::initializer_list<MonoObject*> objects = {})
    {
        ScriptingInvocation call;
        call.InitWithClassAndName(TestClass("JsonUtilityProbe"), method);
        for (const char* text : texts)
        {
            if (text == nullptr)
                call.Arguments().AddNullObject();
            else
                call.Arguments().AddString(text);
        }
        for (MonoObject* object : objects)
            call.Arguments().AddObject(object);
        MonoObject* exception = nullptr;
        MonoObject* result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr) << method;
        return RuntimeUtf8(reinterpret_cast<MonoString*>(result));
    }

    static std::string ToJson(MonoObject* object, bool pretty)
    {
        ScriptingInvocation call;
        call.InitWithClassAndName(TestClass("JsonUtilityProbe"), "ToJson");
        call.Arguments().AddObject(object);
        call.Arguments().AddBoolean(pretty);
        MonoObject* exception = nullptr;
        MonoObject* result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr);
        return RuntimeUtf8(reinterpret_cast<MonoString*>(result));
    }
};
} // namespace

TEST_F(JsonUtilityTest, ToJsonWritesTheSerializedFieldsOfObjectsAndScripts)
{
    EXPECT_EQ(ToJson(nullptr, false), "");
    MonoObject* example = NewFilled("JsonExample");
    EXPECT_EQ(ToJson(example, false), "{\"a\":1,\"b\":0.5,\"c\":\"\",\"d\":true}");
    EXPECT_EQ(ToJson(example, true), "{\n    \"a\": 1,\n    \"b\": 0.5,\n    \"c\": \"\",\n    \"d\": true\n}");

    GameObject* go = MakeGameObject("holder");
    MonoBehaviour* script = AddScriptComponent(*go, TestClass("JsonScript"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(ToJson(script->GetInstance(), false), "{\"health\":5,\"title\":\"t\"}");
    EXPECT_EQ(ToJson(ScriptingWrapperForObject(go->QueryComponent<Transform>()), false),
              "System.ArgumentException: JsonUtility.ToJson does not support engine types.");
    EXPECT_EQ(ToJson(ScriptingWrapperForObject(go), false),
              "System.ArgumentException: JsonUtility.ToJson does not support engine types.");
}

TEST_F(JsonUtilityTest, FromJsonMakesNewInstancesOrRaisesTheTextsOfTheAPI)
{
    struct Case
    {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {"{\"a\": 4, \"c\": \"x\"}", "4,0.5,x,True"},
        {"{}", "1,0.5,,True"},
        {"", "null"},
        {nullptr, "null"},
        {"[1, 2]", "System.ArgumentException: JSON must represent an object type."},
        {"7", "System.ArgumentException: JSON must represent an object type."},
        {"{\"a\": 1", "System.ArgumentException: JSON parse error: Missing a comma or '}' after an object member."},
        {" ", "System.ArgumentException: JSON parse error: The document is empty."},
        {"{} {}", "System.ArgumentException: JSON parse error: The document root must not follow by other values."},
        {"{\"a\": tru}", "System.ArgumentException: JSON parse error: Invalid value."},
        {"{\"a\": \"\\x\"}", "System.ArgumentException: JSON parse error: Invalid escape character in string."},
        {"{\"a\": 1.}", "System.ArgumentException: JSON parse error: Miss fraction part in number."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Probe("FromJsonExample", {c.json}), c.expected) << (c.json != nullptr ? c.json : "null");

    const std::string deep = std::string(600, '[') + std::string(600, ']');
    EXPECT_EQ(Probe("FromJsonExample", {("{\"a\": " + deep + "}").c_str()}),
              "System.ArgumentException: JSON parse error: Terminate parsing due to Handler error.");
    EXPECT_EQ(Probe("FromJsonStruct", {"{\"number\": 3, \"text\": \"s\"}"}), "3,s");
}

TEST_F(JsonUtilityTest, FromJsonRefusesAbstractAndEngineTypesAndANullType)
{
    EXPECT_EQ(Probe("FromJsonType", {"{}", nullptr}),
              "System.ArgumentNullException: Value cannot be null.\nParameter name: type");
    EXPECT_EQ(Probe("FromJsonType", {"", nullptr}), "null");
    EXPECT_EQ(Probe("FromJsonType", {"{}", "MoxelEngine.Tests.JsonAbstract, ScriptingTests"}),
              "System.ArgumentException: Cannot deserialize JSON to new instances of type 'JsonAbstract.'");
    EXPECT_EQ(Probe("FromJsonType", {"{}", "MoxelEngine.Tests.JsonScript, ScriptingTests"}),
              "System.ArgumentException: Cannot deserialize JSON to new instances of type 'JsonScript.'");
    EXPECT_EQ(Probe("FromJsonType", {"{}", "MoxelEngine.Tests.JsonLeaf, ScriptingTests"}), "JsonLeaf");
}

TEST_F(JsonUtilityTest, FromJsonOverwriteChangesOnlyWhatTheTextHolds)
{
    MonoObject* example = NewFilled("JsonExample");
    EXPECT_EQ(Probe("Overwrite", {"{\"b\": 2}"}, {example}), "1,2,,True");
    EXPECT_EQ(Probe("Overwrite", {""}, {example}), "1,2,,True");
    EXPECT_EQ(Probe("OverwriteNull", {"{}"}),
              "System.ArgumentNullException: Value cannot be null.\nParameter name: objectToOverwrite");
    EXPECT_EQ(Probe("OverwriteNull", {""}), "done");
    EXPECT_EQ(Probe("Overwrite", {"[]"}, {example}), "System.ArgumentException: JSON must represent an object type.");

    GameObject* go = MakeGameObject("holder");
    EXPECT_EQ(Probe("Overwrite", {"{}"}, {ScriptingWrapperForObject(go)}),
              "System.ArgumentException: Engine types cannot be overwritten from JSON outside of the Editor.");
    MonoBehaviour* script = AddScriptComponent(*go, TestClass("JsonScript"));
    EXPECT_EQ(Probe("Overwrite", {"{\"health\": 9}"}, {script->GetInstance()}), "done");
    EXPECT_EQ(FieldValue<int>(script->GetInstance(), "health"), 9);
}

TEST_F(JsonUtilityTest, CallbacksRunOncePerConversionAndReentryStops)
{
    EXPECT_EQ(Probe("CallbackCounts", {}), "before=1 after=1 leaf after=1 leaf before=1");
    LogCapture log;
    const std::string result = Probe("Reentrant", {});
    EXPECT_EQ(result, "{\"value\":1} depth=stopped");
    bool refused = false;
    for (const LogCapture::Entry& entry : log.Entries())
        refused = refused || entry.message.find("was refused") != std::string::npos;
    EXPECT_TRUE(refused);
}
