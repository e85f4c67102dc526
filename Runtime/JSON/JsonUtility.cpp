#include "Runtime/JSON/JsonUtility.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/JSON/JSONReadScriptFields.h"
#include "Runtime/JSON/JSONReadTransfer.h"
#include "Runtime/JSON/JSONWriteScriptFields.h"
#include "Runtime/JSON/JSONWriteTransfer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char* const kParseErrorTexts[] = {
    "No error.",
    "The document is empty.",
    "The document root must not follow by other values.",
    "Invalid value.",
    "Missing a name for object member.",
    "Missing a colon after a name of object member.",
    "Missing a comma or '}' after an object member.",
    "Missing a comma or ']' after an array element.",
    "Incorrect hex digit after \\u escape in string.",
    "The surrogate pair in string is invalid.",
    "Invalid escape character in string.",
    "Missing a closing quotation mark in string.",
    "Invalid encoding in string.",
    "Number too big to be stored in double.",
    "Miss fraction part in number.",
    "Miss exponent in number.",
    "Terminate parsing due to Handler error.",
    "Unspecific syntax error.",
};

// The reader of one call, freed however the call ends (a raised exception unwinds through here).
class ReaderHolder
{
public:
    ReaderHolder() = default;
    ~ReaderHolder() { Reset(); }
    ReaderHolder(const ReaderHolder&) = delete;
    ReaderHolder& operator=(const ReaderHolder&) = delete;

    void Reset()
    {
        if (m_Reader != nullptr)
            MOXEL_DELETE(m_Reader, kMemTempAlloc);
        m_Reader = nullptr;
    }
    JSONReadTransfer* m_Reader = nullptr;
};

// Off the main thread, references are resolved under the lookup's lock.
int WithThreadFlags(int transferFlags)
{
    return CurrentThreadIsMainThread() ? transferFlags : transferFlags | kTransferLoadingThread;
}

bool JsonFromJsonCore(char* text, core::string& error, int transferFlags, ReaderHolder& holder)
{
    holder.m_Reader = MOXEL_NEW(JSONReadTransfer, kMemTempAlloc, text, WithThreadFlags(transferFlags) | kJSONTransferFlag,
                                kMemDefault, true);
    const rapidjson::ParseResult& result = holder.m_Reader->GetParseResult();
    if (result.IsError())
    {
        error = FormatString("JSON parse error: %s", GetJSONParseErrorText(result.Code()));
        holder.Reset();
        return false;
    }
    const JSONValue* root = holder.m_Reader->GetCurrentNode();
    if (root == nullptr || !root->IsObject())
    {
        error = "JSON must represent an object type.";
        holder.Reset();
        return false;
    }
    return true;
}

// Engine objects other than scripts have no serialized script fields to convert.
bool IsEngineTypeOtherThanScript(ScriptingClassPtr klass)
{
    const TypeInfo* native = GetNativeTypeForScriptingClass(klass);
    return native != nullptr && native != TypeOf<MonoBehaviour>();
}

ScriptingObjectPtr JsonUtilityFromJson(MonoString* json, ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    core::string converted(kMemTempAlloc);
    ScriptingStringToEngineString(converted, json);
    core::string text(converted, kMemTempAlloc);
    core::string error(kMemTempAlloc);
    ScriptingObjectPtr result = object;
    if (object == nullptr)
        result = JsonFromJsonNewInstance(text.data(), klass, error, 0);
    else
        JsonFromJsonOverwrite(text.data(), object, error, 0);
    if (!error.empty())
        RaiseArgumentException("%s", error.c_str());
    return result;
}

MonoString* JsonUtility_ToJson(ScriptingObjectPtr object, ScriptingBool prettyPrint)
{
    if (object == nullptr)
        return EngineStringToScriptingString("");
    if (IsEngineTypeOtherThanScript(mono_object_get_class(object)))
        RaiseArgumentException("JsonUtility.ToJson does not support engine types.");
    core::string out(kMemTempAlloc);
    JsonToJsonCore(object, out, prettyPrint != 0, 0);
    return EngineStringToScriptingStringLen(out.c_str(), static_cast<std::uint32_t>(out.size()));
}

ScriptingObjectPtr JsonUtility_FromJson(MonoString* json, ScriptingObjectPtr type)
{
    if (json == nullptr || GetScriptingStringLength(json) == 0)
        return nullptr;
    if (type == nullptr)
        RaiseArgumentNullException("type");
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr || ScriptingClassIsAbstract(klass) || GetNativeTypeForScriptingClass(klass) != nullptr)
        RaiseArgumentException("Cannot deserialize JSON to new instances of type '%s.'",
                               klass != nullptr ? mono_class_get_name(klass) : "");
    return JsonUtilityFromJson(json, nullptr, klass);
}

void JsonUtility_FromJsonOverwrite(MonoString* json, ScriptingObjectPtr objectToOverwrite)
{
    if (json == nullptr || GetScriptingStringLength(json) == 0)
        return;
    if (objectToOverwrite == nullptr)
        RaiseArgumentNullException("objectToOverwrite");
    if (IsEngineTypeOtherThanScript(mono_object_get_class(objectToOverwrite)))
        RaiseArgumentException("Engine types cannot be overwritten from JSON outside of the Editor.");
    JsonUtilityFromJson(json, objectToOverwrite, mono_object_get_class(objectToOverwrite));
}

const ScriptingInternalCall kJsonUtilityCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.JsonUtility::ToJson", JsonUtility_ToJson),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.JsonUtility::FromJson", JsonUtility_FromJson),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.JsonUtility::FromJsonOverwrite", JsonUtility_FromJsonOverwrite),
};
} // namespace

const char* GetJSONParseErrorText(int code)
{
    if (code < 1 || code >= static_cast<int>(sizeof(kParseErrorTexts) / sizeof(kParseErrorTexts[0])))
        return "Unknown error.";
    return kParseErrorTexts[code];
}

void JsonToJsonCore(ScriptingObjectPtr object, core::string& out, bool pretty, int transferFlags)
{
    if (object == nullptr)
        return;
    JSONWriteTransfer writer(transferFlags | kJSONTransferFlag);
    TransferScriptFieldsJSONWrite(writer, object, mono_object_get_class(object), nullptr);
    writer.OutputToString(out, pretty);
}

ScriptingObjectPtr JsonFromJsonNewInstance(char* text, ScriptingClassPtr klass, core::string& error,
                                           int transferFlags)
{
    ReaderHolder holder;
    if (!JsonFromJsonCore(text, error, transferFlags, holder))
        return nullptr;
    ScriptingObjectPtr object =
        ScriptingClassIsValueType(klass) ? NewScriptingObject(klass) : NewConstructedScriptingObject(klass);
    TransferScriptFieldsJSONRead(*holder.m_Reader, object, klass, nullptr);
    return object;
}

bool JsonFromJsonOverwrite(char* text, ScriptingObjectPtr object, core::string& error, int transferFlags)
{
    ReaderHolder holder;
    if (!JsonFromJsonCore(text, error, transferFlags, holder))
        return false;
    TransferScriptFieldsJSONRead(*holder.m_Reader, object, mono_object_get_class(object), nullptr);
    return true;
}

void RegisterJsonUtilityBindings()
{
    // The callback also fires where no runtime is loaded (nothing to register the calls with).
    if (mono_add_internal_call == nullptr)
        return;
    RegisterScriptingInternalCalls(kJsonUtilityCalls);
}
