#pragma once
// The central log and error report. Every module reports errors, warnings, asserts, exceptions
// and informational messages through ReportLogMessage and prints console text through LogPrintf.
// Reporting never stops the program and never fails visibly; a report made while the same thread
// is already reporting is dropped.

#include <cstdarg>
#include <cstdint>

// Mode bits of a report. The LogType of a report follows from its mode (see GetLogTypeFromMode).
enum LogMessageMode : int
{
    kLogModeError = 1,                   // an error
    kLogModeAssert = 2,                  // an assert
    kLogModeLog = 4,                     // an informational line
    kLogModeRegistrationError = 0x11,    // an error from registration code (17)
    kLogModeAlwaysDecorateA = 0x100,     // write file and line even when the stack-trace type is None
    kLogModeWarning = 0x200,             // a warning; also always decorated
    kLogModeOutOfMemory = 0x8011,        // the memory manager's out-of-memory report
    kLogModeException = 0x20000,         // a managed exception
    kLogModeScriptException = 0x20104,   // a managed exception reported by the scripting host
    kLogModeNoStackTrace = 0x40000,      // attach no stack trace
    kLogModeErrorNoStackTrace = 0x40001, // an error without a stack trace
};

enum LogType : int
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeConsole = 5, // LogPrintf output; never derived from a mode
    kLogTypeCount = 6,
};

enum StackTraceLogType : int
{
    kStackTraceNone = 0,
    kStackTraceScriptOnly = 1,
    kStackTraceFull = 2,
};

// One report, built on the reporter's stack; every text is borrowed.
struct LogMessageRecord
{
    const char* message;
    const char* strippedStackTrace; // for users; "" when none
    const char* stackTrace;         // full trace; "" when none
    std::int32_t errorNum;          // 0 = none
    const char* file;               // "" when not given
    std::int32_t line;
    std::int32_t mode;
    std::int32_t instanceID; // object concerned; 0 = none
    std::int32_t identifier;
    std::uint64_t extra;
};

LogType GetLogTypeFromMode(int mode);

// Reports one entry: attaches a native stack trace when the log type's stack-trace type is Full
// (unless mode has kLogModeNoStackTrace), then dispatches it. Null texts count as empty. The
// message is text, never a format.
void ReportLogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                      int identifier, std::uint64_t extra);
// The dispatcher alone, for records that already carry their stack traces (managed exceptions):
// the logMessage callbacks first, then the printers, then the decorated entry on the log output.
// A null trace pointer means "no trace" and keeps a one-line entry on one line.
void DispatchLogMessage(const LogMessageRecord& record);

// Console text, written to the log output with log type kLogTypeConsole.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats to the log output (LogOutput.h) and flushes it.
void LogWriteV(int logType, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
// Prints a long multi-line text one "%s\n" per line, skipping blank lines and cutting lines longer
// than maxLineLength characters into pieces; -1 means 1,023, other values below 1 are reported.
void LogPrintLongText(const char* text, int maxLineLength);

// Log printers receive the short form of every report (message, error number, "Assertion failed: ")
// with a fresh argument list each; the cleaned log file is one. The list is built on first use
// under the Log label. Printers are called one report at a time and must not wait for other
// threads. AddLogPrinter is false when the list could not grow; removing an unknown printer does
// nothing. CleanupLogPrinters frees the list at engine shutdown; later reports still reach the
// log output.
using LogPrinter = bool (*)(int logType, const char* format, va_list args);
bool AddLogPrinter(LogPrinter printer);
void RemoveLogPrinter(LogPrinter printer);
void CleanupLogPrinters();

// The stack-trace type (StackTraceLogType) of each LogType, process-wide. Initially ScriptOnly for
// every type but log, which is None. Out-of-range types or values are reported and change nothing.
void SetAllStackTraceLogTypes(int value);
void SetStackTraceLogType(int logType, int value);
int GetStackTraceLogType(int logType);

#define MOXEL_REPORT(message, mode) ReportLogMessage((message), 0, __FILE__, __LINE__, (mode), 0, 0, 0)
#define ErrorString(message) MOXEL_REPORT(message, kLogModeError)
#define WarningString(message) MOXEL_REPORT(message, kLogModeWarning)
#define LogString(message) MOXEL_REPORT(message, kLogModeLog)
#define AssertString(message) MOXEL_REPORT(message, kLogModeAssert)
#define ErrorStringObject(message, instanceID)                                                               \
    ReportLogMessage((message), 0, __FILE__, __LINE__, kLogModeError, (instanceID), 0, 0)
