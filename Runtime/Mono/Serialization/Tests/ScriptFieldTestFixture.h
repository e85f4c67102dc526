#pragma once
// Test support for script-field transfers over the test executable's scripting host: script
// serialization installed with its tables, instances of the test assembly's classes made and
// filled by their own Fill method, their fields read and set, their methods called, a stream
// written and read back through the script-field entry points, the type tree of an instance's
// fields, and a safe read of stored bytes under a stored tree.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/Serialization/SafeReadScriptFields.h"
#include "Runtime/Mono/Serialization/ScriptSerializationCache.h"
#include "Runtime/Mono/Serialization/StreamReadScriptFields.h"
#include "Runtime/Mono/Serialization/StreamWriteScriptFields.h"
#include "Runtime/Mono/Serialization/TypeTreeScriptFields.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"
#include "Runtime/Serialize/TransferConverters.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

class ScriptFieldTest : public ScriptObjectTest
{
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        InitializeScriptSerialization();
        ResetScriptSerializationTables();
        // The safe reader's converters, as the persistent manager registers them at start-up.
        RegisterTypeConverters();
    }

    // A new instance with its constructor run, then its Fill method when it has one.
    MonoObject* NewFilled(const char* className, bool fill = true)
    {
        MonoObject* instance = NewScriptingObject(TestClass(className));
        EXPECT_NE(instance, nullptr) << className;
        CallDefaultConstructorLogged(instance);
        ScriptingInvocation call;
        call.InitWithObjectAndName(instance, "Fill");
        if (fill && !call.GetMethod().IsNull())
        {
            MonoObject* exception = nullptr;
            call.Invoke(&exception);
            EXPECT_EQ(exception, nullptr);
        }
        return instance;
    }

    static MonoBehaviour* AddScriptComponent(GameObject& go, MonoClass* klass)
    {
        return static_cast<MonoBehaviour*>(AddComponent(go, GetScriptBehaviourType(), klass, nullptr));
    }

    // Clones the game object (the copy is destroyed with the test's objects) and gives the copy's
    // script component, null when either is missing.
    MonoBehaviour* CloneScriptComponent(GameObject& original)
    {
        Object* cloned = CloneObject(original);
        if (cloned == nullptr || !cloned->IsDerivedFrom(TypeOf<GameObject>()))
            return nullptr;
        m_Made.push_back(cloned->GetInstanceID());
        GameObject& copy = static_cast<GameObject&>(*cloned);
        for (int i = 0; i < copy.GetComponentCount(); ++i)
        {
            Component* component = copy.GetComponentPtrAtIndex(i);
            if (component->IsDerivedFrom(TypeOf<MonoBehaviour>()))
                return static_cast<MonoBehaviour*>(component);
        }
        return nullptr;
    }

    template <typename T>
    static T FieldValue(MonoObject* object, const char* name)
    {
        T value{};
        mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name),
                             &value);
        return value;
    }
    static void SetField(MonoObject* object, const char* name, MonoObject* value)
    {
        ScriptingFieldSetValue(object, mono_class_get_field_from_name(mono_object_get_class(object), name),
                               &value);
    }
    static MonoObject* Call(MonoObject* object, const char* method, void* argument = nullptr)
    {
        ScriptingInvocation call;
        call.InitWithObjectAndName(object, method);
        if (argument != nullptr)
            call.Arguments().AddObject(static_cast<MonoObject*>(argument));
        MonoObject* exception = nullptr;
        MonoObject* result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    }
    // The method called with two object arguments; false when it threw.
    static bool CallWith(MonoObject* object, const char* method, MonoObject* first, MonoObject* second)
    {
        ScriptingInvocation call;
        call.InitWithObjectAndName(object, method);
        call.Arguments().AddObject(first);
        call.Arguments().AddObject(second);
        MonoObject* exception = nullptr;
        call.Invoke(&exception);
        return exception == nullptr;
    }
    static bool CallBool(MonoObject* object, const char* method, void* argument = nullptr)
    {
        MonoObject* result = Call(object, method, argument);
        return result != nullptr && *static_cast<bool*>(mono_object_unbox(result));
    }
    static int CallInt(MonoObject* object, const char* method)
    {
        MonoObject* result = Call(object, method);
        return result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -1;
    }
    static std::string CallString(MonoObject* object, const char* method)
    {
        return RuntimeUtf8(reinterpret_cast<MonoString*>(Call(object, method)));
    }

    static TestBytes Write(MonoObject* instance, TransferFlags flags = kNoTransferFlags,
                           std::uint64_t blockSize = 16)
    {
        TestCacheWriter cacher(blockSize);
        StreamWriteTransfer writer;
        writer.SetupWrite(flags, 0, 0).Init(cacher);
        TransferScriptFieldsStreamWrite(writer, instance, mono_object_get_class(instance), nullptr);
        writer.GetCachedWriter().Finish();
        return cacher.Bytes();
    }

    struct ReadResult
    {
        std::uint64_t consumed;
        bool outOfBounds;
    };
    template <class Reader = StreamReadTransfer>
    static ReadResult Read(MonoObject* instance, const TestBytes& bytes,
                           TransferFlags flags = kNoTransferFlags, std::uint64_t blockSize = 16)
    {
        TestBytes data = bytes;
        // What follows an object's data in a file; a read that runs into it is caught by the range.
        data.resize(bytes.size() + 8, 0xEE);
        TestCacheSource source(data, blockSize);
        Reader reader;
        reader.SetupRead(flags, kMemTempAlloc);
        reader.Bind(source.Cacher(), 0, bytes.size());
        if constexpr (Reader::kSwapsBytes)
            TransferScriptFieldsSwappedRead(reader, instance, mono_object_get_class(instance), nullptr);
        else
            TransferScriptFieldsStreamRead(reader, instance, mono_object_get_class(instance), nullptr);
        const bool outOfBounds = reader.IsOutOfBounds();
        return {reader.EndRead(), outOfBounds};
    }

    // SwappedProbe's fields in big-endian order: int 0x01020304, Color32 1 2 3 4 (its bytes are
    // never swapped), "hi", short -2, List<int> {5, 6}, -0.125; and the values they read as.
    static TestBytes SwappedProbeBigEndianBytes()
    {
        return {0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x02, 'h',  'i',
                0x00, 0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05,
                0x00, 0x00, 0x00, 0x06, 0xBF, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    }
    static void ExpectSwappedProbeValues(MonoObject* instance)
    {
        EXPECT_EQ(FieldValue<std::int32_t>(instance, "number"), 0x01020304);
        const std::uint32_t color = FieldValue<std::uint32_t>(instance, "color");
        EXPECT_EQ(std::memcmp(&color, "\x01\x02\x03\x04", 4), 0);
        EXPECT_EQ(RuntimeUtf8(FieldValue<MonoString*>(instance, "text")), "hi");
        EXPECT_EQ(FieldValue<std::int16_t>(instance, "small"), -2);
        MonoObject* values = FieldValue<MonoObject*>(instance, "values");
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(FieldValue<std::int32_t>(values, "_size"), 2);
        MonoArray* items = FieldValue<MonoArray*>(values, "_items");
        EXPECT_EQ(*static_cast<std::int32_t*>(GetScriptingArrayElementAddress(items, 1, 4)), 6);
        EXPECT_EQ(FieldValue<double>(instance, "real"), -0.125);
    }

    // Stored counts the 8 bytes after them cannot hold, for a class whose first field is the
    // array (or string) "values" and whose second is the int "after".
    struct CorruptCountCase
    {
        const char* className;
        std::int32_t count;
        bool isString;
    };
    static constexpr CorruptCountCase kCorruptCountCases[] = {
        {"CorruptIntsProbe", -1, false},      {"CorruptIntsProbe", 0x7FFFFFFF, false},
        {"CorruptIntsProbe", 3, false},       {"CorruptTextsProbe", 9, false},
        {"CorruptTextsProbe", -5, false},     {"CorruptPairsProbe", 0x40000000, false},
        {"CorruptReferencesProbe", 1, false}, {"CorruptStringProbe", 9, true},
        {"CorruptStringProbe", -1, true},
    };
    static TestBytes CorruptCountBytes(const CorruptCountCase& c)
    {
        TestBytes bytes(12);
        const std::int32_t words[3] = {c.count, 1, 2};
        std::memcpy(bytes.data(), words, sizeof(words));
        return bytes;
    }
    // The field holds nothing after the refused count.
    static void ExpectEmptyValues(MonoObject* instance, const CorruptCountCase& c)
    {
        if (c.isString)
        {
            EXPECT_EQ(RuntimeUtf8(FieldValue<MonoString*>(instance, "values")), "");
            return;
        }
        MonoArray* values = FieldValue<MonoArray*>(instance, "values");
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(GetArrayLength(values), 0u);
    }

    // The tree of the instance's fields under a root "Base" of type MonoBehaviour.
    static TypeTree BuildTree(MonoObject* instance)
    {
        TypeTree tree;
        TypeTreeBuilder builder(tree, kNoTransferFlags, nullptr, 0);
        builder.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoMetaFlags);
        TransferScriptFieldsTypeTree(builder, instance, mono_object_get_class(instance), nullptr);
        builder.EndTransfer();
        EXPECT_FALSE(builder.HasFailed());
        return tree;
    }

    struct SafeReadResult
    {
        bool begun;
        bool failed;
    };
    // Reads the instance's fields from bytes stored under tree (the fields directly under its root).
    static SafeReadResult SafeRead(MonoObject* instance, const TypeTree& tree, const TestBytes& bytes,
                                   TransferFlags flags = kNoTransferFlags, std::uint64_t blockSize = 16)
    {
        TestBytes data = bytes;
        data.resize(bytes.size() + 8, 0xEE);
        TestCacheSource source(data, blockSize);
        SafeReadTransfer reader;
        SafeReadResult result;
        result.begun = reader.BeginObject(tree.Root(), 0, bytes.size(), flags, kMemTempAlloc);
        reader.Bind(source.Cacher());
        if (reader.BeginField("Base", "MonoBehaviour", nullptr, true) != SafeReadTransfer::kFieldAbsent)
        {
            TransferScriptFieldsSafeRead(reader, instance, mono_object_get_class(instance), nullptr);
            reader.EndField();
        }
        result.failed = reader.HasFailed();
        reader.EndRead();
        return result;
    }
    // Written from one instance, read into another.
    static SafeReadResult SafeReadFrom(MonoObject* stored, MonoObject* instance,
                                       TransferFlags flags = kNoTransferFlags)
    {
        return SafeRead(instance, BuildTree(stored), Write(stored, flags), flags);
    }
};
