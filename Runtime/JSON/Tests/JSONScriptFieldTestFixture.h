#pragma once
// Test support for the JSON visitors over script fields: the script-field fixture with the JSON
// tables built, an object written to JSON text (compact or indented) and JSON text read into one.

#include <string>

#include "Runtime/JSON/JSONReadScriptFields.h"
#include "Runtime/JSON/JSONReadTransfer.h"
#include "Runtime/JSON/JSONScriptFieldTables.h"
#include "Runtime/JSON/JSONWriteScriptFields.h"
#include "Runtime/JSON/JSONWriteTransfer.h"
#include "Runtime/Mono/Serialization/Tests/ScriptFieldTestFixture.h"

class JSONScriptFieldsTest : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        CreateJSONTransferTables();
    }

    static std::string ToJson(MonoObject* object, bool pretty = false, int flags = 0)
    {
        JSONWriteTransfer writer(flags | kJSONTransferFlag);
        TransferScriptFieldsJSONWrite(writer, object, mono_object_get_class(object), nullptr);
        core::string out;
        writer.OutputToString(out, pretty);
        return std::string(out.c_str(), out.size());
    }

    static void FromJson(const std::string& json, MonoObject* object, int flags = 0)
    {
        std::string text = json;
        JSONReadTransfer reader(text.data(), flags, kMemDefault, true);
        ASSERT_FALSE(reader.GetParseResult().IsError()) << json;
        TransferScriptFieldsJSONRead(reader, object, mono_object_get_class(object), nullptr);
    }
};
