// Script fields written by the stream writer, byte for byte in the layout readers expect: every
// row type, arrays and lists, nested classes and structs with their callbacks, and references.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/FileReference.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/Tests/ScriptFieldBytes.h"
#include "Runtime/Mono/Serialization/Tests/ScriptFieldTestFixture.h"
#include "Runtime/Mono/Serialization/Tests/TenfoldFileReferences.h"

namespace
{
using StreamWriteScriptFieldsTest = ScriptFieldTest;

TEST_F(StreamWriteScriptFieldsTest, EveryRowTypeIsWrittenInItsByteForm)
{
    MonoObject* instance = NewFilled("StreamScalarsProbe");
    ScriptFieldBytes expected;
    expected.Put<std::int32_t>(-5).Put<std::uint8_t>(1).Align().Put(1.5f).String("abc");
    expected.Floats({1, 2, 3}).Floats({4, 5}).Floats({6, 7, 8, 9}).Floats({0.25f, 0.5f, 0.75f, 1});
    expected.Floats({1, 1, 1, 2, 2, 2}).Put<std::uint8_t>(200).Align().Put<std::int16_t>(-2).Align();
    expected.Put<std::int64_t>(0x123456789A).Put<std::uint16_t>('Z').Align().Floats({10, 11, 12, 13});
    expected.Floats({14, 15, 16, 17});
    // Row by row out of the column-major struct.
    expected.Floats({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15});
    expected.Put<std::uint8_t>(1).Put<std::uint8_t>(2).Put<std::uint8_t>(3).Put<std::uint8_t>(4);
    expected.Put<std::int32_t>(0x21).Put<std::int8_t>(-3).Align().Put<std::uint16_t>(60000).Align();
    expected.Put<std::uint32_t>(4000000000u).Put<std::uint64_t>(0xFEDCBA9876543210ull).Put(-0.125);
    // Blocks that cut values apart take the writer's slow path; the bytes stay the same.
    for (std::uint64_t blockSize : {16u, 8u, 4096u})
        EXPECT_EQ(Write(instance, kNoTransferFlags, blockSize), expected.data) << blockSize;
}

TEST_F(StreamWriteScriptFieldsTest, ContainersNestedDataAndCallbacks)
{
    MonoObject* instance = NewFilled("StreamContainersProbe");
    const TestBytes written = Write(instance);

    ScriptFieldBytes expected;
    expected.Put<std::int32_t>(5).Bytes({1, 2, 3, 4, 5}).Align();
    // A boolean array is written exactly like a byte array.
    expected.Put<std::int32_t>(5).Bytes({1, 0, 1, 1, 0}).Align();
    // Null and empty strings alike are empty; text stops at an embedded zero character.
    expected.Put<std::int32_t>(4).String("").String("").String("a\xc3\xa9").String("x");
    // The list's count, not its capacity of 8.
    expected.Put<std::int32_t>(3).Put<std::int32_t>(10).Put<std::int32_t>(20).Put<std::int32_t>(30);
    // Missing arrays and lists are empty.
    expected.Put<std::int32_t>(0).Put<std::int32_t>(0);
    // The null leaf is made with its constructor's value; its own callback runs first.
    expected.Put<std::int16_t>(7).Align();
    expected.Put<std::int32_t>(2).Put<std::int16_t>(1).Align().Put<std::int16_t>(7).Align();
    // Structs in place, with no count or padding of their own.
    expected.Put<std::int32_t>(2).Put<std::int32_t>(5).Put<std::uint8_t>(6).Align();
    expected.Put<std::int32_t>(7).Put<std::uint8_t>(8).Align();
    expected.Put<std::int32_t>(9).Put<std::uint8_t>(10).Align();
    // The struct's callback ran on it inside the object before it was written.
    expected.Put<std::int32_t>(101);
    expected.Put<std::int32_t>(1).Floats({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(written, expected.data);

    EXPECT_EQ(FieldValue<std::int32_t>(instance, "beforeCalls"), 1);
    EXPECT_EQ(FieldValue<std::int32_t>(instance, "afterCalls"), 0)
        << "a writer never calls OnAfterDeserialize";
    EXPECT_TRUE(CallBool(instance, "LeafIsSet")) << "the instance made for the null field is stored";
    EXPECT_EQ(CallInt(instance, "LeafBeforeCalls"), 1);
    EXPECT_TRUE(CallBool(instance, "SecondLeafIsSet")) << "the instance made for the null element is stored";
    EXPECT_EQ(CallInt(instance, "SecondLeafValue"), 7);
    EXPECT_EQ(FieldValue<MonoObject*>(instance, "nullArray"), nullptr)
        << "the empty array written is not stored";
    EXPECT_EQ(FieldValue<MonoObject*>(instance, "nullList"), nullptr);

    // A clone through memory runs no callbacks.
    MonoObject* clone = NewFilled("StreamContainersProbe");
    Write(clone, kTransferSkipSerializationCallbacks);
    EXPECT_EQ(FieldValue<std::int32_t>(clone, "beforeCalls"), 0);
    EXPECT_EQ(CallInt(clone, "LeafBeforeCalls"), 0);
}

TEST_F(StreamWriteScriptFieldsTest, ReferencesAreInstanceIDsOrFileReferences)
{
    GameObject* first = MakeGameObject("first");
    GameObject* second = MakeGameObject("second");
    MonoObject* instance = NewFilled("StreamReferencesProbe");
    MonoObject* firstWrapper = ScriptingWrapperForObject(first);
    MonoObject* secondWrapper = ScriptingWrapperForObject(second);
    ASSERT_NE(firstWrapper, nullptr);
    ASSERT_NE(secondWrapper, nullptr);
    SetField(instance, "single", firstWrapper);
    MonoClass* gameObjectClass = mono_object_get_class(firstWrapper);
    MonoObject* wrappers[] = {secondWrapper, nullptr, firstWrapper};
    SetField(instance, "many",
             reinterpret_cast<MonoObject*>(CreateScriptingObjectArray(wrappers, 3, gameObjectClass)));
    const int a = first->GetInstanceID();
    const int b = second->GetInstanceID();

    const struct
    {
        TransferFlags flags;
        std::vector<std::pair<std::int32_t, std::int64_t>> references;
    } cases[] = {
        {kNoTransferFlags, {{a, 0}, {0, 0}, {b, 0}, {0, 0}, {a, 0}}},
        {kTransferReadWriteFromSerializedFile, {{2, a * 10}, {0, 0}, {2, b * 10}, {0, 0}, {2, a * 10}}},
    };
    TenfoldFileReferences converter;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        ScriptFieldBytes expected;
        expected.Reference(c.references[0]).Reference(c.references[1]).Put<std::int32_t>(3);
        expected.Reference(c.references[2]).Reference(c.references[3]).Reference(c.references[4]);
        // The null list is an empty one; the last field is null.
        expected.Put<std::int32_t>(0).Reference({0, 0});
        EXPECT_EQ(Write(instance, c.flags), expected.data);
    }
}
} // namespace
