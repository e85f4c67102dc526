#include "Runtime/Logging/LogOutput.h"

#include <atomic>
#include <cstdarg>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogFile.h"

namespace
{
constinit std::atomic<FILE*> s_LogOutputStream = nullptr;
} // namespace

void SetLogOutputStream(FILE* stream)
{
    s_LogOutputStream.store(stream, std::memory_order_release);
}

bool SetLogOutputStreamIfUnset(FILE* stream)
{
    FILE* expected = nullptr;
    return s_LogOutputStream.compare_exchange_strong(expected, stream, std::memory_order_acq_rel);
}

bool IsLogOutputStreamSet()
{
    return s_LogOutputStream.load(std::memory_order_acquire) != nullptr;
}

FILE* GetLogOutputStream()
{
    FILE* stream = s_LogOutputStream.load(std::memory_order_acquire);
    return stream != nullptr ? stream : stdout;
}

void LogWriteV(int logType, const char* format, va_list args)
{
    // The log type is carried for outputs that want it; the stream takes every type alike.
    (void)logType;
    if (format == nullptr)
        return;
    FILE* stream = s_LogOutputStream.load(std::memory_order_acquire);
    if (stream == nullptr)
        stream = ChooseDefaultLogOutput();
    // Output errors are ignored: the log has nowhere to report its own failures.
    vfprintf(stream, format, args);
    fflush(stream);
}
