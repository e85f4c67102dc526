#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/JSON/JSONReadScriptFields.h"
#include "Runtime/JSON/JSONReadTransfer.h"
#include "Runtime/JSON/JSONScriptFieldTables.h"
#include "Runtime/JSON/JSONWriteScriptFields.h"
#include "Runtime/JSON/JSONWriteTransfer.h"
#include "Runtime/JSON/Tests/JSONScriptFieldTestFixture.h"
#include "Runtime/JSON/Tests/RunPython.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/Tests/ScriptFieldTestFixture.h"
#include "Runtime/Serialize/TransferFlags.h"

TEST_F(JSONScriptFieldsTest, WritesTheFieldsInOrderWithoutWhiteSpace)
{
    MonoObject* example = NewFilled("JsonExample");
    EXPECT_EQ(ToJson(example), "{\"a\":1,\"b\":0.5,\"c\":\"\",\"d\":true}");
    EXPECT_EQ(ToJson(example, true), "{\n    \"a\": 1,\n    \"b\": 0.5,\n    \"c\": \"\",\n    \"d\": true\n}");
}

TEST_F(JSONScriptFieldsTest, WritesEveryRowTypeInItsJSONForm)
{
    MonoObject* rows = NewFilled("JsonRows");
    const std::string json = ToJson(rows);
    EXPECT_EQ(json,
              "{\"i32\":-5,\"flag\":true,\"single\":1.5,\"text\":\"a\\\"b\xc3\xa9\",\"v3\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},"
              "\"v2\":{\"x\":4.0,\"y\":5.0},\"q\":{\"x\":6.0,\"y\":7.0,\"z\":8.0,\"w\":9.0},"
              "\"color\":{\"r\":0.25,\"g\":0.5,\"b\":0.75,\"a\":1.0},"
              "\"bounds\":{\"m_Center\":{\"x\":1.0,\"y\":1.0,\"z\":1.0},\"m_Extent\":{\"x\":2.0,\"y\":2.0,\"z\":2.0}},"
              "\"octet\":200,\"i16\":-2,\"i64\":-1,\"letter\":65,\"v4\":{\"x\":10.0,\"y\":11.0,\"z\":12.0,\"w\":13.0},"
              "\"rect\":{\"x\":14.0,\"y\":15.0,\"width\":16.0,\"height\":17.0},"
              "\"matrix\":{\"e00\":0.0,\"e01\":4.0,\"e02\":8.0,\"e03\":12.0,\"e10\":1.0,\"e11\":5.0,\"e12\":9.0,"
              "\"e13\":13.0,\"e20\":2.0,\"e21\":6.0,\"e22\":10.0,\"e23\":14.0,\"e30\":3.0,\"e31\":7.0,\"e32\":11.0,"
              "\"e33\":15.0},\"c32\":{\"r\":1,\"g\":2,\"b\":3,\"a\":4},"
              "\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":33},\"property\":{\"id\":0},\"i8\":-3,"
              "\"u16\":60000,\"u32\":4000000000,\"u64\":18364758544493064720,\"f64\":0.1}");
    // Python reads the same values back.
    EXPECT_EQ(RunPython("import json,sys\nd = json.load(sys.stdin)\n"
                     "print(d[\"i64\"], d[\"u64\"], d[\"text\"] == \"a\\\"b\\u00e9\", d[\"matrix\"][\"e01\"], "
                     "d[\"mask\"][\"m_Bits\"], repr(d[\"f64\"]), d[\"flag\"])\n",
                     json),
              "-1 18364758544493064720 True 4.0 33 0.1 True\n");
}

TEST_F(JSONScriptFieldsTest, EveryRowTypeSurvivesARoundTrip)
{
    MonoObject* filled = NewFilled("JsonRows");
    MonoObject* copy = NewFilled("JsonRows", false);
    const std::string json = ToJson(filled);
    FromJson(json, copy);
    EXPECT_EQ(CallString(copy, "Summary"), CallString(filled, "Summary"));
    // The mask keeps bit 5 without gaining bits 16 to 31.
    EXPECT_EQ(CallInt(copy, "MaskValue"), 0x21);
    EXPECT_EQ(ToJson(copy, true), ToJson(filled, true));
}

TEST_F(JSONScriptFieldsTest, WritesContainersNestedClassesAndReferences)
{
    MonoObject* containers = NewFilled("JsonContainers");
    SetField(containers, "bytes", reinterpret_cast<MonoObject*>(NewScriptingArray(mono_get_byte_class(), 1, 2)));
    std::uint8_t* bytes = static_cast<std::uint8_t*>(
        GetScriptingArrayElementAddress(FieldValue<ScriptingArrayPtr>(containers, "bytes"), 0, 1));
    bytes[0] = 1;
    bytes[1] = 2;
    SetField(containers, "flags", reinterpret_cast<MonoObject*>(NewScriptingArray(mono_get_boolean_class(), 1, 1)));
    *static_cast<std::uint8_t*>(GetScriptingArrayElementAddress(FieldValue<ScriptingArrayPtr>(containers, "flags"), 0, 1)) = 1;
    const std::string json = ToJson(containers);
    EXPECT_EQ(json, "{\"ints\":[],\"bytes\":[1,2],\"flags\":[true],\"texts\":[],\"list\":[],\"leaf\":{\"value\":7},"
                    "\"leaves\":[],\"pairs\":[],\"pair\":{\"number\":0,\"point\":{\"x\":0.0,\"y\":0.0,\"z\":0.0}},"
                    "\"target\":{\"m_FileID\":0,\"m_PathID\":0},\"targets\":[],"
                    "\"wrongClass\":{\"m_FileID\":0,\"m_PathID\":0},\"points\":[],\"masks\":[],"
                    "\"four\":{\"values\":[0,0,0,0]}}");
    // Writing filled the null nested class field with a new instance, and ran OnBeforeSerialize once.
    EXPECT_EQ(CallString(containers, "Summary"),
              "ints=null bytes=1,2 flags=True texts=null list=null leaf=7/0 leaves=null pairs=null pair=0:0 "
              "points=null four=0,0,0,0 after=0 before=1");
    ToJson(containers, false, kTransferSkipSerializationCallbacks);
    EXPECT_NE(CallString(containers, "Summary").find("before=1"), std::string::npos);
}

TEST_F(JSONScriptFieldsTest, ReadsScalarMembersLeniently)
{
    struct Case
    {
        const char* field;
        const char* member;
        int index;
        const char* expected;
    };
    // Summary() fields by index: 0 i32, 1 flag, 2 single, 3 text, 9 octet, 11 i64, 12 letter, 19 u16,
    // 21 u64, 22 f64.
    const Case cases[] = {
        {"i32", "7", 0, "7"},
        {"i32", "7.9", 0, "7"},
        {"i32", "-2.9", 0, "-2"},
        {"i32", "\"7\"", 0, "7"},
        {"i32", "\"12abc\"", 0, "12"},
        {"i32", "\"seven\"", 0, "0"},
        {"i32", "null", 0, "0"},
        {"i32", "[]", 0, "0"},
        {"i32", "true", 0, "0"},
        {"i32", "4294967295", 0, "-1"},
        {"i32", "1e20", 0, "0"},
        {"i32", "NaN", 0, "0"},
        {"i32", "\"4294967297\"", 0, "1"},
        {"u16", "65537", 19, "1"},
        {"u16", "-1", 19, "65535"},
        {"octet", "true", 9, "0"},
        {"octet", "300", 9, "44"},
        {"letter", "65", 12, "65"},
        {"letter", "\"A\"", 12, "0"},
        {"single", "\"1.5e3\"", 2, "1.5"},
        {"single", "\"-.5\"", 2, "-0.5"},
        {"single", "\" 1\"", 2, "0"},
        {"single", "Infinity", 2, "Infinity"},
        {"f64", "0.1", 22, "0.1"},
        {"f64", "\"0.1\"", 22, "0.10000000149011612"},
        {"text", "42", 3, "42"},
        {"text", "1.5", 3, "1.500000"},
        {"text", "false", 3, "false"},
        {"text", "null", 3, ""},
        {"text", "{}", 3, ""},
        {"text", "\"a\\u0000b\"", 3, "a"},
        {"text", "18446744073709551615", 3, "18446744073709551615"},
        {"i64", "9007199254740993", 11, "9007199254740993"},
        {"i64", "18446744073709551615", 11, "-1"},
        {"i64", "-2.5", 11, "-2"},
        {"i64", "\"x\"", 11, "0"},
        {"i64", "true", 11, "0"},
        {"u64", "-1", 21, "18446744073709551615"},
    };
    for (const Case& c : cases)
    {
        MonoObject* rows = NewFilled("JsonRows");
        FromJson(std::string("{\"") + c.field + "\": " + c.member + "}", rows);
        const std::string summary = CallString(rows, "Summary");
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t bar = summary.find('|'); bar != std::string::npos; bar = summary.find('|', start))
        {
            parts.push_back(summary.substr(start, bar - start));
            start = bar + 1;
        }
        parts.push_back(summary.substr(start));
        ASSERT_GT(parts.size(), static_cast<size_t>(c.index));
        EXPECT_EQ(parts[c.index], c.expected) << c.field << " = " << c.member;
    }
}

TEST_F(JSONScriptFieldsTest, BooleansTakeTrueFalseAndTheLowByteOfNumbers)
{
    struct Case
    {
        const char* member;
        int expected;
    };
    // A stored 2 stays 2, which managed code sees as neither true nor false.
    const Case cases[] = {{"true", 1}, {"false", 0}, {"1", 1}, {"2", 2}, {"256", 0}, {"\"true\"", 0}};
    for (const Case& c : cases)
    {
        MonoObject* rows = NewFilled("JsonRows", false);
        FromJson(std::string("{\"flag\": ") + c.member + "}", rows);
        EXPECT_EQ(FieldValue<std::uint8_t>(rows, "flag"), c.expected) << c.member;
    }
}

TEST_F(JSONScriptFieldsTest, AnEmptyObjectAndAbsentMembersChangeNothing)
{
    MonoObject* rows = NewFilled("JsonRows");
    const std::string before = CallString(rows, "Summary");
    FromJson("{}", rows);
    FromJson("{\"unknown\": 5, \"v3\": 3, \"rect\": null, \"matrix\": [1]}", rows);
    EXPECT_EQ(CallString(rows, "Summary"), before);
}

TEST_F(JSONScriptFieldsTest, ValueStructsTakeTheMembersTheyFind)
{
    MonoObject* rows = NewFilled("JsonRows");
    FromJson("{\"v3\": {\"x\": 9}, \"matrix\": {\"e01\": 2}, \"bounds\": {\"m_Extent\": {\"y\": 8}},"
             " \"c32\": {\"a\": 300}}",
             rows);
    const std::string summary = CallString(rows, "Summary");
    EXPECT_NE(summary.find("|9,2,3|"), std::string::npos) << summary;
    EXPECT_EQ(FieldValue<float>(rows, "single"), 1.5f);
    float matrix[16];
    mono_field_get_value(rows, mono_class_get_field_from_name(mono_object_get_class(rows), "matrix"), matrix);
    EXPECT_EQ(matrix[4], 2.0f);
    EXPECT_EQ(matrix[1], 1.0f);
    EXPECT_NE(summary.find("|1,8|"), std::string::npos) << summary;
    EXPECT_NE(summary.find("|1,44|"), std::string::npos) << summary;
}

TEST_F(JSONScriptFieldsTest, LayerMasksOfTheFirstFormGainTheHighBits)
{
    struct Case
    {
        const char* member;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"{\"m_Bits\": 32}", 32u | 0xFFFF0000u},
        {"{\"m_Bits\": 33}", 33u | 0xFFFF0000u},
        {"{\"m_Bits\": 1}", 1u},
        {"{\"serializedVersion\": \"2\", \"m_Bits\": 33}", 33u},
        {"{\"serializedVersion\": 2, \"m_Bits\": 32}", 32u},
    };
    for (const Case& c : cases)
    {
        MonoObject* rows = NewFilled("JsonRows", false);
        FromJson(std::string("{\"mask\": ") + c.member + "}", rows);
        EXPECT_EQ(static_cast<std::uint32_t>(CallInt(rows, "MaskValue")), c.expected) << c.member;
    }
    // An array decides the version once, at its first element.
    MonoObject* containers = NewFilled("JsonContainers", false);
    FromJson("{\"masks\": [{\"m_Bits\": 32}, {\"serializedVersion\": \"2\", \"m_Bits\": 32}]}", containers);
    EXPECT_EQ(CallString(containers, "Masks"), "-65504,-65504");
}

TEST_F(JSONScriptFieldsTest, ArraysKeepTheirIdentityOnlyAtTheSameLength)
{
    MonoObject* containers = NewFilled("JsonContainers", false);
    FromJson("{\"ints\": [4, 5, 6]}", containers);
    MonoObject* first = Call(containers, "IntsArray");
    FromJson("{\"ints\": [1, 2, 3]}", containers);
    EXPECT_EQ(Call(containers, "IntsArray"), first);
    EXPECT_NE(CallString(containers, "Summary").find("ints=1,2,3 "), std::string::npos);
    FromJson("{\"ints\": [1, 2]}", containers);
    EXPECT_NE(Call(containers, "IntsArray"), first);
    FromJson("{}", containers);
    EXPECT_NE(CallString(containers, "Summary").find("ints=1,2 "), std::string::npos);
    FromJson("{\"ints\": null}", containers);
    EXPECT_NE(CallString(containers, "Summary").find("ints= "), std::string::npos);
    FromJson("{\"ints\": [7]}", containers);
    {
        LogCapture log;
        FromJson("{\"ints\": 5}", containers);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Unexpected node type.");
    }
    EXPECT_NE(CallString(containers, "Summary").find("ints= "), std::string::npos);
}

TEST_F(JSONScriptFieldsTest, ListsRefillTheirBackingArrayAndTakeTheCount)
{
    MonoObject* containers = NewFilled("JsonContainers", false);
    FromJson("{\"list\": [1, 2, 3, 4, 5, 6, 7, 8]}", containers);
    FromJson("{\"list\": [1, 2, 3]}", containers);
    EXPECT_NE(CallString(containers, "Summary").find("list=1,2,3 "), std::string::npos);
    FromJson("{\"list\": [9, 8, 7]}", containers);
    EXPECT_NE(CallString(containers, "Summary").find("list=9,8,7 "), std::string::npos);
    EXPECT_EQ(CallInt(containers, "ListCapacity"), 3);
}

TEST_F(JSONScriptFieldsTest, FixedBuffersTakeAsManyElementsAsTheyHold)
{
    MonoObject* containers = NewFilled("JsonContainers", false);
    FromJson("{\"four\": {\"values\": [1, 2, 3, 4, 5, 6]}}", containers);
    EXPECT_EQ(CallString(containers, "FourInts"), "1,2,3,4");
    FromJson("{\"four\": {\"values\": [9]}}", containers);
    EXPECT_EQ(CallString(containers, "FourInts"), "9,2,3,4");
    FromJson("{\"four\": {\"values\": null}}", containers);
    EXPECT_EQ(CallString(containers, "FourInts"), "9,2,3,4");
}

TEST_F(JSONScriptFieldsTest, NestedClassesAndArraysOfThem)
{
    MonoObject* containers = NewFilled("JsonContainers", false);
    FromJson("{\"leaves\": [{}, {\"value\": 3}], \"pairs\": [{\"number\": 4, \"point\": {\"x\": 5}}],"
             " \"leaf\": {\"value\": 11}}",
             containers);
    EXPECT_EQ(CallString(containers, "Summary"),
              "ints=null bytes=null flags=null texts=null list= leaf=11/1 leaves=7/1,3/1 pairs=4:5 pair=0:0 "
              "points=null four=0,0,0,0 after=1 before=0");
    {
        LogCapture log;
        FromJson("{\"leaves\": 5}", containers);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Unexpected node type.");
    }
    EXPECT_NE(CallString(containers, "Summary").find("leaves=7/1,3/1 "), std::string::npos);
    FromJson("{\"leaves\": null}", containers);
    EXPECT_NE(CallString(containers, "Summary").find("leaves= "), std::string::npos);
}

TEST_F(JSONScriptFieldsTest, CallbacksRunAfterReadingUnlessTheObjectIsCloned)
{
    MonoObject* containers = NewFilled("JsonContainers", false);
    FromJson("{}", containers);
    EXPECT_NE(CallString(containers, "Summary").find("after=1 before=0"), std::string::npos);
    FromJson("{}", containers, kTransferSkipSerializationCallbacks);
    EXPECT_NE(CallString(containers, "Summary").find("after=1 before=0"), std::string::npos);
}

TEST_F(JSONScriptFieldsTest, ReferencesResolveInstanceIDsOfTheFieldsClassOnly)
{
    GameObject* go = MakeGameObject("target");
    MonoObject* wrapper = ScriptingWrapperForObject(go);
    ASSERT_NE(wrapper, nullptr);
    const std::string id = std::to_string(go->GetInstanceID());
    MonoObject* containers = NewFilled("JsonContainers", false);
    FromJson("{\"target\": {\"m_FileID\": " + id + ", \"m_PathID\": 0}, \"wrongClass\": {\"m_FileID\": " + id +
                 "}, \"targets\": [{\"m_FileID\": " + id + "}, {\"m_FileID\": 0}]}",
             containers);
    EXPECT_TRUE(CallBool(containers, "TargetIs", wrapper));
    EXPECT_TRUE(CallBool(containers, "TargetsHold", wrapper));
    EXPECT_TRUE(CallBool(containers, "WrongClassIsNull"));
    FromJson("{}", containers);
    EXPECT_TRUE(CallBool(containers, "TargetIs", wrapper));
    FromJson("{\"target\": {\"m_FileID\": 0}}", containers);
    EXPECT_TRUE(CallBool(containers, "TargetIsNull"));
    // Written back as the instance ID.
    FromJson("{\"target\": {\"m_FileID\": " + id + "}}", containers);
    EXPECT_NE(ToJson(containers).find("\"target\":{\"m_FileID\":" + id + ",\"m_PathID\":0}"), std::string::npos);
}
