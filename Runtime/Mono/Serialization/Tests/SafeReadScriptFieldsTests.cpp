// Script fields read by the safe reader from data stored under another layout of their class:
// the stored data is written by the stream writer from an older C# form of the class (or made by
// hand with its tree where no class writes it), and the newer class reads it, its fields found by
// name, converted, or left as they were.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/Tests/ScriptFieldBytes.h"
#include "Runtime/Mono/Serialization/Tests/ScriptFieldTestFixture.h"
#include "Runtime/Mono/Serialization/Tests/TenfoldFileReferences.h"
#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/Serialize/ObjectCopy.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeUtility.h"
#include "Tools/DataWriter/Writer/SerializedFileWriter.h"

namespace
{
using SafeReadScriptFieldsTest = ScriptFieldTest;

TEST_F(SafeReadScriptFieldsTest, FieldsOfAnotherLayoutAreFoundByNameConvertedOrLeft)
{
    RegisterRenamedField("SafeReadNumbersProbe", "oldName", "newName");
    MonoObject* stored = NewFilled("SafeReadStoredNumbers");
    MonoObject* probe = NewFilled("SafeReadNumbersProbe");
    MonoObject* absentArray = FieldValue<MonoObject*>(probe, "absentArray");
    const SafeReadResult read = SafeReadFrom(stored, probe);
    EXPECT_TRUE(read.begun);
    EXPECT_FALSE(read.failed);
    // int to float converts; float to int and long to int have no converter and keep the value;
    // small integers widen by their signedness and wide ones keep their low bits; double narrows
    // to float; a bool reads as 1; a string stored as an int becomes empty; an int stored under a
    // vector's name has none of its members; int elements convert one by one to floats; an array
    // stored as a plain int becomes empty; a Color and a Color32 do not read into each other; an
    // old name finds the field; a struct of x and y fills a vector's x and y; "e01" is the matrix's
    // row 0, column 1; fields that are not stored keep their values.
    EXPECT_EQ(CallString(probe, "Summary"),
              "toFloat=700 toInt=11 bigToInt=12 byteToShort=200 minusOne=-1 wide=52 real=50 flag=1 text=[] "
              "notVector=100,200,300 ints=100,200,300 plain=0 color=9,9 c32=25,25 newName=42 "
              "partial=150,250,900 matrix=100,500,300,400 narrow=65535 absent=9,1,here");
    EXPECT_EQ(FieldValue<MonoObject*>(probe, "absentArray"), absentArray);
}

TEST_F(SafeReadScriptFieldsTest, DataOfTheSameLayoutReadsBackEqual)
{
    MonoObject* written = NewFilled("StreamScalarsProbe");
    for (std::uint64_t blockSize : {16u, 4096u})
    {
        SCOPED_TRACE(blockSize);
        MonoObject* copy = NewFilled("StreamScalarsProbe", false);
        ASSERT_FALSE(CallBool(copy, "SameAs", written));
        const TestBytes bytes = Write(written);
        const SafeReadResult read = SafeRead(copy, BuildTree(written), bytes, kNoTransferFlags, blockSize);
        EXPECT_FALSE(read.failed);
        EXPECT_TRUE(CallBool(copy, "SameAs", written));
        EXPECT_EQ(Write(copy), bytes);
    }

    // Containers, nested classes and structs, with their callbacks after their fields, the struct's
    // in place; collections keep what the read stored.
    MonoObject* containers = NewFilled("StreamContainersProbe");
    MonoObject* copy = NewFilled("StreamContainersProbe", false);
    EXPECT_FALSE(SafeReadFrom(containers, copy).failed);
    const std::string expected =
        "bytes=1,2,3,4,5 flags=True,False,True,True,False texts=||a\u00e9|x list=10,20,30 nullArray=0 "
        "nullList=0 leaf=7/1 leaves=1/1,7/1 pairs=5:6,7:8 pair=9:10 counting=1101 matrices=1:1,0 after=1 "
        "before=0";
    EXPECT_EQ(CallString(copy, "Summary"), expected);
    CollectScriptingGarbage(GetScriptingGCMaxGeneration());
    EXPECT_EQ(CallString(copy, "Summary"), expected);
}

TEST_F(SafeReadScriptFieldsTest, ArraysTakeTheStoredCountAndReuseAnArrayOfThatLength)
{
    MonoObject* stored = NewFilled("SafeReadArraysProbe");
    const TypeTree tree = BuildTree(stored);
    const TestBytes bytes = Write(stored);
    MonoClass* intClass = mono_get_int32_class();
    const struct
    {
        int length; // -1: no array
        bool reused;
    } cases[] = {{3, true}, {5, false}, {-1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        MonoObject* target = NewFilled("SafeReadArraysProbe", false);
        MonoObject* before =
            c.length < 0 ? nullptr : reinterpret_cast<MonoObject*>(NewScriptingArray(intClass, 4, c.length));
        SetField(target, "three", before);
        EXPECT_FALSE(SafeRead(target, tree, bytes).failed);
        EXPECT_EQ(FieldValue<MonoObject*>(target, "three") == before, c.reused);
        EXPECT_EQ(
            CallString(target, "Summary"),
            "three=1,2,3 four=1,2,3,4 texts=a|bc| points=100:200,300:400 octets=9,8,7 longs=-1,4294967296");
    }

    // A list of the stored count keeps its items and their capacity; one of another count gets
    // items of exactly the stored count, and stays the same list.
    for (int count : {4, 2})
    {
        SCOPED_TRACE(count);
        MonoObject* target = NewFilled("SafeReadArraysProbe", false);
        Call(target, count == 4 ? "ListOfFourWithRoomForEight" : "ListOfTwoWithRoomForEight");
        MonoObject* list = FieldValue<MonoObject*>(target, "four");
        MonoObject* items = FieldValue<MonoObject*>(list, "_items");
        EXPECT_FALSE(SafeRead(target, tree, bytes).failed);
        EXPECT_EQ(FieldValue<MonoObject*>(target, "four"), list);
        EXPECT_EQ(FieldValue<std::int32_t>(list, "_size"), 4);
        MonoArray* after = FieldValue<MonoArray*>(list, "_items");
        EXPECT_EQ(reinterpret_cast<MonoObject*>(after) == items, count == 4);
        EXPECT_EQ(GetArrayLength(after), count == 4 ? 8u : 4u);
        EXPECT_EQ(*static_cast<std::int32_t*>(GetScriptingArrayElementAddress(after, 3, 4)), 4);
    }
}

TEST_F(SafeReadScriptFieldsTest, FixedBuffersTakeTheirFirstStoredElements)
{
    MonoObject* stored = NewFilled("SafeReadStoredBuffers");
    MonoObject* probe = NewFilled("SafeReadBuffersProbe");
    EXPECT_FALSE(SafeReadFrom(stored, probe).failed);
    // Six stored into four: the first four; two stored: the last two keep; absent: all keep.
    EXPECT_EQ(CallString(probe, "Summary"), "10,11,12,13 20,21,-1,-1 -1,-1,-1,-1");
}

TEST_F(SafeReadScriptFieldsTest, NestedClassesStructsAndTheirCallbacks)
{
    MonoObject* stored = NewFilled("SafeReadStoredNested");
    const TypeTree tree = BuildTree(stored);
    const TestBytes bytes = Write(stored);

    // A null class field gets a new instance whose missing fields keep the constructor's values,
    // stored or not; a struct reads in place and keeps what is not stored; an array of two structs
    // stored with three becomes a new array of three whose missing fields are zero; null elements
    // of a class array get instances before they are read; a null list that is not stored gets the
    // new empty list made to read it. Each OnAfterDeserialize runs once after its fields (the
    // nested ones before the object's), the structs' on them in place; OnBeforeSerialize never.
    MonoObject* probe = NewFilled("SafeReadNestedProbe");
    MonoObject* leaves = FieldValue<MonoObject*>(probe, "leaves");
    EXPECT_FALSE(SafeRead(probe, tree, bytes).failed);
    EXPECT_EQ(CallString(probe, "Summary"),
              "leaf=5,2/1,5,0 absentLeaf=1,2/0 pair=3,1007 pairs=1:1000,2:1000,3:1000 leaves=10,2/1,20,2/1 "
              "absentList=0 after=1,1 before=0");
    EXPECT_EQ(FieldValue<MonoObject*>(probe, "leaves"), leaves) << "an array of the stored length stays";

    // A clone's read runs no callbacks.
    MonoObject* clone = NewFilled("SafeReadNestedProbe");
    EXPECT_FALSE(SafeRead(clone, tree, bytes, kTransferSkipSerializationCallbacks).failed);
    EXPECT_EQ(CallString(clone, "Summary"),
              "leaf=5,2/0,0,0 absentLeaf=1,2/0 pair=3,7 pairs=1:0,2:0,3:0 leaves=10,2/0,20,2/0 absentList=0 "
              "after=0,-1 before=0");
}

TEST_F(SafeReadScriptFieldsTest, ReferencesResolveToWrappersOfTheFieldsClass)
{
    GameObject* first = MakeGameObject("first");
    GameObject* second = MakeGameObject("second");
    TenfoldFileReferences converter;
    for (TransferFlags flags : {kNoTransferFlags, kTransferReadWriteFromSerializedFile})
    {
        SCOPED_TRACE(flags);
        MonoObject* stored = NewFilled("SafeReadStoredReferences");
        MonoObject* a = ScriptingWrapperForObject(first);
        MonoObject* b = ScriptingWrapperForObject(second);
        ASSERT_TRUE(CallWith(stored, "Set", a, b));

        MonoObject* probe = NewFilled("SafeReadReferencesProbe");
        SetField(probe, "absent", a);
        MonoObject* many = reinterpret_cast<MonoObject*>(NewScriptingArray(mono_object_get_class(a), 8, 2));
        SetField(probe, "many", many);
        EXPECT_FALSE(SafeReadFrom(stored, probe, flags).failed);
        EXPECT_EQ(FieldValue<MonoObject*>(probe, "single"), a);
        EXPECT_EQ(FieldValue<MonoObject*>(probe, "absent"), a) << "a reference that is not stored stays";
        ASSERT_EQ(FieldValue<MonoObject*>(probe, "many"), many) << "an array of the stored length is reused";
        EXPECT_EQ(GetScriptingArrayObjectElement(FieldValue<MonoArray*>(probe, "many"), 0), b);
        EXPECT_EQ(GetScriptingArrayObjectElement(FieldValue<MonoArray*>(probe, "many"), 1), a);
        MonoObject* manyList = FieldValue<MonoObject*>(probe, "manyList");
        ASSERT_NE(manyList, nullptr);
        EXPECT_EQ(FieldValue<std::int32_t>(manyList, "_size"), 1);
        EXPECT_EQ(GetScriptingArrayObjectElement(FieldValue<MonoArray*>(manyList, "_items"), 0), b);
        EXPECT_EQ(FieldValue<MonoObject*>(probe, "wrongType"), nullptr)
            << "a game object is not stored where a Transform is declared";
    }
}

// A tree of the fields under "Base" made by hand, for stored forms no class of today writes.
TypeTree HandMadeTree(const std::function<void(TypeTreeBuilder&)>& fields)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags, nullptr, 0);
    builder.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoMetaFlags);
    fields(builder);
    builder.EndTransfer();
    return tree;
}

template <typename T>
void HandMadeLeaf(TypeTreeBuilder& builder, const char* name, const char* type)
{
    builder.BeginTransfer(name, type, nullptr, kNoMetaFlags);
    T value{};
    builder.TransferBasicData(value);
    builder.EndTransfer();
}

TEST_F(SafeReadScriptFieldsTest, MasksStoredBeforeTheUpperLayersGainThemWithBitFive)
{
    const struct
    {
        int version;
        std::uint32_t stored;
        std::uint32_t read;
    } cases[] = {{1, 0x21, 0xFFFF0021u}, {1, 0x10, 0x10}, {2, 0x21, 0x21}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        const TypeTree tree = HandMadeTree(
            [&c](TypeTreeBuilder& builder)
            {
                builder.BeginTransfer("mask", "BitField", nullptr, kNoMetaFlags);
                builder.SetVersion(c.version);
                HandMadeLeaf<std::uint32_t>(builder, "m_Bits", "unsigned int");
                builder.EndTransfer();
            });
        ScriptFieldBytes data;
        data.Put(c.stored);
        MonoObject* probe = NewFilled("SafeReadHandMadeProbe");
        EXPECT_FALSE(SafeRead(probe, tree, data.data).failed);
        EXPECT_EQ(FieldValue<std::uint32_t>(probe, "mask"), c.read);
    }
}

TEST_F(SafeReadScriptFieldsTest, AReferenceWithoutItsFileIDBecomesNull)
{
    GameObject* first = MakeGameObject("first");
    const TypeTree tree = HandMadeTree(
        [](TypeTreeBuilder& builder)
        {
            builder.BeginTransfer("single", "PPtr<$GameObject>", nullptr, kNoMetaFlags);
            HandMadeLeaf<std::int64_t>(builder, "m_PathID", "SInt64");
            builder.EndTransfer();
        });
    ScriptFieldBytes data;
    data.Put<std::int64_t>(first->GetInstanceID());
    MonoObject* probe = NewFilled("SafeReadHandMadeProbe");
    SetField(probe, "single", ScriptingWrapperForObject(first));
    EXPECT_FALSE(SafeRead(probe, tree, data.data).failed);
    EXPECT_EQ(FieldValue<MonoObject*>(probe, "single"), nullptr);
}

TEST_F(SafeReadScriptFieldsTest, BigEndianDataSwapsEveryValueButAColor32sBytes)
{
    MonoObject* instance = NewFilled("SwappedProbe");
    EXPECT_FALSE(
        SafeRead(instance, BuildTree(instance), SwappedProbeBigEndianBytes(), kTransferSwapEndianess).failed);
    ExpectSwappedProbeValues(instance);
}

TEST_F(SafeReadScriptFieldsTest, CountsTheDataCannotHoldFailTheReadAndLeaveTheFieldEmpty)
{
    for (const CorruptCountCase& c : kCorruptCountCases)
    {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.count));
        MonoObject* instance = NewFilled(c.className);
        const TypeTree tree = BuildTree(instance);
        std::int32_t after = 77;
        mono_field_set_value(
            instance, mono_class_get_field_from_name(mono_object_get_class(instance), "after"), &after);
        EXPECT_TRUE(SafeRead(instance, tree, CorruptCountBytes(c)).failed);
        ExpectEmptyValues(instance, c);
        // Nothing after the refusal is read.
        EXPECT_EQ(FieldValue<std::int32_t>(instance, "after"), 77);
    }
}
} // namespace

namespace
{
using ScriptComponentSafeReadTest = ScriptFieldTest;

TEST_F(ScriptComponentSafeReadTest, AScriptComponentReadsItsFieldsAfterItsOwnDataFromItsStoredTree)
{
    GameObject* first = MakeGameObject("first");
    GameObject* second = MakeGameObject("second");
    MonoClass* klass = TestClass("StreamContainersProbe");
    ASSERT_NE(ScriptFor(klass), nullptr);
    auto* source = AddScriptComponent(*first, klass);
    auto* destination = AddScriptComponent(*second, klass);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    Call(source->GetInstance(), "Fill");
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, buffer));
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(*source, tree));
    MemoryBufferCacheReader cacher(buffer);
    SafeReadTransfer reader;
    ASSERT_TRUE(
        reader.BeginObject(tree.Root(), 0, buffer.size(), kTransferCopyThroughMemory, kMemBaseObject));
    reader.Bind(cacher);
    SafeReadObject(*destination, reader);
    reader.EndRead();
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(destination->GetGameObjectPtr(), second);
    const std::string copied = CallString(destination->GetInstance(), "Summary");
    for (const char* part :
         {"bytes=1,2,3,4,5 ", "list=10,20,30 ", "leaves=1/1,7/1 ", "pairs=5:6,7:8 ", "after=1 "})
        EXPECT_NE(copied.find(part), std::string::npos) << part << " in " << copied;
}
} // namespace

namespace
{
using ScriptComponentFileTest = ScriptFieldTest;

TEST_F(ScriptComponentFileTest, ScriptComponentsOfTwoLayoutsAreWrittenWithATypeRecordEach)
{
    const struct
    {
        const char* className;
        std::int64_t localID;
    } components[] = {{"StreamScalarsProbe", 2}, {"SwappedProbe", 4}, {"StreamScalarsProbe", 6}};
    SerializedFileWriter writer;
    TypeTree trees[3];
    for (int i = 0; i < 3; ++i)
    {
        GameObject* go = MakeGameObject("holder");
        MonoClass* klass = TestClass(components[i].className);
        ASSERT_NE(ScriptFor(klass), nullptr);
        MonoBehaviour* behaviour = AddScriptComponent(*go, klass);
        ASSERT_NE(behaviour, nullptr);
        ASSERT_TRUE(GenerateTypeTree(*behaviour, trees[i], kTransferReadWriteFromSerializedFile));
        ASSERT_TRUE(writer.AddObject(*behaviour, components[i].localID));
    }
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(writer.WriteToMemory(bytes));

    SerializedFile* file = MOXEL_NEW(SerializedFile, kMemSerialization, kMemSerialization);
    struct Release
    {
        SerializedFile* file;
        ~Release() { file->Release(); }
    } release{file};
    ASSERT_EQ(
        file->OpenWithCacher(MOXEL_NEW(MemoryBufferCacheReader, kMemSerialization, bytes), nullptr, 0, 0, -1),
        kSerializedFileOpenSuccess);
    // The two components of one script share a record; the other script's has its own layout.
    EXPECT_EQ(file->GetTypes().size(), 2u);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const TypeTree* stored = file->GetObjectTypeTree(components[i].localID);
        ASSERT_NE(stored, nullptr);
        EXPECT_TRUE(IsTypeTreeEqual(stored->Root(), trees[i].Root()));
    }
    EXPECT_FALSE(IsTypeTreeEqual(trees[0].Root(), trees[1].Root()));
}
} // namespace
