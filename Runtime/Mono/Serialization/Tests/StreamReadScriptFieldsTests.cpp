// Script fields read back by the stream readers: what the writer wrote comes back equal (checked by
// the classes' own C# comparisons), arrays of the stored length are reused, hand-made big-endian
// data reads through the swapped reader, corrupt counts leave fields empty, and references resolve
// to wrappers of the field's class only.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/Tests/ScriptFieldBytes.h"
#include "Runtime/Mono/Serialization/Tests/ScriptFieldTestFixture.h"
#include "Runtime/Mono/Serialization/Tests/TenfoldFileReferences.h"
#include "Runtime/Serialize/ObjectCopy.h"

namespace
{
using StreamReadScriptFieldsTest = ScriptFieldTest;

TEST_F(StreamReadScriptFieldsTest, EveryRowTypeRoundTrips)
{
    MonoObject* written = NewFilled("StreamScalarsProbe");
    const TestBytes bytes = Write(written);
    for (std::uint64_t blockSize : {16u, 8u, 4096u})
    {
        SCOPED_TRACE(blockSize);
        MonoObject* copy = NewFilled("StreamScalarsProbe", false);
        ASSERT_FALSE(CallBool(copy, "SameAs", written));
        const ReadResult read = Read(copy, bytes, kNoTransferFlags, blockSize);
        EXPECT_FALSE(read.outOfBounds);
        EXPECT_EQ(read.consumed, bytes.size());
        EXPECT_TRUE(CallBool(copy, "SameAs", written));
        EXPECT_EQ(Write(copy), bytes);
    }
}

TEST_F(StreamReadScriptFieldsTest, ContainersNestedDataAndCallbacksRoundTripAndSurviveCollections)
{
    MonoObject* written = NewFilled("StreamContainersProbe");
    const TestBytes bytes = Write(written);
    MonoObject* copy = NewFilled("StreamContainersProbe", false);
    const ReadResult read = Read(copy, bytes);
    EXPECT_FALSE(read.outOfBounds);
    EXPECT_EQ(read.consumed, bytes.size());
    // Null arrays and lists come back empty, never null; every nested instance and element ran
    // OnAfterDeserialize once after its fields, the object once after all of them; the struct's
    // callback ran on it in place (101 written, 1000 added).
    const std::string expected =
        "bytes=1,2,3,4,5 flags=True,False,True,True,False texts=||a\u00e9|x list=10,20,30 nullArray=0 "
        "nullList=0 "
        "leaf=7/1 leaves=1/1,7/1 pairs=5:6,7:8 pair=9:10 counting=1101 matrices=1:1,0 after=1 before=0";
    EXPECT_EQ(CallString(copy, "Summary"), expected);
    CollectScriptingGarbage(GetScriptingGCMaxGeneration());
    EXPECT_EQ(CallString(copy, "Summary"), expected) << "what the read stored is held by the object";

    // A clone through memory reads without callbacks.
    MonoObject* clone = NewFilled("StreamContainersProbe", false);
    Read(clone, bytes, kTransferSkipSerializationCallbacks);
    EXPECT_EQ(FieldValue<std::int32_t>(clone, "afterCalls"), 0);
    EXPECT_NE(CallString(clone, "Summary").find("leaf=7/0"), std::string::npos);
}

TEST_F(StreamReadScriptFieldsTest, AnArrayOfTheStoredLengthIsReusedAnotherLengthReplaced)
{
    MonoObject* source = NewFilled("StreamContainersProbe");
    const TestBytes bytes = Write(source);
    MonoClass* byteClass = mono_get_byte_class();
    const struct
    {
        std::uint32_t length;
        bool reused;
    } cases[] = {{5, true}, {3, false}, {9, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        MonoObject* target = NewFilled("StreamContainersProbe", false);
        MonoObject* before = reinterpret_cast<MonoObject*>(NewScriptingArray(byteClass, 1, c.length));
        SetField(target, "bytes", before);
        // The list keeps its backing array when it holds the stored count.
        Read(target, bytes);
        MonoObject* after = FieldValue<MonoObject*>(target, "bytes");
        EXPECT_EQ(after == before, c.reused);
        EXPECT_EQ(GetArrayLength(reinterpret_cast<MonoArray*>(after)), 5u);
        EXPECT_EQ(*static_cast<std::uint8_t*>(
                      GetScriptingArrayElementAddress(reinterpret_cast<MonoArray*>(after), 4, 1)),
                  5);
        if (!c.reused)
        {
            EXPECT_EQ(*static_cast<std::uint8_t*>(
                          GetScriptingArrayElementAddress(reinterpret_cast<MonoArray*>(before), 0, 1)),
                      0)
                << "a replaced array is left as it was";
        }
    }

    // A list whose items hold 8 keeps them for a stored count of 3.
    MonoObject* target = NewFilled("StreamContainersProbe");
    MonoObject* list = FieldValue<MonoObject*>(target, "list");
    MonoObject* items = FieldValue<MonoObject*>(list, "_items");
    Read(target, bytes);
    EXPECT_EQ(FieldValue<MonoObject*>(target, "list"), list);
    EXPECT_EQ(FieldValue<MonoObject*>(list, "_items"), items);
    EXPECT_EQ(FieldValue<std::int32_t>(list, "_size"), 3);
}

TEST_F(StreamReadScriptFieldsTest, BigEndianDataReadsThroughTheSwappedReader)
{
    const TestBytes bytes = SwappedProbeBigEndianBytes();
    MonoObject* instance = NewFilled("SwappedProbe");
    const ReadResult read = Read<SwappedStreamReadTransfer>(instance, bytes, kTransferSwapEndianess);
    EXPECT_FALSE(read.outOfBounds);
    EXPECT_EQ(read.consumed, bytes.size());
    ExpectSwappedProbeValues(instance);
}

TEST_F(StreamReadScriptFieldsTest, CountsTheDataCannotHoldMarkItCorruptAndLeaveTheFieldEmpty)
{
    for (const CorruptCountCase& c : kCorruptCountCases)
    {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.count));
        MonoObject* instance = NewFilled(c.className);
        const ReadResult read = Read(instance, CorruptCountBytes(c));
        EXPECT_TRUE(read.outOfBounds);
        ExpectEmptyValues(instance, c);
        // Reads after the refusal give zeros.
        EXPECT_EQ(FieldValue<std::int32_t>(instance, "after"), 0);
    }
}

TEST_F(StreamReadScriptFieldsTest, ReferencesResolveToWrappersOfTheFieldsClass)
{
    GameObject* first = MakeGameObject("first");
    GameObject* second = MakeGameObject("second");
    const InstanceID a = first->GetInstanceID();
    const InstanceID b = second->GetInstanceID();
    TenfoldFileReferences converter;
    const struct
    {
        TransferFlags flags;
        std::int32_t fileID;
        std::int64_t pathScale;
    } cases[] = {{kNoTransferFlags, 0, 0}, {kTransferReadWriteFromSerializedFile, 2, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        auto reference = [&c](InstanceID id)
        {
            return c.flags != kNoTransferFlags
                       ? std::pair<std::int32_t, std::int64_t>{c.fileID, id * c.pathScale}
                       : std::pair<std::int32_t, std::int64_t>{id, 0};
        };
        ScriptFieldBytes data;
        data.Reference(reference(a)).Reference(reference(0)).Put<std::int32_t>(2).Reference(reference(b));
        data.Reference(reference(a)).Put<std::int32_t>(1).Reference(reference(b));
        // A game object where a Transform is declared is not stored.
        data.Reference(reference(a));
        MonoObject* instance = NewFilled("StreamReferencesProbe");
        SetField(instance, "missing", ScriptingWrapperForObject(first));
        const ReadResult read = Read(instance, data.data, c.flags);
        EXPECT_FALSE(read.outOfBounds);
        EXPECT_EQ(read.consumed, data.data.size());
        EXPECT_EQ(FieldValue<MonoObject*>(instance, "single"), ScriptingWrapperForObject(first));
        EXPECT_EQ(FieldValue<MonoObject*>(instance, "missing"), nullptr);
        MonoArray* many = FieldValue<MonoArray*>(instance, "many");
        ASSERT_EQ(GetArrayLength(many), 2u);
        EXPECT_EQ(GetScriptingArrayObjectElement(many, 0), ScriptingWrapperForObject(second));
        EXPECT_EQ(GetScriptingArrayObjectElement(many, 1), ScriptingWrapperForObject(first));
        MonoObject* manyList = FieldValue<MonoObject*>(instance, "manyList");
        ASSERT_NE(manyList, nullptr);
        EXPECT_EQ(FieldValue<std::int32_t>(manyList, "_size"), 1);
        EXPECT_EQ(FieldValue<MonoObject*>(instance, "wrongType"), nullptr);
    }
}
} // namespace

namespace
{
using ScriptComponentFieldsTest = ScriptFieldTest;

TEST_F(ScriptComponentFieldsTest, AScriptComponentsFieldsCopyWithItsDataThroughItsScriptsCache)
{
    GameObject* first = MakeGameObject("first");
    GameObject* second = MakeGameObject("second");
    MonoClass* klass = TestClass("StreamContainersProbe");
    MonoScript* script = ScriptFor(klass);
    ASSERT_NE(script, nullptr);
    auto* source = AddScriptComponent(*first, klass);
    auto* destination = AddScriptComponent(*second, klass);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    Call(source->GetInstance(), "Fill");
    ASSERT_TRUE(CopySerializedData(*source, *destination));
    const std::string copied = CallString(destination->GetInstance(), "Summary");
    for (const char* part :
         {"bytes=1,2,3,4,5 ", "list=10,20,30 ", "leaves=1/1,7/1 ", "pairs=5:6,7:8 ", "after=1 "})
        EXPECT_NE(copied.find(part), std::string::npos) << part << " in " << copied;
    EXPECT_EQ(source->GetScript().GetInstanceID(), script->GetInstanceID());
    ASSERT_NE(script->GetScriptCache(), nullptr);
    EXPECT_NE(script->GetScriptCache()->serializationLayout.load(), nullptr)
        << "the lists are cached with the script";
}
} // namespace
