#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"

namespace
{
class ScriptingArrays : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptingTestRuntime().started); }
};

std::string Dimensions(MonoArray* array)
{
    return CallTestsMethod("ScriptingCallProbe", "Dimensions", {array});
}

TEST_F(ScriptingArrays, LengthAndElementAddresses)
{
    EXPECT_EQ(GetArrayLength(nullptr), 0u);
    MonoArray* three = NewScriptingArray(mono_get_int32_class(), 4, 3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(GetArrayLength(three), 3u);
    EXPECT_EQ(GetArrayLength64(three), 3u);
    char* base = reinterpret_cast<char*>(three);
    EXPECT_EQ(GetScriptingArrayElementAddress(three, 2, 12), base + 56);
    EXPECT_EQ(GetScriptingArrayElementAddress(three, 1, 4), mono_array_addr_with_size(three, 4, 1));
    EXPECT_EQ(GetScriptingArrayFirstElementAddress(three), base + 32);
    EXPECT_EQ(GetScriptingArrayElementSize(mono_object_get_class(reinterpret_cast<MonoObject*>(three))), 4);
    EXPECT_EQ(GetScriptingClassArrayElementSize(mono_get_double_class()), 8);
    EXPECT_EQ(GetScriptingClassArrayElementSize(mono_get_string_class()), 8);
    EXPECT_EQ(NewScriptingArray(nullptr, 4, 3), nullptr);
}

TEST_F(ScriptingArrays, ArraysOfOneToThreeDimensionsAsScriptsSeeThem)
{
    MonoClass* single = mono_get_single_class();
    EXPECT_EQ(Dimensions(NewScriptingArray(single, 4, 5)), "Single rank 1: 5");
    EXPECT_EQ(Dimensions(NewScriptingArray(mono_get_string_class(), 8, 0)), "String rank 1: 0");
    EXPECT_EQ(Dimensions(NewScriptingArray2D(single, 4, 2, 3)), "Single rank 2: 2 3");
    EXPECT_EQ(Dimensions(NewScriptingArray3D(mono_get_int32_class(), 4, 4, 1, 2)), "Int32 rank 3: 4 1 2");

    MonoClass* rank2 = GetScriptingArrayClass(single, 2);
    ASSERT_NE(rank2, nullptr);
    EXPECT_EQ(mono_class_get_rank(rank2), 2);
    EXPECT_EQ(mono_class_get_element_class(rank2), single);

    // A negative length asks for no array at all.
    EXPECT_EQ(NewScriptingArray2D(single, 4, -1, 3), nullptr);
    EXPECT_EQ(NewScriptingArray3D(single, 4, 2, 3, -7), nullptr);
}

// Objects that native code stores into an older array or object must stay alive and be followed
// when the collector moves them: the stores go through the write barrier. Many objects are used,
// because the collector also keeps whatever a stray native stack slot points at.
constexpr int kYoungObjects = 2000;

std::string ItemText(int i)
{
    return "item " + std::to_string(i);
}

__attribute__((noinline)) void StoreFreshStrings(std::uint32_t arrayHandle)
{
    for (int i = 0; i < kYoungObjects; ++i)
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(arrayHandle));
        SetScriptingArrayStringElement(array, i, NewScriptingStringUtf8(ItemText(i).c_str()));
    }
}

__attribute__((noinline)) void StoreFreshFieldValues(std::uint32_t arrayHandle, MonoClassField* field)
{
    for (int i = 0; i < kYoungObjects; ++i)
    {
        MonoArray* holders = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(arrayHandle));
        MonoObject* fresh = reinterpret_cast<MonoObject*>(NewScriptingStringUtf8(ItemText(i).c_str()));
        ScriptingFieldSetValue(GetScriptingArrayObjectElement(holders, i), field, &fresh);
    }
}

// Fills the memory the collector freed with new objects, so that a reference left pointing at a
// collected or moved object reads the new contents instead of stale ones.
__attribute__((noinline)) void AllocateOverFreedMemory()
{
    for (int i = 0; i < 20 * kYoungObjects; ++i)
        NewScriptingStringUtf8("overwritten and left to the collector");
}

int CountIntactStrings(std::uint32_t arrayHandle)
{
    MonoArray* array = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(arrayHandle));
    int intact = 0;
    for (int i = 0; i < kYoungObjects; ++i)
    {
        MonoString* item = GetScriptingArrayStringElement(array, i);
        if (item != nullptr && RuntimeUtf8(item) == ItemText(i))
            ++intact;
    }
    return intact;
}

TEST_F(ScriptingArrays, YoungObjectsStoredIntoOlderOnesSurviveCollections)
{
    const std::uint32_t strings = mono_gchandle_new(
        reinterpret_cast<MonoObject*>(NewScriptingArray(mono_get_string_class(), 8, kYoungObjects)), 0);
    MonoClass* holderClass = FindTestsClass("FieldHolder");
    ASSERT_NE(holderClass, nullptr);
    MonoClassField* field = mono_class_get_field_from_name(holderClass, "referenced");
    ASSERT_NE(field, nullptr);
    const std::uint32_t holders =
        mono_gchandle_new(reinterpret_cast<MonoObject*>(NewScriptingArray(holderClass, 8, kYoungObjects)), 0);
    for (int i = 0; i < kYoungObjects; ++i)
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(holders));
        SetScriptingArrayObjectElement(array, i, mono_object_new(mono_domain_get(), holderClass));
    }
    // The arrays and holders move to the old generation.
    mono_gc_collect(mono_gc_max_generation());

    StoreFreshStrings(strings);
    StoreFreshFieldValues(holders, field);
    for (int generation : {0, 0, mono_gc_max_generation()})
    {
        mono_gc_collect(generation);
        AllocateOverFreedMemory();
        EXPECT_EQ(CountIntactStrings(strings), kYoungObjects) << "after collecting generation " << generation;
        MonoArray* holderArray = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(holders));
        int intactFields = 0;
        for (int i = 0; i < kYoungObjects; ++i)
        {
            MonoObject* value = nullptr;
            mono_field_get_value(GetScriptingArrayObjectElement(holderArray, i), field, &value);
            if (value != nullptr && RuntimeUtf8(reinterpret_cast<MonoString*>(value)) == ItemText(i))
                ++intactFields;
        }
        EXPECT_EQ(intactFields, kYoungObjects) << "after collecting generation " << generation;
    }

    // The script reads what native code stored.
    MonoArray* array = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(strings));
    const std::string joined = CallTestsMethod("ScriptingCallProbe", "JoinStrings", {array});
    EXPECT_EQ(joined.substr(0, 20), "item 0|item 1|item 2");
    std::string last("|");
    last += ItemText(kYoungObjects - 1);
    ASSERT_GE(joined.size(), last.size());
    EXPECT_EQ(joined.substr(joined.size() - last.size()), last);
    mono_gchandle_free(strings);
    mono_gchandle_free(holders);
}
} // namespace
