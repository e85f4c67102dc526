#include "Runtime/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "Platform/Linux/Services/StackTrace.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kModeExceptionBits = 0x20000;
constexpr int kModeErrorBits = 0x102951;
constexpr int kModeAssertBits = 0x200002;
constexpr int kModeWarningBits = 0x1280;
constexpr int kModeAlwaysDecorateBits = 0x100 | 0x200;

constinit std::atomic<int> s_StackTraceLogTypes[kLogTypeCount] = {
    kStackTraceScriptOnly, // error
    kStackTraceScriptOnly, // assert
    kStackTraceScriptOnly, // warning
    kStackTraceNone,       // log
    kStackTraceScriptOnly, // exception
    kStackTraceScriptOnly, // console
};

// Set while the calling thread is inside the dispatcher. A plain thread-local is zero before any
// static constructor runs, so reports from static initialisation are guarded as well.
constinit thread_local bool t_IsReporting = false;

struct LogPrinterList
{
    LogPrinter* printers;
    std::size_t count;
    std::size_t capacity;
};

constinit LogPrinterList s_Printers = {nullptr, 0, 0};

// Guards the printer list against a report on another thread while the list changes or is freed.
// Built on first use and never destroyed: reports arrive up to process exit.
Mutex& GetPrinterLock()
{
    alignas(Mutex) static unsigned char s_Storage[sizeof(Mutex)];
    static Mutex* s_Lock = new (s_Storage) Mutex();
    return *s_Lock;
}

bool IsValidLogType(int logType)
{
    return logType >= 0 && logType < kLogTypeCount;
}

bool IsValidStackTraceLogType(int value)
{
    return value >= kStackTraceNone && value <= kStackTraceFull;
}

int GetStackTraceLogTypeUnchecked(LogType logType)
{
    return s_StackTraceLogTypes[logType].load(std::memory_order_relaxed);
}

void CallPrinters(int logType, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CallPrinters(int logType, const char* format, ...)
{
    Mutex::AutoLock lock(GetPrinterLock());
    for (std::size_t i = 0; i < s_Printers.count; ++i)
    {
        va_list args;
        va_start(args, format);
        s_Printers.printers[i](logType, format, args);
        va_end(args);
    }
}

void WriteLogOutput(int logType, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLogOutput(int logType, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogWriteV(logType, format, args);
    va_end(args);
}

// text + "\n" when the trace pointer is set + the trace when it is not empty.
void BuildTraceText(core::string& out, const char* message, const char* trace)
{
    out.assign(message);
    if (trace == nullptr)
        return;
    out.append("\n");
    out.append(trace);
}
} // namespace

LogType GetLogTypeFromMode(int mode)
{
    if ((mode & kModeExceptionBits) != 0)
        return kLogTypeException;
    if ((mode & kModeErrorBits) != 0)
        return kLogTypeError;
    if ((mode & kModeAssertBits) != 0)
        return kLogTypeAssert;
    if ((mode & kModeWarningBits) != 0)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void ReportLogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                      int identifier, std::uint64_t extra)
{
    LogMessageRecord record;
    record.message = message != nullptr ? message : "";
    record.strippedStackTrace = "";
    record.stackTrace = "";
    record.errorNum = errorNum;
    record.file = file != nullptr ? file : "";
    record.line = line;
    record.mode = mode;
    record.instanceID = instanceID;
    record.identifier = identifier;
    record.extra = extra;

    // The stack-trace stage lives in this function so that skipping one frame starts the trace at
    // the reporter. With ScriptOnly the record is left alone: script traces come through the
    // scripting host's own path.
    core::string nativeTrace;
    const LogType logType = GetLogTypeFromMode(mode);
    if ((mode & kLogModeNoStackTrace) == 0 && GetStackTraceLogTypeUnchecked(logType) == kStackTraceFull)
    {
        GetNativeStackTrace(nativeTrace, 1);
        record.strippedStackTrace = nativeTrace.c_str();
        record.stackTrace = nativeTrace.c_str();
    }
    DispatchLogMessage(record);
}

void DispatchLogMessage(const LogMessageRecord& incoming)
{
    const LogType logType = GetLogTypeFromMode(incoming.mode);
    if (t_IsReporting)
        return;
    t_IsReporting = true;

    LogMessageRecord record = incoming;
    if (record.message == nullptr)
        record.message = "";
    if (record.file == nullptr)
        record.file = "";

    const bool isMainThread = CurrentThreadIsMainThread();
    // Callbacks see the entry before any text of it is written.
    GetGlobalCallbackLists().logMessage.Invoke(record, logType, isMainThread);

    core::string full;
    core::string stripped;
    BuildTraceText(full, record.message, record.stackTrace);
    BuildTraceText(stripped, record.message, record.strippedStackTrace);

    if (record.errorNum != 0)
        CallPrinters(logType, "%s (Error: %d)\n\n", record.message, record.errorNum);
    else if (logType == kLogTypeAssert)
    {
        stripped.insert(0, "Assertion failed: ");
        CallPrinters(kLogTypeAssert, "%s\n\n", stripped.c_str());
    }
    else
        CallPrinters(logType, "%s\n\n", record.message);

    if (GetStackTraceLogTypeUnchecked(logType) == kStackTraceNone &&
        (record.mode & kModeAlwaysDecorateBits) == 0)
        WriteLogOutput(logType, "%s\n", record.message);
    else
    {
        char errorText[128] = "";
        if (record.errorNum != 0)
            snprintf(errorText, sizeof(errorText), "Error: %i ", record.errorNum);
        if (std::strchr(full.c_str(), '\n') != nullptr)
            WriteLogOutput(logType, "%s %s(%sFilename: %s Line: %i)%s", full.c_str(), "\n", errorText,
                           record.file, record.line, "\n\n");
        else
            WriteLogOutput(logType, "%s %s(%sFilename: %s Line: %i)%s", full.c_str(), "", errorText,
                           record.file, record.line, "\n");
    }

    t_IsReporting = false;
}

void LogPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogWriteV(kLogTypeConsole, format, args);
    va_end(args);
}

void LogPrintLongText(const char* text, int maxLineLength)
{
    if (maxLineLength == -1)
        maxLineLength = 1023;
    if (maxLineLength <= 0)
    {
        // A piece of no characters would never move through the text.
        core::string error =
            FormatString("LogPrintLongText: maximum line length %d must be positive", maxLineLength);
        ErrorString(error.c_str());
        return;
    }
    if (text == nullptr)
        return;

    const auto isLineBreak = [](char c) { return c == '\r' || c == '\n'; };
    const char* p = text;
    while (isLineBreak(*p))
        ++p;
    while (*p != '\0')
    {
        int length = 0;
        while (length < maxLineLength && p[length] != '\0' && !isLineBreak(p[length]))
            ++length;
        // The same bytes as printing the piece with "%s\n", without copying it out of the text.
        LogPrintf("%.*s\n", length, p);
        p += length;
        // A run of line breaks ends the line; a cut at the maximum continues the same line. A
        // line of exactly the maximum length also ends at its break, so no empty line follows.
        while (isLineBreak(*p))
            ++p;
    }
}

bool AddLogPrinter(LogPrinter printer)
{
    if (printer == nullptr)
        return false;
    Mutex::AutoLock lock(GetPrinterLock());
    if (s_Printers.count == s_Printers.capacity)
    {
        const std::size_t capacity = s_Printers.capacity == 0 ? 4 : s_Printers.capacity * 2;
        auto* grown = static_cast<LogPrinter*>(MOXEL_MALLOC_NULL(kMemLog, capacity * sizeof(LogPrinter)));
        if (grown == nullptr)
            return false;
        if (s_Printers.count != 0)
            std::memcpy(grown, s_Printers.printers, s_Printers.count * sizeof(LogPrinter));
        MOXEL_FREE(kMemLog, s_Printers.printers);
        s_Printers.printers = grown;
        s_Printers.capacity = capacity;
    }
    s_Printers.printers[s_Printers.count++] = printer;
    return true;
}

void RemoveLogPrinter(LogPrinter printer)
{
    Mutex::AutoLock lock(GetPrinterLock());
    for (std::size_t i = 0; i < s_Printers.count; ++i)
    {
        if (s_Printers.printers[i] != printer)
            continue;
        for (std::size_t j = i; j + 1 < s_Printers.count; ++j)
            s_Printers.printers[j] = s_Printers.printers[j + 1];
        --s_Printers.count;
        return;
    }
}

void CleanupLogPrinters()
{
    Mutex::AutoLock lock(GetPrinterLock());
    MOXEL_FREE(kMemLog, s_Printers.printers);
    s_Printers = {nullptr, 0, 0};
}

void SetAllStackTraceLogTypes(int value)
{
    if (!IsValidStackTraceLogType(value))
    {
        core::string error = FormatString("SetAllStackTraceLogTypes: invalid stack trace log type %d", value);
        ErrorString(error.c_str());
        return;
    }
    for (std::atomic<int>& entry : s_StackTraceLogTypes)
        entry.store(value, std::memory_order_relaxed);
}

void SetStackTraceLogType(int logType, int value)
{
    if (!IsValidLogType(logType) || !IsValidStackTraceLogType(value))
    {
        core::string error = FormatString(
            "SetStackTraceLogType: invalid log type %d or stack trace log type %d", logType, value);
        ErrorString(error.c_str());
        return;
    }
    s_StackTraceLogTypes[logType].store(value, std::memory_order_relaxed);
}

int GetStackTraceLogType(int logType)
{
    if (!IsValidLogType(logType))
    {
        core::string error = FormatString("GetStackTraceLogType: invalid log type %d", logType);
        ErrorString(error.c_str());
        return kStackTraceNone;
    }
    return s_StackTraceLogTypes[logType].load(std::memory_order_relaxed);
}
