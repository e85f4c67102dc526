#include "Runtime/Mono/ScriptingExceptionLogging.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The text a string property of the exception gives; false when reading it threw, with that
// exception in *thrown.
bool ReadStringProperty(ScriptingObjectPtr exception, const char* getterName, core::string& out,
                        ScriptingObjectPtr* thrown)
{
    const ScriptingMethodHandle getter =
        FindScriptingMethodInClass(mono_object_get_class(exception), getterName, 0);
    if (getter.IsNull())
        return true;
    ScriptingObjectPtr text;
    {
        ScriptingManagedCallScope managedCall;
        text = mono_runtime_invoke(getter.method, exception, nullptr, thrown);
    }
    if (*thrown != nullptr)
        return false;
    ScriptingStringToEngineString(out, reinterpret_cast<MonoString*>(text));
    return true;
}
} // namespace

void ExtractScriptingExceptionText(ScriptingObjectPtr exception, ScriptingExceptionText& out)
{
    core::string message(kMemString);
    core::string stackTrace(kMemString);
    ScriptingObjectPtr thrown = nullptr;
    if (!ReadStringProperty(exception, "get_Message", message, &thrown) ||
        !ReadStringProperty(exception, "get_StackTrace", stackTrace, &thrown))
    {
        ErrorString(
            FormatString("Couldn't extract exception string from exception (another exception of class '%s' "
                         "was thrown while processing the stack trace)",
                         mono_class_get_name(mono_object_get_class(thrown)))
                .c_str());
        return;
    }
    out.message = mono_class_get_name(mono_object_get_class(exception));
    if (!message.empty())
    {
        out.message.append(": ");
        out.message.append(message);
    }
    out.strippedStackTrace = stackTrace;
    out.stackTrace = stackTrace;
    out.errorNum = 0;
    out.file.clear();
    out.line = -1;
}

void LogScriptingException(ScriptingObjectPtr exception, InstanceID context, const char* prefix)
{
    ScriptingExceptionText text;
    ExtractScriptingExceptionText(exception, text);
    core::string message(prefix != nullptr ? prefix : "", kMemString);
    message.append(text.message);

    LogMessageRecord record{};
    record.message = message.c_str();
    record.strippedStackTrace = text.strippedStackTrace.c_str();
    record.stackTrace = text.stackTrace.c_str();
    record.errorNum = text.errorNum;
    record.file = text.file.c_str();
    record.line = text.line;
    record.mode = kLogModeScriptException;
    record.instanceID = context;
    DispatchLogMessage(record);
}

void LogScriptingExceptionWithoutContext(ScriptingObjectPtr exception)
{
    LogScriptingException(exception, 0, nullptr);
}
