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
    // As the engine assembly's StackTraceUtility gives it.
    core::string message;
    // The stack trace after the engine assembly's post-processing.
    core::string strippedStackTrace;
    core::string stackTrace;
    int errorNum = 0;
    // The script file ('/' separators) and line of the frame the log points at; empty and -1
    // when none.
    core::string file;
    int line = -1;
};

// Asks the engine assembly's StackTraceUtility for the exception's message and stack trace, has
// the trace post-processed and finds its script location. When that managed code throws in turn,
// the failure is reported as an error and out is left as it was; without the MonoManager or the
// method the texts stay empty.
void ExtractScriptingExceptionText(ScriptingObjectPtr exception, ScriptingExceptionText& out);

// The script location of a stack trace: the first frame's "(at <path>:<line>)", unless its path
// is an absolute one with a drive letter outside the current directory, which a later frame whose
// path has no ':' replaces. The path ends at the last ':' before the frame's ')' that digits
// follow, so drive letters stay in the path. Both outputs stay as they were without a location,
// without a file system, or for texts of three characters or fewer.
void ParseStackTraceLocation(const char* stackTrace, int& line, core::string& file);

// One entry in exception mode (0x20104) for the object context (0: none); a prefix (may be null)
// is put in front of the message as it is, without a separator.
void LogScriptingException(ScriptingObjectPtr exception, InstanceID context, const char* prefix);
void LogScriptingExceptionWithoutContext(ScriptingObjectPtr exception);
