// Boxing, the core library's List and enum fields, and the object layout check, against the runtime.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBoxing.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingListFields.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
class ScriptingValues : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }
};

MonoObject* CallForObject(const char* className, const char* methodName)
{
    MonoMethod* method = mono_class_get_method_from_name(FindTestsClass(className), methodName, 0);
    MonoObject* exception = nullptr;
    return method != nullptr ? mono_runtime_invoke(method, nullptr, nullptr, &exception) : nullptr;
}

TEST_F(ScriptingValues, BoxedValuesReadBackAndKeepTheirClass)
{
    MonoObject* boxedInt = BoxScriptingInt(-123456);
    ASSERT_NE(boxedInt, nullptr);
    EXPECT_EQ(mono_object_get_class(boxedInt), mono_get_int32_class());
    EXPECT_EQ(UnboxScriptingInt(boxedInt), -123456);
    EXPECT_EQ(*static_cast<std::int32_t*>(UnboxScriptingObject(boxedInt)), -123456);

    MonoObject* boxedTrue = BoxScriptingBool(true);
    EXPECT_EQ(mono_object_get_class(boxedTrue), mono_get_boolean_class());
    EXPECT_TRUE(UnboxScriptingBool(boxedTrue));
    EXPECT_FALSE(UnboxScriptingBool(BoxScriptingBool(false)));

    MonoObject* boxedUnsigned = BoxScriptingUInt(4000000000u);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(boxedUnsigned)), "UInt32");
    EXPECT_EQ(*static_cast<std::uint32_t*>(UnboxScriptingObject(boxedUnsigned)), 4000000000u);

    const float single = 2.5f;
    MonoObject* boxedSingle = BoxScriptingValue(mono_get_single_class(), &single);
    EXPECT_EQ(*static_cast<float*>(UnboxScriptingObject(boxedSingle)), 2.5f);
    // Reading a box as another type gives the documented fallback.
    EXPECT_EQ(UnboxScriptingInt(boxedSingle), -1);
    EXPECT_EQ(UnboxScriptingInt(nullptr), -1);
    EXPECT_FALSE(UnboxScriptingBool(boxedInt));
    EXPECT_FALSE(UnboxScriptingBool(nullptr));
    EXPECT_EQ(BoxScriptingValue(nullptr, &single), nullptr);
}

TEST_F(ScriptingValues, CorlibListItemsAreFoundByName)
{
    MonoClass* listOfInt = ScriptingClassFromSystemType(CallForObject("ScriptingCallProbe", "ListOfInt"));
    ASSERT_NE(listOfInt, nullptr);
    EXPECT_TRUE(IsCorlibList(listOfInt));
    MonoClassField* items = GetCorlibListItemsField(listOfInt);
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(mono_field_get_name(items), "_items");
    // The field's array type names the element class.
    EXPECT_EQ(GetClassFromScriptingType(mono_field_get_type(items)), mono_get_int32_class());

    EXPECT_FALSE(IsCorlibList(mono_get_string_class()));
    EXPECT_EQ(GetCorlibListItemsField(mono_get_string_class()), nullptr);
    EXPECT_FALSE(IsCorlibList(nullptr));
    // A class of that name outside the core library is not the list.
    MonoClass* lookalike =
        mono_class_from_name(GetScriptingTestRuntime().testsImage, "MoxelEngine.Tests.Lookalike", "List`1");
    ASSERT_NE(lookalike, nullptr);
    EXPECT_FALSE(IsCorlibList(lookalike));
    EXPECT_EQ(GetCorlibListItemsField(lookalike), nullptr);
}

TEST_F(ScriptingValues, UnsupportedEnumFieldMessageNamesTypeFieldAndClass)
{
    MonoClassField* field = mono_class_get_field_from_name(FindTestsClass("EnumHolder"), "wide");
    ASSERT_NE(field, nullptr);
    core::string message;
    FormatUnsupportedEnumTypeMessage(message, field);
    EXPECT_STREQ(message.c_str(),
                 "Unsupported enum type 'MoxelEngine.Tests.LongEnum' used for field 'wide' in class 'EnumHolder'");
}

// The runtime the tests run on lays its objects out as the engine reads them; the check reports
// nothing then, and a class whose first field is not the native pointer is reported.
TEST_F(ScriptingValues, ObjectLayoutIsCheckedAgainstTheRuntime)
{
    LogCapture capture;
    EXPECT_TRUE(VerifyScriptingObjectLayout(GetCommonScriptingClasses()->object));
    EXPECT_TRUE(VerifyScriptingObjectLayout(nullptr));
    EXPECT_TRUE(capture.Entries().empty());

    EXPECT_FALSE(VerifyScriptingObjectLayout(FindTestsClass("FieldHolder")));
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_NE(capture.Entries()[0].message.find("the engine object's native pointer"), std::string::npos);
}

TEST_F(ScriptingValues, CorlibTableIsFilledForTheDomainAndClearedOnUnload)
{
    const CorlibScriptingClasses& loaded = GetCorlibScriptingClasses();
    EXPECT_EQ(loaded.engineImage, GetScriptingTestRuntime().engineImage);
    EXPECT_EQ(loaded.enumClass, mono_get_enum_class());
    const struct
    {
        MonoClass* klass;
        const char* fullName;
    } expected[] = {
        {loaded.iEnumerator, "System.Collections.IEnumerator"},
        {loaded.systemObject, "System.Object"},
        {loaded.systemType, "System.Type"},
        {loaded.valueType, "System.ValueType"},
        {loaded.attribute, "System.Attribute"},
        {loaded.fixedBufferAttribute, "System.Runtime.CompilerServices.FixedBufferAttribute"},
        {loaded.intPtr, "System.IntPtr"},
        {loaded.uInt16, "System.UInt16"},
        {loaded.uInt32, "System.UInt32"},
        {loaded.uInt64, "System.UInt64"},
        {loaded.int16, "System.Int16"},
        {loaded.int32, "System.Int32"},
        {loaded.int64, "System.Int64"},
        {loaded.boolean, "System.Boolean"},
        {loaded.multicastDelegate, "System.MulticastDelegate"},
        {loaded.attributeUsageAttribute, "System.AttributeUsageAttribute"},
        {loaded.hashtable, "System.Collections.Hashtable"},
        {loaded.arrayList, "System.Collections.ArrayList"},
        {loaded.dateTime, "System.DateTime"},
        {loaded.iDictionary, "System.Collections.IDictionary"},
        {loaded.iList, "System.Collections.IList"},
        {loaded.sByte, "System.SByte"},
        {loaded.byte, "System.Byte"},
        {loaded.character, "System.Char"},
        {loaded.string, "System.String"},
        {loaded.single, "System.Single"},
        {loaded.singleArray, "System.Single[]"},
        {loaded.systemDouble, "System.Double"},
    };
    for (const auto& e : expected)
    {
        ASSERT_NE(e.klass, nullptr) << e.fullName;
        char* name = mono_type_get_name(mono_class_get_type(e.klass));
        EXPECT_STREQ(name, e.fullName);
        mono_moxel_g_free(name);
    }
    const struct
    {
        ScriptingMethodHandle method;
        const char* name;
    } methods[] = {
        {loaded.iEnumeratorMoveNext, "MoveNext"},
        {loaded.iEnumeratorGetCurrent, "get_Current"},
        {loaded.iDisposableDispose, "Dispose"},
    };
    for (const auto& m : methods)
    {
        ASSERT_FALSE(m.method.IsNull()) << m.name;
        EXPECT_STREQ(mono_method_get_name(m.method.method), m.name);
        EXPECT_EQ(m.method.isInstance, 1);
    }

    CorlibScriptingClasses table;
    OnScriptingDomainLoaded(table);
    EXPECT_EQ(table.int32, loaded.int32);
    EXPECT_EQ(table.iDisposableDispose, loaded.iDisposableDispose);
    OnScriptingDomainUnloading(table);
    EXPECT_EQ(table.engineImage, nullptr);
    EXPECT_EQ(table.int32, nullptr);
    EXPECT_EQ(table.singleArray, nullptr);
    EXPECT_TRUE(table.iEnumeratorMoveNext.IsNull());
}
} // namespace
