#include "Runtime/ScriptBindings/DebugBindings.h"

#include "Runtime/BaseClasses/ScriptingObjectIdentity.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingExceptionLogging.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/ScriptBindings/ScriptBindingServices.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
// Every entry of a script carries this bit beside the bit of its kind.
const int kScriptLogEntryBit = 0x4000;
// The file and line the entries of scripts name as their source.
const char kScriptLogFile[] = "Runtime/ScriptBindings/DebugBindings.cpp";
const int kScriptLogLine = 51;

// The mode word of a managed log type; unknown types are asserts.
int ModeOfScriptLogType(int logType)
{
    switch (logType)
    {
    case 0:
        return 0x100 | kScriptLogEntryBit; // error
    case 2:
        return 0x200 | kScriptLogEntryBit; // warning
    case 3:
        return 0x400 | kScriptLogEntryBit; // log
    case 4:
        return 0x20000 | kScriptLogEntryBit; // exception
    default:
        return 0x200000 | kScriptLogEntryBit; // assert
    }
}

// Wrappers belong to the main thread: elsewhere the context is not read and the entry names none.
InstanceID ContextInstanceID(ScriptingObjectPtr context)
{
    if (!CurrentThreadIsMainThread())
        return 0;
    return ScriptingObjectToInstanceID(context);
}

void DebugLogHandler_Internal_Log(int logType, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const int mode = ModeOfScriptLogType(logType);
    const InstanceID contextID = ContextInstanceID(context);
    core::string text;
    ScriptingStringToEngineString(text, message);
    ReportLogMessage(text.c_str(), 0, kScriptLogFile, kScriptLogLine, mode, contextID, 0, 0);
}

void DebugLogHandler_Internal_LogException(ScriptingObjectPtr exception, ScriptingObjectPtr context)
{
    LogScriptingException(exception, ContextInstanceID(context), nullptr);
}

// The calls the player serves with nothing: drawing lines, the debugger break and the diagnostic
// switches. Their managed declarations pass arguments that are never read.
void Debug_DoNothing()
{
}

ScriptingObjectPtr Debug_GetDiagnosticSwitches()
{
    return nullptr;
}

// The player has no developer console.
bool Debug_get_developerConsoleVisible()
{
    return false;
}

void Debug_set_developerConsoleVisible(bool)
{
}

bool Debug_get_isDebugBuild()
{
    return IsScriptDebugBuild();
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.DebugLogHandler::Internal_Log", DebugLogHandler_Internal_Log),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.DebugLogHandler::Internal_LogException",
                            DebugLogHandler_Internal_LogException),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Debug::INTERNAL_CALL_DrawLine", Debug_DoNothing),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Debug::Break", Debug_DoNothing),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Debug::DebugBreak", Debug_DoNothing),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Debug::ClearDeveloperConsole", Debug_DoNothing),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Debug::get_developerConsoleVisible", Debug_get_developerConsoleVisible),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Debug::set_developerConsoleVisible", Debug_set_developerConsoleVisible),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Debug::get_isDebugBuild", Debug_get_isDebugBuild),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Debug::GetDiagnosticSwitches", Debug_GetDiagnosticSwitches),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Debug::SetDiagnosticSwitch", Debug_DoNothing),
};
} // namespace

void RegisterDebugBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
