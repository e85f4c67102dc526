#pragma once
// Test support for script-field transfers over the test executable's scripting host: script
// serialization installed with its tables, instances of the test assembly's classes made and
// filled by their own Fill method, their fields read and set, their methods called, and a stream
// written and read back through the script-field entry points.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/Serialization/ScriptSerializationCache.h"
#include "Runtime/Mono/Serialization/StreamReadScriptFields.h"
#include "Runtime/Mono/Serialization/StreamWriteScriptFields.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"

class ScriptFieldTest : public ScriptObjectTest
{
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        InitializeScriptSerialization();
        ResetScriptSerializationTables();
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
};
