#pragma once
// A managed exception that came back to native code, logged as one exception entry of the engine
// log with the instance ID of the object on whose behalf the engine called. The thread must be
// attached to the runtime, because reading the exception's text runs managed code.

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoTypes.h"

typedef MonoObject* ScriptingObjectPtr;

// The text of a managed exception as the log takes it.
struct ScriptingExceptionText
{
    // "<exception class>: <message>", or the class alone when the message is empty.
    core::string message;
    core::string strippedStackTrace;
    core::string stackTrace;
    int errorNum = 0;
    // The script file and line of the frame the log points at; empty and -1 when none.
    core::string file;
    int line = -1;
};

// Reads the exception's message and stack trace through its own properties. When reading them
// throws in turn, that is reported as an error and out is left as it was.
void ExtractScriptingExceptionText(ScriptingObjectPtr exception, ScriptingExceptionText& out);

// One entry in exception mode (0x20104) for the object context (0: none); a prefix (may be null)
// is put in front of the message as it is, without a separator.
void LogScriptingException(ScriptingObjectPtr exception, InstanceID context, const char* prefix);
void LogScriptingExceptionWithoutContext(ScriptingObjectPtr exception);
