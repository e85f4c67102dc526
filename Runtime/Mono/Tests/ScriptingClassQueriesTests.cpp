#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
class ScriptingClassQueries : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }

private:
    SavedScriptingRuntimeVersion m_SavedVersion;
};

MonoObject* CallForObject(const char* methodName)
{
    MonoMethod* method = mono_class_get_method_from_name(FindTestsClass("ScriptingCallProbe"), methodName, 0);
    MonoObject* exception = nullptr;
    return mono_runtime_invoke(method, nullptr, nullptr, &exception);
}

TEST_F(ScriptingClassQueries, SubclassTestsWithAndWithoutInterfaces)
{
    MonoClass* thing = FindTestsClass("Thing");
    MonoClass* special = FindTestsClass("SpecialThing");
    MonoClass* iThing = FindTestsClass("IThing");
    const struct
    {
        MonoClass* klass;
        MonoClass* parent;
        bool withInterfaces;
        bool withoutInterfaces;
    } cases[] = {
        {thing, iThing, true, false},
        {special, thing, true, true},
        {special, iThing, true, false},
        {thing, special, false, false},
    };
    for (const auto& c : cases)
    {
        const std::string label =
            std::string(mono_class_get_name(c.klass)) + " of " + mono_class_get_name(c.parent);
        EXPECT_EQ(ScriptingClassIsSubclassOf(c.klass, c.parent), c.withInterfaces) << label;
        EXPECT_EQ(ScriptingClassIsSubclassOfNoInterfaces(c.klass, c.parent), c.withoutInterfaces) << label;
    }
    EXPECT_TRUE(ScriptingClassIsInterface(iThing));
    EXPECT_TRUE(ScriptingClassIsAbstract(iThing)) << "an interface is abstract too";
    EXPECT_FALSE(ScriptingClassIsInterface(thing));
    EXPECT_FALSE(ScriptingClassIsAbstract(thing));

    dynamic_array<ScriptingClassPtr> interfaces;
    ScriptingClassGetInterfaces(thing, interfaces);
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces[0], iThing);
}

TEST_F(ScriptingClassQueries, ArrayTypesGiveTheirElementClassUnderEitherRuntime)
{
    MonoType* intArray = mono_class_get_type(ScriptingClassFromSystemType(CallForObject("IntArrayType")));
    ASSERT_NE(intArray, nullptr);
    for (int version : {kScriptingRuntimeLegacy, kScriptingRuntimeLatest})
    {
        SetScriptingRuntimeVersion(version);
        EXPECT_EQ(GetClassFromScriptingType(intArray), mono_get_int32_class()) << version;
        EXPECT_EQ(GetClassFromScriptingType(mono_class_get_type(mono_get_string_class())),
                  mono_get_string_class())
            << version;
    }
}

TEST_F(ScriptingClassQueries, SystemTypesAndValueSizes)
{
    EXPECT_EQ(ScriptingClassToSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);
    MonoClass* twoFloats = FindTestsClass("TwoFloats");
    MonoObject* type = ScriptingClassToSystemType(twoFloats);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(type), twoFloats);
    EXPECT_EQ(ScriptingTypeValueSize(type), 8);
    EXPECT_EQ(ScriptingTypeValueSize(ScriptingClassToSystemType(mono_get_int64_class())), 8);
    EXPECT_EQ(ScriptingTypeValueSize(nullptr), 0);
    EXPECT_TRUE(ScriptingClassIsValueType(twoFloats));
    EXPECT_TRUE(ScriptingClassIsBlittable(twoFloats));
    EXPECT_FALSE(ScriptingClassIsValueType(mono_get_string_class()));

    int marker = 0;
    ScriptingClassSetUserData(twoFloats, &marker);
    EXPECT_EQ(ScriptingTypeGetUserData(type), &marker);
    ScriptingClassSetUserData(twoFloats, nullptr);
    EXPECT_EQ(ScriptingTypeGetUserData(type), nullptr);
}

TEST_F(ScriptingClassQueries, FieldAccessAndFields)
{
    MonoClass* holder = FindTestsClass("FieldHolder");
    const struct
    {
        const char* name;
        bool isPrivate;
        bool isFamily;
        bool isPublic;
    } cases[] = {
        {"s_Shared", false, false, true},
        {"m_Private", true, false, false},
        {"m_Family", false, true, false},
        {"referenced", false, false, true},
    };
    for (const auto& c : cases)
    {
        ScriptingFieldPtr field = ScriptingClassGetField(holder, c.name);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(ScriptingFieldAccessIsPrivate(field), c.isPrivate) << c.name;
        EXPECT_EQ(ScriptingFieldAccessIsFamily(field), c.isFamily) << c.name;
        EXPECT_EQ(ScriptingFieldAccessIsPublic(field), c.isPublic) << c.name;
        EXPECT_EQ(ScriptingFieldGetParent(field), holder);
    }
    // A public static field's flags.
    EXPECT_TRUE(ScriptingFieldAccessIsPublic(std::uint32_t{0x16}));
    EXPECT_EQ(ScriptingFieldGetFlags(ScriptingClassGetField(holder, "s_Shared")), 0x16u);
    EXPECT_EQ(ScriptingFieldGetClass(ScriptingClassGetField(holder, "m_Private")), mono_get_int32_class());

    dynamic_array<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(holder, fields);
    std::string names;
    for (ScriptingFieldPtr field : fields)
        names += std::string(ScriptingFieldGetName(field)) + ",";
    EXPECT_EQ(names, "s_Shared,m_Private,m_Family,referenced,");
}

TEST_F(ScriptingClassQueries, NestingImagesAndAssemblies)
{
    MonoClass* outer = FindTestsClass("Outer");
    ASSERT_NE(outer, nullptr);
    dynamic_array<ScriptingClassPtr> nested;
    ScriptingClassGetNestedTypes(outer, nested);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_STREQ(ScriptingClassGetName(nested[0]), "Inner");
    EXPECT_EQ(ScriptingClassGetNestingType(nested[0]), outer);
    EXPECT_STREQ(ScriptingClassGetNamespace(outer), "MoxelEngine.Tests");
    EXPECT_STREQ(ScriptingClassGetAssemblyName(outer), "ScriptingTests");
    EXPECT_EQ(ScriptingClassGetImage(outer), GetScriptingTestRuntime().testsImage);
    EXPECT_EQ(ScriptingClassGetParent(FindTestsClass("CallDerived")), FindTestsClass("CallBase"));
    EXPECT_EQ(FindScriptingClassInImage(GetCorlibImage(), "System", "String"), mono_get_string_class());
    EXPECT_EQ(FindScriptingClassInAssembly("mscorlib.dll", "System", "Int32"), mono_get_int32_class());
    EXPECT_EQ(FindScriptingClassInAssembly(nullptr, "System", "Int32"), nullptr);
    EXPECT_TRUE(ScriptingClassIsEnum(FindTestsClass("Weekday")));
    EXPECT_EQ(mono_class_from_mono_type(ScriptingClassGetEnumBaseType(FindTestsClass("LongEnum"))),
              mono_get_int64_class());
    EXPECT_TRUE(HasCurrentScriptingDomain());
    EXPECT_FALSE(IsScriptingDebuggerAttached());
    EXPECT_GE(GetScriptingGCMaxGeneration(), 1);
    EXPECT_GT(GetScriptingGCHeapSize(), 0);
}
} // namespace
