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
    std::int32_t instanceID;        // object concerned; 0 = none
    std::int32_t identifier;
    std::uint64_t extra;
};

LogType GetLogTypeFromMode(int mode);

void ReportLogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                      int identifier, std::uint64_t extra);
// The dispatcher alone, for records that already carry their stack traces (managed exceptions).
void DispatchLogMessage(const LogMessageRecord& record);

void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWriteV(int logType, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
// Prints a long multi-line text one "%s\n" per line; maxLineLength -1 means 1,023.
void LogPrintLongText(const char* text, int maxLineLength);

void SetAllStackTraceLogTypes(int value);
void SetStackTraceLogType(int logType, int value);
int GetStackTraceLogType(int logType);

#define MOXEL_REPORT(message, mode) ReportLogMessage((message), 0, __FILE__, __LINE__, (mode), 0, 0, 0)
#define ErrorString(message) MOXEL_REPORT(message, kLogModeError)
#define WarningString(message) MOXEL_REPORT(message, kLogModeWarning)
#define LogString(message) MOXEL_REPORT(message, kLogModeLog)
#define AssertString(message) MOXEL_REPORT(message, kLogModeAssert)
#define ErrorStringObject(message, instanceID) \
    ReportLogMessage((message), 0, __FILE__, __LINE__, kLogModeError, (instanceID), 0, 0)
